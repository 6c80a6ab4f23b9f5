#pragma once
// A comics: a few layered pictures that slide and zoom over a fixed time, a text id for the dialog and
// the name of the comics that follows. Read from "res/xml/comics/<name>.xml":
//   <comics latency_ms="0" time_ms="3000" next="intro2" text="TEXT_ID">
//     <layer image="IMG_ID" image_shift="0,0" moved_shift="40,-10" zoom_center_shift="0,0"
//            zoom_start="100" zoom_end="120"/>
//   </comics>
// Each panel's offset moves in a straight line from image_shift to moved_shift and its scale (percent)
// changes linearly from zoom_start to zoom_end; zoom_center_shift names the point that stays in place
// while the picture zooms. A comics without time shows its end state at once; a zoom start of 0 makes no
// zoom correction.

#include "core/TPoint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class Graphics;
class SexyImage;

struct ComicsPanel {
    std::string imageName;
    SexyImage* image = nullptr;
    TPoint<float> startOffset;
    TPoint<float> endOffset;
    TPoint<float> zoomCenter;
    float zoomStart = 0.0f;
    float zoomEnd = 0.0f;
    TPoint<float> drawOffset;
    TPoint<float> currentOffset;
    float currentZoom = 0.0f;
    TPoint<float> zoomCenterWork;
    float elapsed = 0.0f;
    float duration = 0.0f;
    TPoint<float> offsetChange;
    float zoomChange = 0.0f;

    // Advances by dt milliseconds and recomputes the offsets and the zoom.
    void Advance(float dt);
    // The offsets and the zoom for the present elapsed time.
    void Apply();
};

class ComicsXml {
public:
    ComicsXml() = default;
    virtual ~ComicsXml() = default;

    // A comics name is a plain file name: not empty, without '/', '\\' or "..".
    static bool IsPlainName(const std::string& name);
    // "a,b" as two decimal integers (the text without a comma gives both from the whole text).
    static TPoint<float> ParsePair(const char* text);

    // Reads the comics of that name; false (the description kept as it was) for a name that is not plain
    // or a file that is missing or malformed.
    bool Load(const std::string& name);
    void Advance(int32_t dt);
    // Draws every panel around the centre (cx, cy).
    void Draw(Graphics& g, float cx, float cy);

    std::string text;
    std::string next;
    int32_t latency = 0;
    int32_t time = 0;
    std::vector<ComicsPanel> panels;
};

}  // namespace Sexy
