#include "game/map/MapTargetSpares.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

namespace {

struct HeldTarget {
    yasper::ptr<SexyImage> image;
    std::unique_ptr<Graphics> graphics;
    // The storage is asked for ahead: the map's start makes the target over it.
    bool storageAsked = false;
};

HeldTarget gHeldMain;
HeldTarget gHeldAlpha;

HeldTarget* HeldOfSize(int32_t size)
{
    if (size == MapTargetSpares::kMainTargetSize) return &gHeldMain;
    if (size == MapTargetSpares::kAlphaTargetSize) return &gHeldAlpha;
    return nullptr;
}

// The map's own way: a target with alpha; the alpha target is cleared at its first use, the main one
// by its taker. What the device made is held as it is: a map making its own would get the same.
void MakeHeld(HeldTarget* held, int32_t size)
{
    held->image = yasper::ptr<SexyImage>(new SexyImage());
    held->image->Create(size, size);
    held->graphics.reset(new Graphics(held->image.get(), true, size == MapTargetSpares::kAlphaTargetSize));
    EndCurrentRenderTarget();
}

void Drop(HeldTarget* held)
{
    held->storageAsked = false;
    held->graphics.reset();
    if (held->image.IsValid() && GetCurrentRenderTarget() == held->image.get()) EndCurrentRenderTarget();
    held->image = yasper::ptr<SexyImage>();
}

}  // namespace

int32_t MapTargetSpares::Prepare()
{
    int32_t made = 0;
    for (const int32_t size : {kMainTargetSize, kAlphaTargetSize}) {
        HeldTarget* held = HeldOfSize(size);
        if (held->image.IsValid() || held->storageAsked) continue;
        held->storageAsked = PrepareRenderTargetStorage(size, size, true);
        if (held->storageAsked) continue;
        MakeHeld(held, size);
        ++made;
    }
    return made;
}

bool MapTargetSpares::Take(int32_t size, yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics)
{
    HeldTarget* held = HeldOfSize(size);
    if (!held) return false;
    // The storage asked for is the taker's now, whichever way it makes its target.
    held->storageAsked = false;
    if (!held->image.IsValid()) return false;
    *image = held->image;
    *graphics = std::move(held->graphics);
    held->image = yasper::ptr<SexyImage>();
    return true;
}

void MapTargetSpares::TakeOrMake(int32_t size, yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics)
{
    if (Take(size, image, graphics)) return;
    HeldTarget made;
    MakeHeld(&made, size);
    *image = made.image;
    *graphics = std::move(made.graphics);
}

void MapTargetSpares::Release()
{
    Drop(&gHeldMain);
    Drop(&gHeldAlpha);
}

int32_t MapTargetSpares::HeldCount()
{
    return (gHeldMain.image.IsValid() ? 1 : 0) + (gHeldAlpha.image.IsValid() ? 1 : 0);
}

int32_t MapTargetSpares::AskedCount()
{
    return (gHeldMain.storageAsked ? 1 : 0) + (gHeldAlpha.storageAsked ? 1 : 0);
}

}  // namespace Sexy
