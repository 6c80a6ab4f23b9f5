#pragma once
// The map's drawing tests: the real drawing context over the recording render fakes, pictures made
// with pixels (so each has its recording picture) and handed out by identifier, and a fake level board
// made once the fakes are in place.

#include "MapFixtures.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/WidgetsTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace worldtest {

class SurfaceTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        widgets_test::FakeRenderTest::SetUp();
        board.reset(new FakeBoard());
    }
    void TearDown() override
    {
        board.reset();
        Sexy::EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }
    Sexy::SexyImage* Image(const std::u16string& id, int32_t width, int32_t height)
    {
        images.push_back(widgets_test::UploadedImage(width, height));
        mHost.AddImage(id, images.back().get());
        return images.back().get();
    }
    // The numbers of every call of that name in the picture's log, in order.
    static std::vector<std::vector<float>> Calls(Sexy::SexyImage* image, const std::string& name)
    {
        std::vector<std::vector<float>> out;
        for (const std::string& call : Fake(image)->log.calls)
            if (call.rfind(name + "(", 0) == 0) out.push_back(widgets_test::CallNumbers(call));
        return out;
    }

    std::vector<std::unique_ptr<Sexy::SexyImage>> images;
    std::unique_ptr<FakeBoard> board;
};

}  // namespace worldtest
