#pragma once
// The render targets every map makes when its level starts (the 1024 x 1024 main target and the
// 512 x 512 alpha target), readied while a level loads. A fresh target costs tens of milliseconds on a
// first open of a process (the driver zeroes it and its new pages fault in). A back end that makes
// storage ahead off the drawing thread (PrepareRenderTargetStorage) is asked for theirs: the map's start
// then makes its targets over that storage, and the main thread never pays for it. With any other, the
// targets are made here, on the main thread while it only keeps the loading screen going. The first map
// that starts takes them; each is taken at most once, so no two maps share a target, and a map that finds
// none makes its own as before.
//
// Main thread only (they are device objects). At most one of each is held, and only from a level's
// loading to its start: the application drops what is left when it shuts down, before the device goes.

#include "platform/yasper.h"

#include <cstdint>
#include <memory>

namespace Sexy {

class Graphics;
class SexyImage;

class MapTargetSpares {
public:
    static constexpr int32_t kMainTargetSize = 1024;
    static constexpr int32_t kAlphaTargetSize = 512;

    // Asks for the storage of the targets not held and not asked for yet, and makes those whose storage the
    // back end does not make ahead; answers how many it made.
    static int32_t Prepare();
    // Hands over the held target of that side with its drawing context, made as the map makes its own
    // (the main target not yet cleared: its taker clears it); false when none is held.
    static bool Take(int32_t size, yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics);
    // Take, or a target of that side made now in the same way when none is held.
    static void TakeOrMake(int32_t size, yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics);
    // Drops what is held.
    static void Release();
    static int32_t HeldCount();
    // Targets whose storage is asked for and not taken yet.
    static int32_t AskedCount();
};

}  // namespace Sexy
