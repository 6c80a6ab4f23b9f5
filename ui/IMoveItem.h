#pragma once
// The one interface through which effect layers hold everything that moves and draws by itself
// (sprite particles, particle-library effects, image effects). A holder only calls these operations and
// drops an item on its first update after `IsAlive` turned false.

#include <cstdint>
#include <utility>

namespace Sexy {

class Graphics;

class IMoveItem {
public:
    virtual ~IMoveItem();
    virtual int32_t GetID() = 0;
    virtual void SetID(int32_t id) = 0;
    // Draws the item at its own position.
    virtual void Draw(Graphics& g) = 0;
    // Advances the item by dt milliseconds.
    virtual void Update(int32_t dt) = 0;
    virtual bool IsAlive() = 0;
    // (Re)starts the item.
    virtual void Start() = 0;
    // The current position.
    virtual std::pair<float, float> GetPos() = 0;
    // The position the item (re)starts from.
    virtual void SetPos(float x, float y) = 0;
};

}  // namespace Sexy
