/*
 * Copies a window's back buffer into a vector of 32-bit pixels, picking the Direct3D 9 or OpenGL
 * reader by the window's dynamic type; a failed read gives an empty vector.
 */
#include "RenderFixture.h"

#include "engine/render/KWindowGL.h"

std::vector<std::uint32_t> readGameArea(KWindow* window) {
    KImage image;
    bool ok = false;
    if (auto* d3d = dynamic_cast<KWindowD3D9*>(window)) ok = d3d->getBackBufferAsImage(0, 0, &image);
    if (auto* gl = dynamic_cast<KWindowGL*>(window)) ok = gl->getBackBufferAsImage(0, 0, &image);
    if (!ok || !image.GetPixels()) return {};
    return std::vector<std::uint32_t>(image.GetPixels(),
                                      image.GetPixels() + static_cast<size_t>(image.getWidth()) * image.getHeight());
}
