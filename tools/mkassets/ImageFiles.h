#pragma once
// Picture files: PNG (RGBA, RGB when fully opaque, or grey), JPEG (colour only; its alpha goes to a grey PNG companion). Each
// writer throws std::runtime_error on failure and leaves no file behind.

#include "tools/mkassets/Canvas.h"

#include <string>

namespace mkassets {

void WritePng(const std::string& path, const Canvas& canvas);
// The alpha channel as an 8-bit grey PNG.
void WriteAlphaPng(const std::string& path, const Canvas& canvas);
// Colour only. Transparent pixels take the average colour of the visible ones first, so that filtering
// at the edges of a cut-out does not pull in black.
void WriteJpeg(const std::string& path, const Canvas& canvas, int32_t quality);

}  // namespace mkassets
