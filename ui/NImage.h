#pragma once
// The image control: one picture of the dialog description file (one cel of it, or its own animation)
// aligned inside the control's rectangle, optionally mirrored, and optionally rippling through a
// distortion mesh. It takes no input. Scripts change its picture and cel through the public fields.
#include <memory>
#include <string>

#include "framework/widgets/Widget.h"
#include "ui/NControl.h"

namespace Sexy {

class DistortionMesh;

class NImage : public Widget, public NControl {
public:
    NImage(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NImage(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NImage() override;

    // Advances the animation clock and the ripple by one 10 ms step.
    void Update() override;
    void Draw(Graphics* g) override;

    SexyImage* image = nullptr;
    // The cel drawn when the control is not animated.
    int32_t cel = 0;
    bool mirror = false;
    bool animated = false;
    // Negative: left (top); 0: centred; positive: right (bottom).
    int32_t halign = 0;
    int32_t valign = 0;
    int32_t animTime = 0;
    std::unique_ptr<DistortionMesh> mesh;
    float wavePhase = 0.0f;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
    void StepWaves(int32_t dt);
};

}  // namespace Sexy
