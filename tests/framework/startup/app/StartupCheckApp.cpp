// The start-up check's program: the test application run as the game runs, in the real window with the
// real managers, from the executable's folder with its packed "game.rfa". It parses its command line,
// starts up, runs a few hundred turns while three loading threads work, then asks its window to close
// (as the window's close button does); its close handler shuts down, the shutdown sequence runs and the
// application is deleted. The exit code is 0 when all of that went through.

#include "engine/EngineLog.h"
#include "engine/KSysThread.h"
#include "framework/SexyAppBase.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace {

const int32_t kLoadingKeys = 3;
const int32_t kStepsPerKey = 20;
const int32_t kTurns = 300;

class StartupCheckApp : public Sexy::SexyAppBase {
public:
    StartupCheckApp()
    {
        mThreadTotal = kLoadingKeys;
        mLoadingStepsTotal = kLoadingKeys * kStepsPerKey;
    }

    // Start-up gave the window its icon already; setting it again tells whether the picture was there.
    void InitHook() override { EngineLog("startup check: init hook, icon %d", int(SetUpWindowIcon())); }
    void ShutdownHook() override
    {
        EngineLog("startup check: shutdown hook after %d turns", mTurns);
        // Stored now, written with the settings at the end of the shutdown sequence.
        WriteStoredInteger(u"StartupCheckTurns", mTurns, false);
    }
    void LoadingThreadProc(int32_t key) override
    {
        for (int32_t step = 0; step < kStepsPerKey; ++step) {
            KSysThread::sleep(2);
            IncLoadingProgress();
        }
        EngineLog("startup check: loading key %d done", key);
    }
    void LoadingThreadsCompleted() override
    {
        EngineLog("startup check: loading threads completed, progress %g", double(GetLoadingProgress()));
    }
    bool ProcessEvents() override
    {
        ++mTurns;
        if (mTurns >= kTurns && mLoadingCompleteHandled && !mCloseAsked) {
            mCloseAsked = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return SexyAppBase::ProcessEvents();
    }
    void OnCloseRequest() override
    {
        EngineLog("startup check: close request");
        Shutdown();
    }

private:
    int32_t mTurns = 0;
    bool mCloseAsked = false;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    auto app = std::make_unique<StartupCheckApp>();
    app->ParseCommandLine(commandLine);
    if (!app->Init()) return 1;
    app->RunMainLoop();
    app.reset();
    return 0;
}
