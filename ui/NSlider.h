#pragma once
// The framework's slider dressed from the dialog description file: track and thumb images, the
// orientation and the placement, where a height of "image" means the taller of the two images' cels so
// that neither is cut. Values reach the dialog through its slider listener.
#include <cstdint>
#include <string>

#include "framework/widgets/Slider.h"
#include "ui/NControl.h"

namespace Sexy {

class NSlider : public Slider, public NControl {
public:
    NSlider(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NSlider(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NSlider() override;

    // The larger of the track's and the thumb's cel heights.
    int32_t imageHeight = 0;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
};

}  // namespace Sexy
