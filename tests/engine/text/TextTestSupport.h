#pragma once
// Render back ends for text tests: pictures keep a copy of the pixels they are given, and every
// picture and batch call goes to one shared log, so a test sees the glyph quads in drawing order.

#include "engine/KRenderFactory.h"
#include "engine/text/KText.h"
#include "engine/text/KTextFace.h"
#include "fakes/render/FakeRenderBackends.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace texttest {

class PageGraphic : public fakes::FakeGraphic {
public:
    std::vector<uint32_t> pixels;
    int side = 0;

    bool makePictureFromArray(const uint32_t* p, int32_t w, int32_t h, bool hq, bool alpha, bool split,
                              const KPictureTile* tiles) override
    {
        pixels.assign(p, p + size_t(w) * size_t(h));
        side = w;
        return FakeGraphic::makePictureFromArray(p, w, h, hq, alpha, split, tiles);
    }
};

class TextBackends : public fakes::FakeRenderBackends {
public:
    fakes::FakeCallLog log;

    KGraphic* makeGraphic(int32_t) override
    {
        auto* g = new PageGraphic();
        g->sharedLog = &log;
        graphics.push_back(g);
        return g;
    }
    KBatch* makeBatch(int32_t) override
    {
        auto* b = new fakes::FakeBatch();
        b->sharedLog = &log;
        batches.push_back(b);
        return b;
    }
};

// Installs the back ends for one test and removes them (and the shared batch) after it.
class TextTest : public testing::Test {
protected:
    void SetUp() override
    {
        KTextFace::releaseSharedBatch();
        setRenderBackends(&backends);
        setRendererType(K_RENDERER_GL);
    }
    void TearDown() override
    {
        KTextFace::releaseSharedBatch();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }

    // The quads drawn since the log was last cleared, as "addBlitScaled(...)" lines.
    std::vector<std::string> quads() const
    {
        std::vector<std::string> out;
        for (const auto& c : backends.log.calls)
            if (c.rfind("addBlitScaled(", 0) == 0) out.push_back(c);
        return out;
    }

    TextBackends backends;
};

// Copies the DejaVu Sans font from the system into the test's working folder: the resource layer
// only opens relative paths. Returns the relative path, or "" when the font is not installed.
// CTest runs the tests of one executable in parallel in one folder, so the copy is made under a
// name of this process's own and renamed into place: no test ever sees a half-written font.
inline std::string LocalFont()
{
    const char* installed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* local = "DejaVuSans.ttf";
    std::error_code error;
    if (!std::filesystem::exists(local)) {
        const std::string partial = std::string(local) + "." + std::to_string(::getpid()) + ".part";
        if (std::filesystem::copy_file(installed, partial, std::filesystem::copy_options::overwrite_existing, error))
            std::filesystem::rename(partial, local, error);
        std::filesystem::remove(partial, error);
    }
    return std::filesystem::exists(local) ? local : "";
}

}  // namespace texttest
