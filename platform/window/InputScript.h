#pragma once
// A developer's test-input driver: a file of lines, read once, that waits for updates, for a log line or for
// what the screen shows, and then moves the mouse, presses, releases or clicks a button, presses keys or types
// text, by pushing events on SDL's queue, which the window layer reads as it reads the player's input.
//
//   wait <updates>        lets that many updates pass (at most 100000)
//   log <text>            waits until a log line containing the text was written after the line the
//                         previous log wait matched (at most 6000 updates, a minute of game time): a line
//                         written before the script reaches the wait counts, so two lines of one update
//                         are both seen, and a step that takes longer is given a wait before its log line
//   screen <text>         waits until a line of what the screen shows the player (the program's record of
//                         it, SetScreen) contains the text (at most 6000 updates, as a log wait): a box, a
//                         tip or a text as the player sees it, not a line the program's code logs
//   move <x> <y>          press <x> <y>      release <x> <y>      click <x> <y>
//   wheel <steps>         turns the wheel where the mouse is (positive away from the player, -100..100)
//   key <name>            a key by its SDL name ("F11", "Return", "D"), with "ctrl+" for Control held
//   keydown <name>        only presses the key (held until its keyup: an arrow key scrolls the map)
//   keyup <name>          only releases it
//   type <text>           the text, as typed (UTF-8)
//   close                 the window's close button
//
// Empty lines and lines starting with '#' are skipped. The file is read bounded (at most 4096 lines of
// at most 256 bytes). The script stops, with a line on standard error, at a line it does not understand,
// at a log or screen wait that runs out, at a screen wait while the program gives no record of the screen,
// when the program runs on for 3000 updates after the script's last line, and when the program ends while a
// line other than a wait is still to come: a run is bounded by its script's work, counted in updates, however
// slowly a busy machine makes them. Nothing runs without a
// script: the program asks for one only when its environment variable names a file.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Input events pushed on SDL's queue for one window, as the player's own would arrive.
class InputEvents {
public:
    explicit InputEvents(uint32_t windowId) : mWindow(windowId) {}
    void Move(int32_t x, int32_t y);
    void Button(bool down, int32_t x, int32_t y);
    // Wheel steps, positive away from the player.
    void Wheel(int32_t steps);
    // A press and release of the key (an SDL key code).
    void Key(int32_t sdlKey);
    // The press or the release alone.
    void KeyState(int32_t sdlKey, bool down);
    // Control pressed or released.
    void Control(bool down);
    void Text(const char* utf8);
    void Close();

private:
    uint32_t mWindow;
};

class InputScript {
public:
    static constexpr size_t kMaxLines = 4096;
    static constexpr size_t kMaxLineLength = 256;
    static constexpr int32_t kMaxWaitUpdates = 100000;
    static constexpr int32_t kLogWaitUpdates = 6000;
    // The updates the program may run on after the script's last line before the script stops.
    static constexpr int32_t kEndUpdates = 3000;
    // Log lines kept for the next log wait at most (the oldest go first).
    static constexpr size_t kMaxKeptLogLines = 20000;

    // The script of the file that the environment variable names; null when it is unset or empty, or the
    // file cannot be read.
    static std::unique_ptr<InputScript> FromEnvironment(const char* variable);
    // Parses the text; false (with the reason in GetError) when a line is not understood or a bound is
    // passed.
    bool Parse(const std::string& text);

    // Once per update: runs lines until one waits, pushing their events for the program's window.
    void Update();
    // The same for the window of that SDL id.
    void Update(uint32_t windowId);
    // Every log line (any thread).
    void OnLogLine(const char* line);
    // What the screen shows: whether a line of the program's record of what the player sees holds the text
    // (called on the thread that updates, while a screen wait waits).
    using ScreenShows = std::function<bool(const std::string& text)>;
    void SetScreen(ScreenShows shows) { mScreenShows = std::move(shows); }

    // The program is ending: a line still to come that is not a wait (its input, or a log line that can no
    // longer come) stops the script. True when the script has stopped, now or before.
    bool OnProgramEnd();

    bool IsFinished() const { return mNext >= mLines.size() || mStopped; }
    bool HasStopped() const { return mStopped; }
    const std::string& GetError() const { return mError; }

private:
    struct Line {
        std::string command;
        std::string text;
        int32_t x = 0;
        int32_t y = 0;
        size_t number = 0;  // in the file
    };
    bool ParseLine(const std::string& line, Line& out);
    void Stop(const std::string& reason);
    void Run(const Line& line, uint32_t windowId);

    std::vector<Line> mLines;
    size_t mNext = 0;
    int32_t mWaited = 0;
    int32_t mUpdatesAfterEnd = 0;
    bool mStopped = false;
    // Control stays held until the next update, so that the key pressed with it is handled first.
    bool mReleaseControl = false;
    std::string mError;
    ScreenShows mScreenShows;
    std::mutex mLogLock;
    std::string mAwaitedLog;
    bool mLogSeen = false;
    // The lines written since the last log wait matched, which the next wait looks through first.
    std::deque<std::string> mKeptLog;
};

}  // namespace plat
