// The update interface: an overriding listener gets every elapsed time through the interface; one that
// does not override is updated without effect.
#include <gtest/gtest.h>

#include <vector>

#include "script/services/EventListener.h"

namespace {

class Counting : public Sexy::EventListener {
public:
    void Update(int dt) override { seen.push_back(dt); }
    std::vector<int> seen;
};

class Silent : public Sexy::EventListener {};

TEST(EventListener, UpdatesReachTheOverrideAndDefaultToNothing)
{
    Counting counting;
    Silent silent;
    Sexy::EventListener* listeners[] = {&counting, &silent};
    for (int dt : {10, 10, 25})
        for (Sexy::EventListener* l : listeners) l->Update(dt);
    EXPECT_EQ(counting.seen, (std::vector<int>{10, 10, 25}));
}

}  // namespace
