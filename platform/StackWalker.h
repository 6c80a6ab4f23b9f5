#pragma once
// Walks the calling thread's stack and hands one text line per frame to OnOutput. The default output
// writes each line to the log through Sexy::LogHookWrite (as plain text, never as a format).
//
// Each frame line reads "#<n> <function> + 0x<offset> [0x<address>] (<module>)", function names
// demangled. Functions of the executable itself are named only when it exports its symbols (link with
// -rdynamic); otherwise the line shows the module and address.

#include <string>

class StackWalker {
public:
    // All of the walker's options together; the walkers of this program always use it.
    static constexpr int OptionsAll = 63;

    explicit StackWalker(int options = OptionsAll);
    virtual ~StackWalker();

    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    // Walks the calling thread's stack from the caller of ShowCallstack on, skipping `skipFrames`
    // further frames. Returns false when no frame could be read.
    bool ShowCallstack(int skipFrames = 0);

    // Writes the given return addresses (for example those a crash handler collected) as frame lines.
    void ShowFrames(void* const* frames, int count);

    // Loads what the walk needs ahead of time, so that a later walk (say, in a crash handler) does not
    // load a library first. Safe to call more than once.
    static void Prepare();

    // One frame line for an address (exposed for tests and for callers that format frames themselves).
    static std::string DescribeFrame(int index, void* address);

    int Options() const { return mOptions; }

protected:
    // Receives each finished line without a trailing newline.
    virtual void OnOutput(const char* line);

private:
    int mOptions;
};
