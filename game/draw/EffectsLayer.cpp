/*
 * Keeps particles and effects in two kinds of layer: one draws them at screen places, the other
 * shifted by a view's offset. An effect is built, started and added to the layer's list, which
 * UpdateEffects advances and Draw paints over the particles. AddParticleEffect makes a particle
 * from an info table and names the layer as its death listener; OnParticleDeath then hands its
 * trail and explosion to the effects list, raises its signal and settles its sounds. The end of an
 * XML effect in EffectsLayer is passed on to mCompletionListener.
 */
#include "game/draw/EffectsLayer.h"

#include "core/FastMath.h"
#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MersenneTwister.h"
#include "script/lib/NPlayer.h"
#include "script/services/NSignalsSystem.h"
#include "ui/NPyroEffect.h"
#include "ui/XmlEffect.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Sexy {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// A whole decimal number filling the text (leading blanks and a sign allowed), within the int range.
bool ParseInt(const std::string& text, int32_t& out)
{
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would fail a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing text fails the whole number, even one blank, and the int limits matter where long
    // is wider than int. The result is written only on success.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof reads "inf" and "nan" as numbers; isfinite turns them away.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

const VariantType* Find(const IEffectInfoSource::Info& info, const char* key)
{
    auto found = info.find(AvString(key));
    return found == info.end() ? nullptr : &found->second;
}

AvString ReadString(const IEffectInfoSource::Info& info, const char* key)
{
    const VariantType* value = Find(info, key);
    return value != nullptr && value->type == VariantType::String ? value->str : AvString();
}

// An integer pair: a point value, or a text "a,b". Anything else leaves the point as it is.
void ReadPair(const IEffectInfoSource::Info& info, const char* key, TPoint<float>& point)
{
    const VariantType* value = Find(info, key);
    if (value == nullptr) return;
    if (value->type == VariantType::Point) {
        // The bound keeps the value within what an int32_t holds, like the text form; 3.7 becomes
        // 3 and -3.7 becomes -3.
        if (std::isfinite(value->point.x) && std::isfinite(value->point.y) && std::fabs(value->point.x) < 2e9f &&
            std::fabs(value->point.y) < 2e9f)
            point = TPoint<float>(std::trunc(value->point.x), std::trunc(value->point.y));
        return;
    }
    if (value->type != VariantType::String) return;
    const std::string text = value->str.c_str();
    const size_t comma = text.find(',');
    int32_t a = 0, b = 0;
    // "12, 34" gives (12, 34), since leading blanks are allowed; "12 ,34" and "1,2,3" are refused
    // and the point keeps its value.
    if (comma == std::string::npos || !ParseInt(text.substr(0, comma), a) || !ParseInt(text.substr(comma + 1), b)) {
        EngineLog("effect value %s '%s' is not a pair", key, text.c_str());
        return;
    }
    point = TPoint<float>(float(a), float(b));
}

float ReadSpeed(const IEffectInfoSource::Info& info)
{
    const VariantType* value = Find(info, "SpeedK");
    if (value == nullptr) return 1.0f;
    // A float that is not finite falls through to the log line and the default of 1.
    if (value->type == VariantType::Float && std::isfinite(value->scalar.floatValue)) return value->scalar.floatValue;
    if (value->type == VariantType::Int) return float(value->scalar.intValue);
    float speed = 1.0f;
    if (value->type == VariantType::String && ParseFloat(value->str.c_str(), speed)) return speed;
    EngineLog("effect value SpeedK is not a number");
    return 1.0f;
}

// "ID[,frame]": the loaded image of that id (none when not loaded) and its frame.
void ReadImage(const IEffectInfoSource::Info& info, SexyImage*& image, int32_t& frame)
{
    image = nullptr;
    frame = 0;
    const std::string text = ReadString(info, "ImageName").c_str();
    if (text.empty()) return;
    const size_t comma = text.find(',');
    const std::string id = text.substr(0, comma);
    // A bad frame number costs only the frame: the image is still looked up, with frame 0. A
    // negative one becomes 0 too, without a log line.
    if (comma != std::string::npos && !ParseInt(text.substr(comma + 1), frame)) {
        EngineLog("effect image '%s': bad frame number", text.c_str());
        frame = 0;
    }
    if (frame < 0) frame = 0;
    image = GetGlobalImage(id, false);
    if (image == nullptr) EngineLog("effect image '%s' is not loaded", id.c_str());
}

NPyroEffect* MakePyroEffect(const AvString& name, float x, float y)
{
    NPyroEffect* effect = new NPyroEffect();
    effect->Init(name.c_str(), x, y);
    effect->Start();
    return effect;
}

XmlEffect* MakeXmlEffect(const AvString& name, float x, float y)
{
    XmlEffect* effect = new XmlEffect();
    effect->Load(name.c_str());
    effect->SetPos(x, y);
    effect->Restart();
    return effect;
}

void SizeToScreen(Widget& widget)
{
    widget.mHitTestable = false;
    // The host must exist before a layer is made: the constructors take the screen size from it.
    IWidgetsHost* host = GetWidgetsHost();
    widget.Resize(0, 0, host->GetAppWidth(), host->GetAppHeight());
}

}  // namespace

