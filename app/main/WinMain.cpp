// The game program: makes the application, hands it the command line, starts it up and runs it.

#include "app/GameApp.h"
#include "game/hud/MainWidget.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace {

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
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::_Exit(1);
    }
    // A start-up stopped on an error ends with a failure status.
    const int status = app->EndsOnError() ? 1 : 0;
    app.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += std::string(i > 1 ? " " : "") + argv[i];
    return WinMain(commandLine);
}
