// The game program: makes the application, hands it the command line, starts it up and runs it.

#include "app/GameApp.h"
#include "engine/EngineLog.h"
#include "engine/KKeyIndex.h"
#include "game/hud/MainWidget.h"
#include "game/level/LevelBoard.h"
#include "platform/system/MemoryTuning.h"
#include "platform/system/TerminationSignals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

#ifdef HARROWIND_TEST_SEAMS
// The keys that act for the game's developers, one a line as a test input names them: the level's
// developer keys of cheat mode, then the debug keys of debug mode. The played runs read the list to
// refuse an input that presses one.
void PrintDeveloperKeys()
{
    for (char16_t key : Sexy::LevelBoard::DeveloperKeys()) std::printf("level %c\n", char(key));
    for (int32_t key : Sexy::SexyAppBase::DebugKeys()) {
        if (key >= KKeyIndex::Function(1) && key <= KKeyIndex::Function(12))
            std::printf("debug F%d\n", int(key - KKeyIndex::Function(1) + 1));
        else if (key >= KKeyIndex::Letter('A') && key <= KKeyIndex::Letter('Z'))
            std::printf("debug %c\n", char('A' + key - KKeyIndex::Letter('A')));
        else
            std::printf("debug #%d\n", int(key));  // no name: the runs refuse the list
    }
}
#endif

int WinMain(const std::string& commandLine)
{
    // The in-level interface is made by the level game through the factory it installs.
    Sexy::MainWidget::Install();
    auto app = std::make_unique<Sexy::GameApp>();
    app->ParseCommandLine(commandLine);
    try {
        if (app->Init()) app->RunMainLoop();
    } catch (const std::exception& error) {
        // An error nothing below handled (a picture the resource list lacks): the state it left is not to be
        // trusted, so the program ends at once after the fatal box, with a failure status.
        std::string text = Sexy::SexyAppBase::DamagedArchiveText();
        if (!text.empty()) text += "\n";
        app->StopOnError(text + error.what());
        // Nothing is waited for: the box has been answered (or written to standard error), and the files
        // the game writes go through a temporary and a rename, so a thread _Exit cuts short leaves none
        // half written. Only the log may hold lines back: a level loading on its thread holds the flushes
        // through a saved game's blocks, and the fatal line would be lost with the process's buffers.
        EngineLogFlush();
        std::_Exit(1);
    }
    // A start-up stopped on an error, and a test input that could not be played to its end, end with a
    // failure status.
    const int status = app->EndsOnError() || app->InputScriptStopped() ? 1 : 0;
    app.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef HARROWIND_TEST_SEAMS
    // The played runs' list of the keys a person's input must not press (test builds only).
    if (argc == 2 && std::strcmp(argv[1], "--developer-keys") == 0) {
        PrintDeveloperKeys();
        return 0;
    }
#endif
    // Before any thread starts: every thread then shares the tuned arena.
    plat::MemoryTuning::apply();
    // A logout, a system shutdown or Control+C ends the game as its own shutdown does.
    plat::TerminationSignals::install();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    return WinMain(commandLine);
}