EffectsLayer::EffectsLayer()
{
    SizeToScreen(*this);
}

EffectsLayer::~EffectsLayer()
{
    particles.Clear();
    effects.Clear();
}

void EffectsLayer::Draw(Graphics* g)
{
    particles.DrawAll(*g);
    effects.DrawAll(*g);
}

void EffectsLayer::UpdateEffects(int32_t dt)
{
    // Particles go first, so what a death during their update adds is handed to effects before
    // that list advances.
    particles.Update(dt);
    effects.Update(dt);
}

NPyroEffect* EffectsLayer::AddPyroEffect(const AvString& name, float x, float y, int32_t* outId)
{
    NPyroEffect* effect = MakePyroEffect(name, x, y);
    // The caller gets the same number the effect is given below. Pyro and XML effects of this
    // layer draw from one counter, so an id tells them apart across both kinds.
    if (outId != nullptr) *outId = mNextId;
    effect->SetID(mNextId++);
    effects.Add(effect);
    return effect;
}

XmlEffect* EffectsLayer::AddXmlEffect(const AvString& name, float x, float y, int32_t* outId)
{
    XmlEffect* effect = MakeXmlEffect(name, x, y);
    if (outId != nullptr) *outId = mNextId;
    effect->SetID(mNextId++);
    effects.Add(effect);
    // Makes the layer hear of the effect's completion, which OnEffectComplete passes on.
    effect->SetListener(this);
    return effect;
}

ELParticle* EffectsLayer::AddParticleEffect(const AvString& name, bool startGiven, bool targetGiven,
                                            NSignalsSystem* signals, const AvString& signalName, TPoint<float> start,
                                            TPoint<float> target)
{
    if (mInfoSource == nullptr) return nullptr;
    const IEffectInfoSource::Info* info = mInfoSource->GetEffectInfo(name);
    if (info == nullptr) return nullptr;

    ELParticle* particle = new ELParticle();
    const AvString effectName = ReadString(*info, "EffectName");
    particle->type = ReadString(*info, "Type");
    particle->subtype = ReadString(*info, "Subtype");
    particle->cycledSound = ReadString(*info, "CycledSound");
    particle->explosionEffect = ReadString(*info, "ExplosionEffectName");
    particle->explosionSound = ReadString(*info, "ExplosionSoundName");
    // A place given by the caller wins over the table. Otherwise the table's pair replaces it, and
    // a missing or malformed pair leaves the passed value in use. SpeedK counts only when
    // startGiven is false.
    if (!targetGiven) ReadPair(*info, "TargetPos", target);
    if (!startGiven) ReadPair(*info, "StartPos", start);
    ReadImage(*info, particle->image, particle->frame);
    const float speedK = startGiven ? 1.0f : ReadSpeed(*info);
    // Checked before the sound and the trail are started, so deleting the particle is all there is
    // to undo.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(target.x) || !std::isfinite(target.y)) {
        EngineLog("particle effect '%s': position out of range", name.c_str());
        delete particle;
        return nullptr;
    }

    particle->SetSignals(signals);
    particle->signalName = signalName;
    // Runs until OnParticleDeath stops it by the same name.
    if (!particle->cycledSound.empty()) NPlayer::Instance()->PlaySoundCycled(particle->cycledSound, 1.0);
    if (!effectName.empty()) {
        NPyroEffect* trail = new NPyroEffect();
        trail->Init(effectName.c_str(), 0.0f, 0.0f);
        trail->Start();
        trail->SetPos(start.x, start.y);
        particle->SetTrail(trail);
    }
    particle->deathListener = this;
    particle->SetPos(start.x, start.y);
    particle->targetX = target.x;
    particle->targetY = target.y;

    TPoint<float> direction(target.x - start.x, target.y - start.y);
    NormalizeVec2(direction);
    // With speedK 1 the launch speed is 350 to 525. From (100, 100) to (400, 500) the direction is
    // (0.6, 0.8), so a launch of 400 gives the velocity (240, 320).
    const float launch = speedK * 35.0f * RandomFloat(10.0f, 15.0f);
    particle->startVelocityX = direction.x * launch;
    particle->startVelocityY = direction.y * launch;
    particle->accelerationX = particle->accelerationY = 0.0f;
    particle->homingAcceleration = 1500.0f;
    particle->damping = 0.98f;
    particle->angularVelocity = 0.0f;
    particle->startRotation = 0.0f;
    particle->scaleSpeed = 0.0f;
    particle->fadeInSpeed = 0.0f;
    particle->wobbleAmplitude = 0.0f;
    particle->wobbleFrequency = 0.0f;
    particle->swingAmplitude = 8.0f;
    particle->swingFrequency = 16.0f;
    particle->startScale = 1.0f;
    particle->alpha = 1.0f;
    // A random phase keeps particles launched together from swinging in step.
    particle->swingPhase = RandomFloat(0.0f, kTwoPi);
    particle->Start();
    particles.Add(particle);
    return particle;
}

