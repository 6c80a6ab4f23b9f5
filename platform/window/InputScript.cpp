/*
 * Plays a text script as input by pushing SDL events, a few lines per update. Parse checks the
 * lines before any of them runs; Update then walks mLines with mNext as the position and mWaited
 * as the count of updates spent on the current line, and Run turns an input line into InputEvents
 * calls. Log lines arrive through OnLogLine, possibly from another thread, and meet the waiting
 * script under mLogLock. Stop ends the script for good: it records the reason, and Update runs no
 * further line.
 */
#include "platform/window/InputScript.h"

#include "platform/window/PlatformWindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {

namespace {

// Pushing an event does not change SDL's own keyboard state, and the event's modifier field stays
// zero, so a held Control is known only from its own key events.
void PushKey(uint32_t windowId, SDL_Keycode sym, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
}

}  // namespace

void InputEvents::Move(int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = mWindow;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void InputEvents::Button(bool down, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = mWindow;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void InputEvents::Wheel(int32_t steps)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = mWindow;
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void InputEvents::Key(int32_t sdlKey)
{
    PushKey(mWindow, sdlKey, true);
    PushKey(mWindow, sdlKey, false);
}

void InputEvents::KeyState(int32_t sdlKey, bool down)
{
    PushKey(mWindow, sdlKey, down);
}

void InputEvents::Control(bool down)
{
    PushKey(mWindow, SDLK_LCTRL, down);
}

void InputEvents::Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = mWindow;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    SDL_PushEvent(&e);
}

// SDL_QUIT carries no window id, so this concerns the whole program and not only mWindow.
void InputEvents::Close()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A script that fails to parse is still returned, with HasStopped true, so the caller can tell it
// from having no script at all.
std::unique_ptr<InputScript> InputScript::FromEnvironment(const char* variable)
{
    const char* path = std::getenv(variable);
    if (!path || !*path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "input script: cannot read the file that %s names\n", variable);
        return nullptr;
    }
    std::string text;
    char buffer[4096];
    // The last block is usually short, which makes read fail, so gcount decides whether there are
    // still bytes to keep.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        // Bounds the memory a huge file can take: reading ends once the text exceeds 4096 * 257 =
        // 1052672 bytes.
        if (text.size() > kMaxLines * (kMaxLineLength + 1)) break;
    }
    auto script = std::make_unique<InputScript>();
    script->Parse(text);
    return script;
}

// Checks the arguments as well as the command, so that Run can use them without checking again.
bool InputScript::ParseLine(const std::string& line, Line& out)
{
    std::istringstream words(line);
    words >> out.command;
    const std::string& c = out.command;
    if (c == "wait") {
        words >> out.x;
        // fail() covers a missing number, a word that is no number, and a value too large for
        // int32_t.
        return !words.fail() && out.x >= 0 && out.x <= kMaxWaitUpdates;
    }
    if (c == "wheel") {
        words >> out.x;
        return !words.fail() && out.x >= -100 && out.x <= 100 && out.x != 0;
    }
    if (c == "move" || c == "press" || c == "release" || c == "click") {
        words >> out.x >> out.y;
        return !words.fail();
    }
    if (c == "log" || c == "screen" || c == "type" || c == "key" || c == "keydown" || c == "keyup") {
        // Takes the rest of the line from the first non-blank after the command, so blanks inside
        // the text are kept: "log game saved" waits for "game saved".
        const size_t start = line.find_first_not_of(" \t", line.find(c) + c.size());
        out.text = start == std::string::npos ? std::string() : line.substr(start);
        if (c == "log" || c == "screen" || c == "type") return !out.text.empty();
        std::string name = out.text;
        // Control goes only with a whole key press.
        if (c == "key" && name.rfind("ctrl+", 0) == 0) name = name.substr(5);
        // Resolving the name here reports a misspelt key before the script starts, not in the
        // middle of a run.
        return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
    }
    return c == "close";
}

bool InputScript::Parse(const std::string& text)
{
    mLines.clear();
    mNext = 0;
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The file is read in binary mode, so a Windows line ending leaves a carriage return that
        // would otherwise become part of the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number > kMaxLines || line.size() > kMaxLineLength) {
            Stop("the script is longer than allowed at line " + std::to_string(number));
            return false;
        }
        // Skipped lines still count in number, so messages give the line as an editor shows it.
        if (line.empty() || line[0] == '#') continue;
        Line parsed;
        parsed.number = number;
        if (!ParseLine(line, parsed)) {
            Stop("line " + std::to_string(number) + " is not understood");
            return false;
        }
        mLines.push_back(parsed);
    }
    return true;
}

void InputScript::Stop(const std::string& reason)
{
    mStopped = true;
    mError = reason;
    std::fprintf(stderr, "input script: %s\n", mError.c_str());
}

// Remaining waits are harmless at the end: with only "wait 10" left the result is false, but with
// "wait 10" and then "close" the script stops and names the close line.
bool InputScript::OnProgramEnd()
{
    if (mStopped) return true;
    for (size_t at = mNext; at < mLines.size(); ++at) {
        const Line& line = mLines[at];
        if (line.command == "wait") continue;
        Stop("the program ended before line " + std::to_string(line.number) + " (\"" + line.command +
             (line.text.empty() ? std::string() : " " + line.text) + "\")");
        return true;
    }
    return false;
}

