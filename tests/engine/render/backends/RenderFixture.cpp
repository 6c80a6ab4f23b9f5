/*
 * Copies the back buffer of a KWindowCommon window into an image, then its pixels into a vector
 * that outlives the image.
 */
#include "RenderFixture.h"

#include "engine/render/KWindowCommon.h"

std::vector<uint32_t> readGameArea(KWindow* window)
{
    KImage image;
    auto* common = dynamic_cast<KWindowCommon*>(window);
    if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return {};
    return std::vector<uint32_t>(image.GetPixels(),
                                 image.GetPixels() + static_cast<size_t>(image.getWidth()) * image.getHeight());
}
