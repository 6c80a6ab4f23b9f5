#pragma once
// Transparent full-screen widgets that own, update and draw transient moving items: sprite particles,
// particle-library effects, XML effects and floating numbers, each kind kept in a moveable items array.
// - EffectsLayer lies over screens and dialogs and gives every pyro and XML effect a running id from 1;
//   it also creates the homing particles of named parameter sets and acts on their deaths.
// - EffectsScrollLayer belongs to the level board: its items sit at map positions, shifted by the view
//   offset and culled to the view.
// The layers never react to the mouse.

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/VariantType.h"
#include "framework/widgets/Widget.h"
#include "game/draw/MoveableItemsArray.h"
#include "game/draw/Particle.h"
#include "ui/IXmlEffectListener.h"

#include <cstdint>
#include <string>

namespace Sexy {

class ELParticle;
class NPyroEffect;
class NSignalsSystem;
class XmlEffect;

// The named parameter sets of particle effects (the HUD answers from its effects table).
class IEffectInfoSource {
public:
    using Info = AvDictionary<AvString, VariantType>;
    virtual ~IEffectInfoSource() = default;
    // The set of that name, or null.
    virtual const Info* GetEffectInfo(const AvString& name) = 0;
};

// The view whose offset the scroll layer draws in (the level board answers with its camera position).
class IMapView {
public:
    virtual ~IMapView() = default;
    virtual TPoint<float> GetViewOffset() = 0;
};

class EffectsLayer : public Widget, public IParticleDeathListener, public IXmlEffectListener {
public:
    EffectsLayer();
    ~EffectsLayer() override;

    void Draw(Graphics* g) override;
    void MouseDown(int32_t, int32_t, int32_t, int32_t) override
    {
        // Effects lie over the screen without taking the mouse: the layer is not hit-testable, so clicks
        // go to what lies below, and one that reaches it anyway changes nothing.
    }
    virtual void UpdateEffects(int32_t dt);

    // Starts a particle-library effect at (x, y); its id goes to *outId when given.
    NPyroEffect* AddPyroEffect(const AvString& name, float x, float y, int32_t* outId);
    // Starts an XML animation at (x, y), reporting its completions to this layer's listener.
    XmlEffect* AddXmlEffect(const AvString& name, float x, float y, int32_t* outId);
    // Starts a homing particle from the named parameter set; null when the set is unknown or no source
    // of sets is given.
    ELParticle* AddParticleEffect(const AvString& name, bool startGiven, bool targetGiven, NSignalsSystem* signals,
                                  const AvString& signalName, TPoint<float> start, TPoint<float> target);
    // Every particle, live and pending, dies (particles without a death listener fly on).
    void KillAllParticles();
    void RemoveEffectById(int32_t id) { effects.RemoveById(id); }

    void OnParticleDeath(Particle* particle) override;
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override;

    void SetCompletionListener(IXmlEffectListener* listener) { mCompletionListener = listener; }
    void SetEffectInfoSource(IEffectInfoSource* source) { mInfoSource = source; }
    int32_t GetNextId() const { return mNextId; }

    MoveableItemsArray particles;
    MoveableItemsArray effects;

private:
    int32_t mNextId = 1;
    IXmlEffectListener* mCompletionListener = nullptr;
    IEffectInfoSource* mInfoSource = nullptr;
};

class EffectsScrollLayer : public Widget {
public:
    EffectsScrollLayer();
    ~EffectsScrollLayer() override;

    // Draws the items near the view, shifted by the view offset.
    void Draw(Graphics* g) override;
    void MouseDown(int32_t, int32_t, int32_t, int32_t) override
    {
        // As the screen layer's: the board below takes the clicks, the effects on the map never do.
    }
    virtual void UpdateEffects(int32_t dt);

    NPyroEffect* AddPyroEffect(const AvString& name, float x, float y);
    // The animation reports its completion to nobody.
    XmlEffect* AddXmlEffect(const AvString& name, float x, float y);
    // Takes ownership of a started effect (a floating number, for instance).
    void AddEffect(IMoveItem* item) { effects.Add(item); }

    void SetView(IMapView* view) { mView = view; }

    MoveableItemsArray particles;
    MoveableItemsArray effects;

private:
    IMapView* mView = nullptr;
};

}  // namespace Sexy
