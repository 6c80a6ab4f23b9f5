// The start-up and shutdown sequences over fake render back ends: the order of the steps, the callbacks
// the window gets, the managers, the shutdown order, and the failures (a second instance, no window, no
// render target), after which deleting the application frees what start-up made.

#include "LoopTestApp.h"
#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindowClass.h"
#include "engine/TestFiles.h"
#include "fakes/render/FakeRenderBackends.h"
#include "framework/FileUtils.h"
#include "framework/LogOrder.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/TextConversion.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Sexy;
using namespace looptest;

using frameworktest::InOrder;

namespace {

// Back ends whose windows and pictures can be told to fail.
class Backends : public fakes::FakeRenderBackends {
public:
    bool windowFails = false;
    bool targetFails = false;
    std::vector<int32_t> types;

    KWindow* makeWindow(int32_t type, int32_t argument) override
    {
        types.push_back(type);
        auto* window = static_cast<fakes::FakeWindow*>(FakeRenderBackends::makeWindow(type, argument));
        window->createResult = !windowFails;
        return window;
    }
    KGraphic* makeGraphic(int32_t type) override
    {
        if (!targetFails) return FakeRenderBackends::makeGraphic(type);
        graphics.push_back(new FailingTarget());
        return graphics.back();
    }

private:
    struct FailingTarget : fakes::FakeGraphic {
        bool makeRenderTarget(int32_t, int32_t, bool, bool, bool) override { return false; }
    };
};

class StartupApp : public LoopApp {
public:
    void SetGlobalsFile(const std::string& path) { mGlobalsFile = path; }
    ~StartupApp() override
    {
        // The window is the application's here: LoopApp leaves a test's window alone.
        delete mWindow;
        mWindow = nullptr;
    }
};

class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        setRenderBackends(&backends);
        // Tests run in parallel: a title and a profile of their own keep their instance locks and logs apart.
        // A process keeps the instance locks it took until it ends, so each run of a test in one process
        // (--gtest_repeat) takes a title of its own.
        static int32_t runs = 0;
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        mTitle = "StartupTest-" + name + "-" + std::to_string(++runs);
        ASSERT_TRUE(SetProfileFolderName(StringToWString(mTitle)));
        RemoveFile(GetUserDataFolder() + u"settings.xml");
        RemoveFile(GetUserDataFolder() + u"log.txt");
    }
    void TearDown() override
    {
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
        SetParticleLibraryFactory(nullptr);
    }
    std::unique_ptr<StartupApp> MakeApp()
    {
        auto app = std::make_unique<StartupApp>();
        app->SetTitle(mTitle);
        SetProfileFolderName(StringToWString(mTitle));
        return app;
    }
    std::string LogText() const { return enginetest::readText(WStringToString(GetUserDataFolder()) + "log.txt"); }

    Backends backends;
    std::string mTitle;
};

}  // namespace