void EffectsLayer::KillAllParticles()
{
    // The live items are gathered into a list of their own first, so the loop does not walk the
    // container while particles die.
    std::vector<IMoveItem*> all;
    particles.CollectLive(all);
    for (IMoveItem* item : all)
        if (Particle* particle = dynamic_cast<Particle*>(item)) particle->Die();
}

void EffectsLayer::OnParticleDeath(Particle* particle)
{
    ELParticle* el = dynamic_cast<ELParticle*>(particle);
    if (el == nullptr) return;
    // Taking the trail out of the particle lets it outlast its owner: it moves to effects, where
    // it goes on being updated and drawn.
    if (NPyroEffect* trail = el->TakeTrail()) {
        // The trail's particles die out on their own.
        trail->StopEmitting();
        effects.Add(trail);
    }
    NSignalsSystem* signals = el->GetSignals();
    if (signals != nullptr && !el->signalName.empty()) signals->AddSignal(el->signalName, 1);
    // The explosion stands at the target, wherever the particle was when it died.
    if (!el->explosionEffect.empty()) effects.Add(MakePyroEffect(el->explosionEffect, el->targetX, el->targetY));
    if (!el->cycledSound.empty()) NPlayer::Instance()->StopSoundCycled(el->cycledSound);
    if (!el->explosionSound.empty()) NPlayer::Instance()->PlaySound(el->explosionSound);
}

void EffectsLayer::OnEffectComplete(std::string animation, std::string onComplete, std::string action)
{
    if (mCompletionListener != nullptr) mCompletionListener->OnEffectComplete(animation, onComplete, action);
}

EffectsScrollLayer::EffectsScrollLayer()
{
    SizeToScreen(*this);
}

EffectsScrollLayer::~EffectsScrollLayer()
{
    particles.Clear();
    effects.Clear();
}

void EffectsScrollLayer::Draw(Graphics* g)
{
    const TPoint<float> offset = mView != nullptr ? mView->GetViewOffset() : TPoint<float>();
    particles.DrawVisible(*g, offset.x, offset.y);
    effects.DrawVisible(*g, offset.x, offset.y);
}

void EffectsScrollLayer::UpdateEffects(int32_t dt)
{
    particles.Update(dt);
    effects.Update(dt);
}

NPyroEffect* EffectsScrollLayer::AddPyroEffect(const AvString& name, float x, float y)
{
    NPyroEffect* effect = MakePyroEffect(name, x, y);
    effects.Add(effect);
    return effect;
}

XmlEffect* EffectsScrollLayer::AddXmlEffect(const AvString& name, float x, float y)
{
    // No id and no listener are set here, unlike in EffectsLayer, so this layer does not pass on
    // the end of such an effect.
    XmlEffect* effect = MakeXmlEffect(name, x, y);
    effects.Add(effect);
    return effect;
}

}  // namespace Sexy
