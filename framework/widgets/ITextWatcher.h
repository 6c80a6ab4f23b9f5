#pragma once
// What a drawing context tells about each line of text just before it draws it: to a watcher that checks
// it (the debug check of texts that leave their boxes) or records it (tests of legibility). One watcher at
// a time is set for every context (Graphics::SetTextWatcher); contexts draw on the main thread only.

#include <cstdint>
#include <string>

#include "core/TRect.h"
#include "framework/widgets/Color.h"

namespace Sexy {

class SexyFont;
class WidgetContainer;

struct DrawnText {
    const std::u16string* text = nullptr;
    // Destination pixels (translation included): the pen's start, the text's width and the font's height,
    // or for wrapped text the wrapping width and the height of its lines.
    TRect<int32_t> rect;
    TRect<int32_t> clip;
    Color color;
    SexyFont* font = nullptr;
    // The box of what draws the text (Graphics::SetTextBox) in destination pixels, the widget whose box it
    // is and the part of it ("row", "text box"); without widget and part no box was set.
    TRect<int32_t> box;
    // The part of the box that can be seen: the box within the boxes of every widget around it and within
    // the screen (or the image drawn into); empty when none of it can.
    TRect<int32_t> shown;
    const WidgetContainer* widget = nullptr;
    const char* part = nullptr;
};

class ITextWatcher {
public:
    // Called before the line is drawn; false keeps it from being drawn.
    virtual bool TextDrawn(const DrawnText& line) = 0;

protected:
    ~ITextWatcher() = default;
};

}  // namespace Sexy