TEST_F(StartupTest, InitMakesTheWindowAndManagersAndTheShutdownSequenceReleasesThem)
{
    // The version line is a developer's: only in the debug lines.
    EngineLogSetDebugLines(true);
    struct DebugLinesOff {
        ~DebugLinesOff() { EngineLogSetDebugLines(false); }
    } debugLinesOff;
    auto app = MakeApp();
    ASSERT_TRUE(app->Init());
    ASSERT_EQ(backends.windows.size(), 1u);
    EXPECT_EQ(backends.types, (std::vector<int32_t>{K_RENDERER_D3D9}));
    fakes::FakeWindow* window = backends.windows[0];
    EXPECT_EQ(app->GetWindow(), window);
    EXPECT_EQ(window->log.calls.front(), "setAspectCorrection(1)");
    EXPECT_EQ(window->log.count("createGameWindow"), 1);
    EXPECT_EQ(window->log.last("setMaxFrameRate"), "setMaxFrameRate(0)");
    EXPECT_EQ(window->eventHandler, &SexyAppBase::EventSink);
    EXPECT_EQ(window->messageHook, &SexyAppBase::MessageHook);
    EXPECT_EQ(window->focusCallback, &SexyAppBase::FocusCallback);
    EXPECT_EQ(window->letterboxCallback, &SexyAppBase::LetterboxCallback);
    ASSERT_NE(app->GetScreenImage(), nullptr);
    ASSERT_NE(app->GetGraphics(), nullptr);
    ASSERT_NE(app->GetWidgetManager(), nullptr);
    EXPECT_NE(app->GetResourceManager(), nullptr);
    EXPECT_NE(app->GetSoundManager(), nullptr);
    EXPECT_NE(app->GetMusicManager(), nullptr);
    EXPECT_NE(app->GetPrecompiler(), nullptr);
    EXPECT_NE(app->GetParticleDevice(), nullptr);
    EXPECT_NE(app->GetParticleLibrary(), nullptr);
    EXPECT_EQ(app->calls, (std::vector<std::string>{"InitHook"}));
    InOrder(LogText(), {"!!!  V. X-023  !!!", "Z -> Trying to create window", "GetCurrentDirectory: 'unicode_string'",
                        "Z -> Window was created (looks like)", "Z -> Creating app managers", "Z -> new ImageManager()",
                        "Z -> new FontManager()", "Z -> new MusicManager()", "Z -> new SoundManager()",
                        "Z -> new Graphics()", "Z -> new WidgetManager()", "Z -> Complete app managers creation",
                        "Setting up Exception Handler", "Initialization hook", "Z -> App init complete"});

    // A close request whose override shuts down ends the loop; then the shutdown sequence.
    app->SetAutoStart(false);
    app->closeShutsDown = true;
    int32_t turns = 0;
    window->onProcessEvents = [](fakes::FakeWindow* w) { w->quitRequested = true; };
    app->RunMainLoop();
    (void)turns;
    EXPECT_EQ(app->calls.back(), "ShutdownHook");
    EXPECT_EQ(app->GetResourceManager(), nullptr);
    EXPECT_EQ(app->GetSoundManager(), nullptr);
    EXPECT_EQ(app->GetMusicManager(), nullptr);
    EXPECT_EQ(app->GetParticleLibrary(), nullptr);
    EXPECT_EQ(app->GetParticleDevice(), nullptr);
    EXPECT_EQ(app->GetSettings(), nullptr);
    EXPECT_EQ(window->log.calls.back(), "terminate()");
    EXPECT_TRUE(FileExists(GetUserDataFolder() + u"settings.xml"));
    InOrder(LogText(), {"Z -> App init complete", "Seconds       = "});
    app.reset();
}

TEST_F(StartupTest, OpenGLIsTheOnlyRendererTriedWithItsOptionAndAFailedWindowEndsInit)
{
    backends.windowFails = true;
    for (bool openGL : {false, true}) {
        backends.types.clear();
        auto app = MakeApp();
        app->SetTitle(mTitle + (openGL ? "-gl" : ""));  // the first run's instance lock stays taken
        app->ParseCommandLine(openGL ? "-opengl" : "");
        EXPECT_FALSE(app->Init());
        EXPECT_EQ(backends.types, (std::vector<int32_t>{openGL ? K_RENDERER_GL : K_RENDERER_D3D9}));
        EXPECT_EQ(app->GetWindow(), nullptr);
        EXPECT_TRUE(app->IsShuttingDown());
        EXPECT_EQ(app->GetWidgetManager(), nullptr);
        EXPECT_TRUE(app->EndsOnError());
        EXPECT_NE(LogText().find("Sexy:SexyAppBase::Init :Error: Creating Render Device!"), std::string::npos);
        // Deleting it frees what start-up made (the sanitizer's leak check sees the rest).
    }
}

