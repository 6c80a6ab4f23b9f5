#pragma once
// The debug check of texts that leave their boxes: a text line drawn outside the box of the widget, list
// row or text box that draws it, outside the box of any widget around that one or off the screen (beyond
// any edge, by any pixel of the font's line), or hidden entirely by the clip, gets one log line naming the
// text, its owner and the rectangles. The line carries "WARNING", so the whole-program runs, which fail on
// such lines, fail on it. A widget away from its place by design (WidgetMotion) holds its texts to their own
// boxes only. The same text of the same owner is reported once.

#include <cstdint>
#include <set>
#include <string>

#include "framework/widgets/ITextWatcher.h"

namespace Sexy {

class TextBoxCheck : public ITextWatcher {
public:
    bool TextDrawn(const DrawnText& line) override;

    // Whether the line lies inside its box and what of it shows, and the clip leaves some of it (true
    // without a box).
    static bool Fits(const DrawnText& line);
    // Where the line was drawn against its box: "drawn at (x, y) w x h, its box (x, y) w x h", and what of
    // the box shows and whether the clip hides the line when that is what puts it out.
    static std::string Where(const DrawnText& line);
    // The owner of the line's box: the widget's path of names from the top ("PlayersDlg/players"), and the
    // part after a space ("PlayersDlg/players row").
    static std::string OwnerName(const DrawnText& line);

    // How many different lines were reported.
    size_t ReportedCount() const { return mReported.size(); }

private:
    std::set<std::string> mReported;
};

}  // namespace Sexy
