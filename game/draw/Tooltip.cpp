#include "game/draw/Tooltip.h"

#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"

#include <algorithm>
#include <cmath>

namespace Sexy {

Tooltip::Tooltip() : mMeasure(std::make_unique<Graphics>()) {}

Tooltip::~Tooltip() = default;

int32_t Tooltip::WrappedHeight(int32_t wrapWidth)
{
    mMeasure->SetFont(font);
    mMeasure->SetColorCodes(true);
    return mMeasure->WriteWordWrapped(TRect<int32_t>(0, 0, wrapWidth, 0), text, font->GetLineSpacing(), -1, false);
}

namespace {

// The width of the text's widest line: a tip written on several lines is as wide as its longest.
int32_t WidestLine(SexyFont* font, const std::u16string& text)
{
    int32_t widest = 0;
    size_t start = 0;
    for (size_t end = text.find(u'\n');; end = text.find(u'\n', start)) {
        const size_t stop = end == std::u16string::npos ? text.size() : end;
        widest = std::max(widest, font->StringWidth(text.substr(start, stop - start)));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    return widest;
}

}  // namespace

int32_t Tooltip::WidestWord(const std::u16string& words) const
{
    if (!font) return 0;
    int32_t widest = 0;
    size_t start = 0;
    while (start < words.size()) {
        size_t stop = words.find_first_of(u" \n", start);
        if (stop == std::u16string::npos) stop = words.size();
        if (stop > start) widest = std::max(widest, font->StringWidth(words.substr(start, stop - start)));
        start = stop + 1;
    }
    return widest;
}

void Tooltip::SetText(const std::u16string& newText)
{
    if (newText.empty()) {
        text.clear();
        shown = false;
        return;
    }
    shown = true;
    text = newText;
    if (font) {
        textWidth = WidestLine(font, text);
        if (wrapWidth > 0 && textWidth > wrapWidth) {
            // The drawing wraps in a rectangle of the text width, so the same width lays out both.
            textWidth = wrapWidth;
            textHeight = WrappedHeight(textWidth);
            boxWidth = textWidth + 2 * horizontalPadding;
            boxHeight = textHeight + 2 * verticalPadding;
        } else {
            textHeight = WrappedHeight(textWidth + 100);
            boxWidth = textWidth + 2 * horizontalPadding;
            boxHeight = WrappedHeight(boxWidth + 100) + 2 * verticalPadding;
        }
        const int32_t pictureHeight = background ? background->GetCelHeight() : 0;
        if (backgroundRim > 0 && pictureHeight > 2 * backgroundRim) {
            // The padding p that leaves the text p - rim * box / picture clear of the stretched rim, as
            // much as the plain padding leaves it of the picture's own rim.
            const double rimShare = double(backgroundRim) / double(pictureHeight);
            const double padding =
                (double(verticalPadding - backgroundRim) + rimShare * double(textHeight)) / (1.0 - 2.0 * rimShare);
            if (padding > double(verticalPadding))
                boxHeight = std::max(boxHeight, textHeight + 2 * int32_t(std::ceil(padding)));
        }
    } else {
        textWidth = textHeight = boxWidth = boxHeight = 0;
    }
    if (maxWidth > 0) boxWidth = std::min(boxWidth, maxWidth);
    if (minWidth > 0) boxWidth = std::max(boxWidth, minWidth);
    if (maxHeight > 0) boxHeight = std::min(boxHeight, maxHeight);
    if (minHeight > 0) boxHeight = std::max(boxHeight, minHeight);
}

void Tooltip::Hide()
{
    shown = false;
    text.clear();
}

void Tooltip::Draw(Graphics* g)
{
    if (!shown || disabled || suppressed) return;
    g->SetColor(Color(255, 255, 255));
    g->SetAlpha(alpha);
    if (!font || text.empty()) return;
    const int32_t left = int32_t(x);
    const int32_t top = int32_t(y);
    if (background) {
        g->SetColorizeImages(true);
        g->DrawImageCel(background, TRect<int32_t>(left, top, boxWidth, boxHeight), backgroundCel, 0);
        g->SetColorizeImages(false);
    }
    // Centred on the face also without a height limit: there the box is the text's height and the two
    // paddings, so the text stands a padding below the top (an offset from the top alone put the first
    // line above the box and left the bottom padding and more empty).
    const int32_t faceHeight = boxHeight - faceTop - faceBottom;
    const int32_t dx = (boxWidth - textWidth) / 2 + textOffsetX;
    const int32_t dy = faceTop + (faceHeight - textHeight) / 2 + textOffsetY;
    g->SetFont(font);
    g->SetColorCodes(true);
    // The text keeps inside the face; what the owner draws afterwards keeps to the owner's box.
    const TRect<int32_t> ownerBox = g->mTextBox;
    const char* ownerPart = g->mTextBoxPart;
    g->SetTextBoxPart(TRect<int32_t>(left + sideMargin, top + faceTop, boxWidth - 2 * sideMargin, faceHeight),
                      "text box");
    // The layout puts its first line an ascent (less the padding) below the rectangle's top.
    const int32_t firstLine = top + dy + font->GetAscentPadding() - font->GetAscent();
    g->WriteWordWrapped(TRect<int32_t>(left + dx, firstLine, textWidth, textHeight), text, font->GetLineSpacing(), 0,
                        true);
    g->mTextBox = ownerBox;
    g->mTextBoxPart = ownerPart;
}

}  // namespace Sexy
