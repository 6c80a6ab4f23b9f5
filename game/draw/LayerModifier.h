#pragma once
// Base of the time-driven modifiers that change how some members of a drawer are drawn (a scale bump,
// a fade, a blink, the sway of trees) without changing the members' own values. Every hook of the
// base hands back the value it is given; the kinds override the hooks they change. A modifier sets its
// finished flag when its work is done and the drawer then deletes it.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/TPoint.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class LayerMember;

class LayerModifier : public ISerializeItem {
public:
    LayerModifier() = default;
    ~LayerModifier() override;

    // The finished flag, the name and the member list (each a member reference). Only the kinds whose
    // serializable flag is set are ever written.
    void Serialize(SerializeContainer* container) override;

    virtual float ModifyShear(float value) { return value; }
    virtual float ModifyAlpha(float value) { return value; }
    virtual bool ModifyColorize(bool value) { return value; }
    virtual uint32_t ModifyColor(uint32_t value) { return value; }
    virtual float ModifyScale(float value) { return value; }
    virtual float ModifyHighlight(float value) { return value; }
    virtual TPoint<float> ModifyPosition(const TPoint<float>& current, const TPoint<float>& memberOffset)
    {
        (void)memberOffset;
        return current;
    }
    virtual void Update(int dt) { (void)dt; }

    bool IsSerializable() const { return mSerializable; }
    bool IsFinished() const { return mFinished; }
    void SetFinished(bool finished) { mFinished = finished; }
    const AvString& GetName() const { return mName; }
    void SetName(const AvString& name) { mName = name; }
    AvArray<LayerMember*>& GetMembers() { return mMembers; }
    // The drawer whose list holds the modifier, set when a saved drawer takes it (a saved stream must
    // not hand one modifier to two drawers); not saved.
    const void* GetLoadedBy() const { return mLoadedBy; }
    void SetLoadedBy(const void* drawer) { mLoadedBy = drawer; }

protected:
    bool mSerializable = false;  // only tree-shear modifiers are saved with members and drawers
    bool mFinished = false;
    AvString mName;
    AvArray<LayerMember*> mMembers;  // not owned
    const void* mLoadedBy = nullptr;
};

}  // namespace Sexy
