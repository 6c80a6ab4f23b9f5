#pragma once
// A text box: a wide text drawn word-wrapped and centred over a stretched background cel, with paddings
// and optional minimum and maximum sizes. Not a widget: its owner (a tip box, a speech cloud, the level
// board) sets the public members and draws it with its own drawing context. The text stands centred, both
// ways, on the background's face: the box without the rows its owner leaves to a tail or frame (face top
// and bottom); the offsets move it from there.

#include "framework/widgets/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sexy {

class SexyFont;
class SexyImage;

class Tooltip {
public:
    Tooltip();
    virtual ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // An empty text hides the box and keeps its size; another text shows it and measures the box.
    void SetText(const std::u16string& newText);
    // The width of the text's widest word (0 without a font): a line narrower than it breaks the word.
    int32_t WidestWord(const std::u16string& words) const;
    // Hidden, text empty; the sizes stay.
    void Hide();
    // Nothing unless shown and neither disabled nor suppressed.
    virtual void Draw(Graphics* g);

    float x = 0.0f;
    float y = 0.0f;
    std::u16string text;
    SexyFont* font = nullptr;
    SexyImage* background = nullptr;
    int32_t backgroundCel = 0;
    bool shown = false;
    bool disabled = false;
    bool suppressed = true;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    int32_t alpha = 255;
    int32_t verticalPadding = 12;
    int32_t horizontalPadding = 20;
    int32_t textOffsetY = 0;
    int32_t textOffsetX = 0;
    // Rows at the top and the bottom of the box that are not the background's face (a cloud's tail): the
    // text is centred between them and keeps inside them.
    int32_t faceTop = 0;
    int32_t faceBottom = 0;
    // The least room the text leaves to the face's left and right sides (a bubble's rim): the text-box
    // check holds the text to the face less this much on both sides.
    int32_t sideMargin = 0;
    // Rows of the background picture's own rim at its top and bottom (0: none). The picture is stretched
    // over the box, its rim with it: a box taller than its picture grows so that its text keeps as clear of
    // the stretched rim as it would of the picture's own (the last line of a long tip sat on its frame).
    int32_t backgroundRim = 0;
    // Below 1: no limit.
    int32_t minWidth = -1;
    int32_t maxWidth = -1;
    int32_t minHeight = -1;
    int32_t maxHeight = -1;
    // Below 1: only the text's own line breaks start new lines. Otherwise the text also wraps at words
    // to lines no wider than this, so a box of fixed width can hold a long text inside it.
    int32_t wrapWidth = -1;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;

private:
    int32_t WrappedHeight(int32_t wrapWidth);

    // Lays the text out for measuring; it draws nowhere.
    std::unique_ptr<Graphics> mMeasure;
};

}  // namespace Sexy
