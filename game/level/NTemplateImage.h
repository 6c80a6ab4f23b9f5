#pragma once
// The dialog control "template_image": a picture of a map item built from an item template's variant
// (images only, no effects), animated at 10 ms per widget update and drawn whole, its rectangle aligned inside
// the control's. Scripts choose the item through SetTemplate. It takes no mouse input.

#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "framework/widgets/Widget.h"
#include "game/draw/LayeredDrawer.h"
#include "platform/yasper.h"
#include "ui/NControl.h"

#include <string>
#include <vector>

namespace Sexy {

class ItemTemplate;

class NTemplateImage : public Widget, public NControl {
public:
    NTemplateImage(const yasper::ptr<XmlControl>& description, IDialog* parent);
    ~NTemplateImage() override;

    // The control for a description of type "template_image"; empty for any other type. Script dialogs
    // call it for the types the framework's own controls leave.
    static NControlPtr Create(const yasper::ptr<XmlControl>& description, IDialog* parent);

    // Id, alignment and clipping from the control's style, then the rectangle against the parent.
    void Init();

    // Shows the variant of the template (its default variant when the name is empty or unknown), with
    // only the image groups of showNames visible and the groups of stopNames stopped at stopPercent. An
    // empty template name clears the picture; an unknown one shows the fatal error box and clears it.
    void SetTemplate(const std::string& templateName, const std::string& variantName,
                     const std::vector<std::string>& showNames = {}, const std::vector<std::string>& stopNames = {},
                     int32_t stopPercent = 0);

    void Update() override;
    // The pictures' rectangle scaled by the variant's "dlg_scale100" (or, with the fit switch, down to the
    // control's size when it is larger, whatever that scale), aligned inside the control and moved by the
    // variant's shift.
    void Draw(Graphics* g) override;

    LayeredDrawer& GetDrawer() { return mDrawer; }
    const TRect<int>& GetImagesRect() const { return mImagesRect; }
    bool HasTemplate() const { return mTemplate.IsValid(); }
    float GetScale() const { return mScale; }
    const TPoint<float>& GetShift() const { return mShift; }

    int32_t halign = 0;  // negative left, 0 centre, positive right
    int32_t valign = 0;  // negative top, 0 centre, positive bottom
    // Scales a picture larger than the control down to fit.
    bool fit = true;

private:
    yasper::ptr<ItemTemplate> mTemplate;
    TRect<int> mImagesRect{0, 0, 0, 0};
    LayeredDrawer mDrawer;
    TPoint<float> mShift{0.0f, 0.0f};
    float mScale = 0.0f;
};

}  // namespace Sexy
