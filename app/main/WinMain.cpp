// The game program: makes the application, hands it the command line, starts it up and runs it.

#include "app/GameApp.h"
#include "game/hud/MainWidget.h"

#include <memory>
#include <string>

namespace {

int WinMain(const std::string& commandLine)
{
    // The in-level interface is made by the level game through the factory it installs.
    Sexy::MainWidget::Install();
    auto app = std::make_unique<Sexy::GameApp>();
    app->ParseCommandLine(commandLine);
    // A start-up that failed (its reason is logged and shown) ends with a failure status.
    const bool started = app->Init();
    if (started) app->RunMainLoop();
    app.reset();
    return started ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    return WinMain(commandLine);
}
