#pragma once
// A KRenderBackends that makes the recording fakes, so code that calls createWindow(), createGraphic()
// and createBatch() can be tested without a device. Install it with setRenderBackends(&backends) and
// remove it (setRenderBackends(nullptr), setRendererType(K_RENDERER_NONE)) at the end of the test.
// Each made object is remembered (not owned) in the order made.

#include <vector>

#include "engine/KRenderFactory.h"
#include "fakes/render/FakeBatch.h"
#include "fakes/render/FakeGraphic.h"
#include "fakes/render/FakeWindow.h"

namespace fakes {

class FakeRenderBackends : public KRenderBackends {
public:
    std::vector<FakeWindow*> windows;
    std::vector<FakeGraphic*> graphics;
    std::vector<FakeBatch*> batches;
    std::vector<int32_t> windowArguments;
    // When set, every graphic made from then on records into it too (for graphics that go at once).
    FakeCallLog* graphicsLog = nullptr;
    // Whether the graphics made from then on answer that they make a render target's storage ahead.
    bool graphicsPrepareAhead = false;

    KWindow* makeWindow(int32_t, int32_t argument) override
    {
        windows.push_back(new FakeWindow());
        windowArguments.push_back(argument);
        return windows.back();
    }
    KGraphic* makeGraphic(int32_t) override
    {
        graphics.push_back(new FakeGraphic());
        graphics.back()->sharedLog = graphicsLog;
        graphics.back()->preparesAhead = graphicsPrepareAhead;
        return graphics.back();
    }
    KBatch* makeBatch(int32_t) override
    {
        batches.push_back(new FakeBatch());
        return batches.back();
    }
};

}  // namespace fakes
