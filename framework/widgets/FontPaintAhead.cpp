/*
 * Readies a list of fonts on a worker thread, in order, checking a stop flag between fonts, and
 * leaves the page upload to whichever thread calls UploadPainted. That upload does nothing until
 * the done flag is set, so FinishAndUpload joins first.
 */
#include "framework/widgets/FontPaintAhead.h"

#include "framework/widgets/SexyFont.h"

#include <utility>

namespace Sexy {

FontPaintAhead::FontPaintAhead(std::vector<Font> fonts) : mFonts(std::move(fonts))
{
    // Started in the body, so that the list and flags Run reads already exist.
    mThread = std::thread([this] { Run(); });
}

FontPaintAhead::~FontPaintAhead()
{
    mStop.store(true);
    if (mThread.joinable()) mThread.join();
}

void FontPaintAhead::Wait()
{
    if (mThread.joinable()) mThread.join();
}

void FontPaintAhead::Run()
{
    for (const Font& entry : mFonts) {
        if (mStop.load()) break;
        SexyFont* font = entry.font.Get();
        if (!font) continue;
        if (entry.drawn)
            font->PaintAhead();
        else
            font->GetTextFace();
    }
    mDone.store(true);
}

void FontPaintAhead::FinishAndUpload()
{
    if (mThread.joinable()) mThread.join();
    UploadPainted();
}

void FontPaintAhead::UploadPainted()
{
    if (!IsDone()) return;
    for (const Font& entry : mFonts)
        if (entry.drawn && entry.font.Get()) entry.font->PrepareToDraw();
}

}  // namespace Sexy
