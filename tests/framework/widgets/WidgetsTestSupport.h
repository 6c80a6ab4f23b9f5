#pragma once
// Shared set-up of the drawing tests: the recording render fakes installed as the back end (with a
// window made, so pictures and batches can be created), and small image files written into the test's
// working folder, where the resource layer finds them by relative path.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/KRenderFactory.h"
#include "engine/image/KImage.h"
#include "fakes/render/FakeRenderBackends.h"

namespace widgets_test {

// Writes a PNG of the given engine pixels (red in the low byte).
inline void WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), 0755);
    KImage image;
    image.copyPixels(width, height, true, pixels.data());
    unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(image.encode(K_IMAGE_PNG, &data, &size, 90));
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    delete[] data;
}

inline void WriteSolidPng(const std::string& path, int32_t width, int32_t height, uint32_t enginePixel)
{
    WritePng(path, width, height, std::vector<uint32_t>(size_t(width) * size_t(height), enginePixel));
}

class FakeRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRenderBackends(&mBackends);
        mWindow = createWindow(K_RENDERER_GL, 0);
    }
    void TearDown() override
    {
        delete mWindow;
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    fakes::FakeGraphic* LastGraphic() { return mBackends.graphics.back(); }

    fakes::FakeRenderBackends mBackends;
    KWindow* mWindow = nullptr;
};

}  // namespace widgets_test