void InputScript::OnLogLine(const char* line)
{
    std::lock_guard<std::mutex> hold(mLogLock);
    std::string text(line);
    // Only the first match ends the wait. Lines that come after it, before Update has noticed, are
    // kept for the next log wait, and the matching line itself is not kept.
    if (!mAwaitedLog.empty() && !mLogSeen && text.find(mAwaitedLog) != std::string::npos) {
        // The lines before the match are done with.
        mLogSeen = true;
        mKeptLog.clear();
        return;
    }
    mKeptLog.push_back(std::move(text));
    if (mKeptLog.size() > kMaxKeptLogLines) mKeptLog.pop_front();
}

void InputScript::Update()
{
    PlatformWindow* window = PlatformWindow::first();
    // Id 0 is used while there is no window, so waits still advance before the program has opened
    // one.
    Update(window && window->sdlWindow() ? SDL_GetWindowID(window->sdlWindow()) : 0);
}

void InputScript::Update(uint32_t windowId)
{
    // Control goes up before any further line runs, even if the script has meanwhile finished.
    if (mReleaseControl) {
        InputEvents(windowId).Control(false);
        mReleaseControl = false;
    }
    // The count rises only once no line is left, so the script stops on the 3001st such update.
    if (!mStopped && mNext >= mLines.size() && ++mUpdatesAfterEnd > kEndUpdates) {
        Stop("the program ran on " + std::to_string(kEndUpdates) + " updates after the script's last line");
        return;
    }
    while (!IsFinished()) {
        const Line& line = mLines[mNext];
        if (line.command == "wait") {
            // "wait 3" returns with mWaited at 0, 1 and 2, and the fourth update goes on to the
            // next line; "wait 0" passes at once.
            if (mWaited++ < line.x) return;
        } else if (line.command == "log") {
            std::lock_guard<std::mutex> hold(mLogLock);
            // An empty mAwaitedLog means this wait has not begun. ParseLine refuses a log line
            // without text, so the two cannot be confused.
            if (mAwaitedLog.empty()) {
                // The line may have come already: the event the script waits for can log it in the very
                // update that ended the script's previous wait (a loaded game's hand-back logs right
                // after the load's last line).
                mAwaitedLog = line.text;
                for (auto kept = mKeptLog.begin(); kept != mKeptLog.end(); ++kept) {
                    if (kept->find(mAwaitedLog) == std::string::npos) continue;
                    // Drops the match and what came before it. With A, B and C kept, a wait for B
                    // leaves C for the next log wait.
                    mKeptLog.erase(mKeptLog.begin(), kept + 1);
                    mLogSeen = true;
                    break;
                }
            }
            if (!mLogSeen) {
                // The first 6000 updates without a match return here, and the next one stops the
                // script.
                if (mWaited++ >= kLogWaitUpdates)
                    Stop("the log line \"" + line.text + "\" of line " + std::to_string(line.number) +
                         " did not come in " + std::to_string(kLogWaitUpdates) + " updates");
                return;
            }
            mAwaitedLog.clear();
            mLogSeen = false;
        } else if (line.command == "screen") {
            if (!mScreenShows) {
                Stop("line " + std::to_string(line.number) +
                     " waits for the screen, of which the program gives no record");
                return;
            }
            // Unlike the log, the screen is not remembered: the text must be showing at an update
            // in which this line is asked.
            if (!mScreenShows(line.text)) {
                if (mWaited++ >= kLogWaitUpdates)
                    Stop("the screen did not show \"" + line.text + "\" of line " + std::to_string(line.number) +
                         " in " + std::to_string(kLogWaitUpdates) + " updates");
                return;
            }
        } else {
            Run(line, windowId);
        }
        // The next line starts its own count; a wait left above has returned before this point and
        // keeps its count.
        mWaited = 0;
        ++mNext;
        // Nothing more until Control is up again.
        if (mReleaseControl) return;
    }
}

void InputScript::Run(const Line& line, uint32_t windowId)
{
    InputEvents input(windowId);
    const std::string& c = line.command;
    if (c == "move") {
        input.Move(line.x, line.y);
    } else if (c == "press" || c == "click") {
        // The motion goes first, so the pointer is already at the spot when the button event is
        // read.
        input.Move(line.x, line.y);
        input.Button(true, line.x, line.y);
        if (c == "click") input.Button(false, line.x, line.y);
    } else if (c == "release") {
        input.Button(false, line.x, line.y);
    } else if (c == "wheel") {
        input.Wheel(line.x);
    } else if (c == "key") {
        const bool control = line.text.rfind("ctrl+", 0) == 0;
        if (control) input.Control(true);
        // The prefix is cut off again because line.text keeps it: "ctrl+D" looks up "D". Press and
        // release are both queued in this update.
        input.Key(SDL_GetKeyFromName((control ? line.text.substr(5) : line.text).c_str()));
        // The window layer reads Control's state when it translates the key, the application when it
        // handles it, one update later: Control is released on the next update.
        mReleaseControl = control;
    } else if (c == "keydown" || c == "keyup") {
        input.KeyState(SDL_GetKeyFromName(line.text.c_str()), c == "keydown");
    } else if (c == "type") {
        input.Text(line.text.c_str());
    } else if (c == "close") {
        input.Close();
    }
}

}  // namespace plat
