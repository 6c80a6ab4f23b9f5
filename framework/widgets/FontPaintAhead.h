#pragma once
// Fonts made ready for their first draw on a thread of their own, while the drawing thread does other
// work (a level's open): each font's glyphs are placed and, for a font that is drawn, its glyph pages'
// pixels painted, so that the drawing thread's first text in the font only uploads the pages. A font the
// drawing thread measures or draws meanwhile waits for the thread's work on it, never does it twice.
//
// The fonts are held by their handles until the thread ends. Made, asked and ended on one thread.

#include <atomic>
#include <thread>
#include <vector>

#include "framework/widgets/SharedItemRef.h"

namespace Sexy {

class SexyFont;

class FontPaintAhead {
public:
    struct Font {
        SharedItemRef<SexyFont> font;
        bool drawn = false;  // painted too, not only placed
    };

    // Starts the thread on the fonts, in their order.
    explicit FontPaintAhead(std::vector<Font> fonts);
    // Waits for the font in hand (the rest are left as they are).
    ~FontPaintAhead();
    FontPaintAhead(const FontPaintAhead&) = delete;
    FontPaintAhead& operator=(const FontPaintAhead&) = delete;

    // Whether the thread has done every font.
    bool IsDone() const { return mDone.load(); }
    // Waits until the thread has done every font.
    void Wait();
    // Once done: uploads the pages painted ahead of the drawn fonts (the drawing thread).
    void UploadPainted();
    // Lets the thread do every font, then uploads their pages (the drawing thread, before a frame that draws
    // them: no page is made between its draws).
    void FinishAndUpload();

private:
    void Run();

    const std::vector<Font> mFonts;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{false};
    std::thread mThread;
};

}  // namespace Sexy
