#pragma once
// The debug check of texts that leave their boxes: a text line drawn outside the box of the widget, list
// row or text box that draws it (beyond any edge, by any pixel of the font's line) gets one log line
// naming the text, its owner and both rectangles. The line carries "WARNING", so the whole-program runs,
// which fail on such lines, fail on it. Lines the clip hides entirely are not drawn and not reported; the
// same text of the same owner is reported once.

#include <cstdint>
#include <set>
#include <string>

#include "framework/widgets/ITextWatcher.h"

namespace Sexy {

class TextBoxCheck : public ITextWatcher {
public:
    bool TextDrawn(const DrawnText& line) override;

    // Whether the line lies inside its box (true without a box, and for a line the clip hides).
    static bool Fits(const DrawnText& line);
    // The owner of the line's box: the widget's path of names from the top ("PlayersDlg/players"), and the
    // part after a space ("PlayersDlg/players row").
    static std::string OwnerName(const DrawnText& line);

    // How many different lines were reported.
    size_t ReportedCount() const { return mReported.size(); }

private:
    std::set<std::string> mReported;
};

}  // namespace Sexy