TEST_F(StartupTest, AGlobalsFileThatCannotBeReadEndsInitNamingTheFile)
{
    // Without its globals the game has no scripts: it stops before its window, naming the file, instead
    // of at the first script name it lacks.
    const std::string name = "startup-globals-" + std::to_string(getpid()) + ".xml";
    const std::string path = std::string(KMiscTools::getDataPath()) + "/" + name;
    enginetest::writeText(path, "<globals><String id=\"UI_SCRIPTS\" value=\"dlg");
    auto app = MakeApp();
    app->SetGlobalsFile(name);
    EXPECT_FALSE(app->Init());
    EXPECT_TRUE(app->IsShuttingDown());
    EXPECT_TRUE(app->EndsOnError());
    EXPECT_TRUE(backends.windows.empty());
    EXPECT_NE(
        LogText().find("Sexy::SexyAppBase::Init :Error: The game's globals file \"" + name + "\" cannot be read ("),
        std::string::npos)
        << LogText();
    std::remove(path.c_str());
}

TEST_F(StartupTest, WithoutARenderTargetFramesGoStraightToTheBackBuffer)
{
    backends.targetFails = true;
    auto app = MakeApp();
    ASSERT_TRUE(app->Init());
    EXPECT_EQ(app->GetScreenImage(), nullptr);
    ASSERT_NE(app->GetGraphics(), nullptr);
    app->SetAutoStart(false);
    int32_t turns = 0;
    backends.windows[0]->onProcessEvents = [](fakes::FakeWindow* w) {
        if (w->log.count("flipBackBuffer") >= 3) w->quitRequested = true;
    };
    app->closeShutsDown = true;
    app->RunMainLoop();
    (void)turns;
    EXPECT_GE(backends.windows[0]->log.count("flipBackBuffer"), 3);
}

TEST_F(StartupTest, WithoutAParticleLibraryTheRunGoesOnWithoutEffects)
{
    SetParticleLibraryFactory([](uint32_t) -> PyroParticles::IPyroParticleLibrary* { return nullptr; });
    auto app = MakeApp();
    ASSERT_TRUE(app->Init());
    EXPECT_FALSE(app->EndsOnError());
    EXPECT_EQ(app->GetParticleLibrary(), nullptr);
    EXPECT_NE(app->GetParticleDevice(), nullptr);
    InOrder(LogText(), {"Z -> Complete app managers creation", "Error: problem with PYRO",
                        "Setting up Exception Handler", "Z -> App init complete"});
    EXPECT_EQ(app->calls, (std::vector<std::string>{"InitHook"}));

    // The loop runs its turns and the shutdown sequence goes through without a library.
    app->SetAutoStart(false);
    app->closeShutsDown = true;
    backends.windows[0]->onProcessEvents = [](fakes::FakeWindow* w) {
        if (w->log.count("flipBackBuffer") >= 5) w->quitRequested = true;
    };
    app->RunMainLoop();
    EXPECT_GE(backends.windows[0]->log.count("flipBackBuffer"), 5);
    EXPECT_EQ(app->calls.back(), "ShutdownHook");
    EXPECT_EQ(app->GetParticleDevice(), nullptr);
    InOrder(LogText(), {"Z -> App init complete", "Seconds       = "});
}

TEST_F(StartupTest, ASecondInstanceEndsWithoutTouchingTheLog)
{
    // This process holds the instance lock first, as a running game would.
    const std::string instance = mTitle + "-c7644180-afc5-11e1";
    ASSERT_FALSE(checkSingleInstance(instance.c_str()));
    enginetest::writeText(WStringToString(GetUserDataFolder()) + "log.txt", "the running game's log\n");
    auto app = MakeApp();
    EXPECT_FALSE(app->Init());
    EXPECT_FALSE(app->EndsOnError()) << "a second instance is no failure";
    EXPECT_TRUE(backends.windows.empty());
    EXPECT_EQ(app->GetResourceManager(), nullptr);
    EXPECT_EQ(LogText(), "the running game's log\n");
}
