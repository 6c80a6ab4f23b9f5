/*
 * Drives the window, graphic and batch fakes through references to their interface types and
 * checks the text each call records. The three share one log, so its entries also show the order
 * of calls across the objects.
 */
#include <gtest/gtest.h>

#include "fakes/render/FakeBatch.h"
#include "fakes/render/FakeGraphic.h"
#include "fakes/render/FakeWindow.h"

namespace {

TEST(RenderFakes, RecordCallsThroughTheInterfaces)
{
    fakes::FakeCallLog shared;
    fakes::FakeWindow window;
    fakes::FakeGraphic picture;
    fakes::FakeBatch batch;
    window.sharedLog = picture.sharedLog = batch.sharedLog = &shared;

    KWindow& w = window;
    KGraphic& g = picture;
    KBatch& b = batch;
    EXPECT_TRUE(w.createGameWindow(1024, 768, 32, true, "Harrowind", 0));
    w.setWorldView(0, 0, 0, 1, false);
    EXPECT_TRUE(g.loadPictureFromPtr(".png", nullptr, 12, false, true, false, 0, nullptr));
    b.beginBatch(&g);
    b.addBlitScaled(0, 0, 8, 8, 10.5f, 20, 1, 0.5f, 0, 0);
    b.endBatch();

    ASSERT_EQ(shared.calls.size(), 6u);
    // Booleans are recorded as 1 or 0, strings in quotes and pointers as null or ptr, so the
    // expected text does not depend on an address.
    EXPECT_EQ(shared.calls[0], "createGameWindow(1024,768,32,1,\"Harrowind\",0)");
    EXPECT_EQ(shared.calls[1], "setWorldView(0,0,0,1,0)");
    EXPECT_EQ(shared.calls[2], "loadPictureFromPtr(\".png\",null,12,0,1,0,0,null)");
    EXPECT_EQ(shared.calls[3], "beginBatch(ptr)");
    EXPECT_EQ(shared.calls[4], "addBlitScaled(0,0,8,8,10.5,20,1,0.5,0,0)");
    EXPECT_EQ(batch.log.count("endBatch"), 1);
    EXPECT_EQ(g.getPictureWidth(), 16.0f);
    window.sharedLog = picture.sharedLog = batch.sharedLog = nullptr;
}

}  // namespace
