/*
 * Builds a slider without images and then dresses it in ApplyStyle, which both constructors share.
 * The images are looked up first, because their cel heights make up imageHeight and the track
 * image is handed to ApplyRect. The "image" height is settled last.
 */
#include "ui/NSlider.h"

#include <algorithm>

#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

NSlider::NSlider(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : Slider(nullptr, nullptr, std::string(), parent), NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NSlider::NSlider(const std::string& id, const yasper::ptr<XmlStyle>& style)
    : Slider(nullptr, nullptr, std::string(), nullptr)
{
    ApplyStyle(id, *style);
}

NSlider::~NSlider() = default;

void NSlider::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mName = id;
    const std::string track = style.GetImage("track");
    if (!track.empty()) {
        mTrackImage = GetGlobalImage(track, true);
        imageHeight = mTrackImage ? mTrackImage->GetCelHeight() : 0;
    }
    const std::string thumb = style.GetImage("thumb");
    if (!thumb.empty()) {
        mThumbImage = GetGlobalImage(thumb, true);
        if (mThumbImage) imageHeight = std::max(imageHeight, mThumbImage->GetCelHeight());
    }
    const yasper::ptr<XmlAttribute> vertical = style.GetAttribute("vertical");
    // Without the attribute the slider is horizontal.
    mHorizontal = !(vertical && vertical->GetBool());

    // Must run before the Resize below, which keeps the position and width it finds and replaces
    // only the height: a 12-pixel track with a 20-pixel thumb gives 20.
    ApplyRect(this, style, mTrackImage);
    // A height of "image" fits the taller of track and thumb, not the track alone.
    if (style.GetRectAttributeString("h") == "image") Resize(mX, mY, mWidth, imageHeight);
}

}  // namespace Sexy
