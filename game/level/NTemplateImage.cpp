#include "game/level/NTemplateImage.h"

#include "framework/widgets/Transform.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "script/bridge/IBridgeHost.h"
#include "ui/XmlStyle.h"

#include <algorithm>
#include <cstdio>

namespace Sexy {

namespace {

// Where a picture of extent size starts inside span: at the start, in the middle, or at the end.
float Aligned(int32_t alignment, int32_t span, float size)
{
    if (alignment < 0) return 0.0f;
    if (alignment == 0) return (static_cast<float>(span) - size) / 2.0f;
    return static_cast<float>(span) - size;
}

}  // namespace

NTemplateImage::NTemplateImage(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : NControl(description, parent)
{
    mHitTestable = false;
    Init();
}

NTemplateImage::~NTemplateImage() = default;

NControlPtr NTemplateImage::Create(const yasper::ptr<XmlControl>& description, IDialog* parent)
{
    if (!description || description->GetType() != "template_image") return NControlPtr();
    NControlPtr control(new NTemplateImage(description, parent));
    control->type = "template_image";
    return control;
}

void NTemplateImage::Init()
{
    if (!description) return;
    mName = description->GetId();
    const XmlStyle& style = *description->GetStyle();
    if (const yasper::ptr<XmlAttribute> horizontal = style.GetAttribute("halign")) halign = horizontal->GetInt();
    if (const yasper::ptr<XmlAttribute> vertical = style.GetAttribute("valign")) valign = vertical->GetInt();
    if (const yasper::ptr<XmlAttribute> clip = style.GetAttribute("clip")) mClips = clip->GetBool();
    ApplyRect(this, style, nullptr);
}

void NTemplateImage::SetTemplate(const std::string& templateName, const std::string& variantName,
                                 const std::vector<std::string>& showNames, const std::vector<std::string>& stopNames,
                                 int32_t stopPercent)
{
    mTemplate = yasper::ptr<ItemTemplate>();
    mShift = TPoint<float>(0.0f, 0.0f);
    mScale = 0.0f;
    yasper::ptr<NVariant> variant;
    if (!templateName.empty()) {
        const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
        if (reader.IsValid()) mTemplate = reader->GetTemplate(templateName);
        if (mTemplate.IsValid()) {
            if (!variantName.empty()) variant = mTemplate->GetVariantByName(variantName);
            if (!variant.IsValid()) variant = mTemplate->GetDefaultVariant();
        } else {
            char text[512];
            std::snprintf(text, sizeof text, "Template '%s' for NTemplateImage was not found", templateName.c_str());
            GetBridgeHost()->ShowFatalError(text);
        }
    }
    if (variant.IsValid()) {
        const TPoint<int> shift = variant->GetAttrPoint("dlg_shift");
        mShift = TPoint<float>(static_cast<float>(shift.x), static_cast<float>(shift.y));
        if (variant->HasAttr("dlg_scale100")) mScale = static_cast<float>(variant->GetAttrInt("dlg_scale100")) / 100.0f;
        mDrawer.Build(variant->images.get(), nullptr);
    } else {
        mTemplate = yasper::ptr<ItemTemplate>();
        mDrawer.Build(nullptr, nullptr);
    }
    mDrawer.HideImages("");
    for (const std::string& name : showNames) mDrawer.ShowImages(name);
    for (const std::string& name : stopNames) mDrawer.StopAnimation(name, stopPercent);
    mImagesRect = mDrawer.GetImagesRect(true);
}

void NTemplateImage::Update()
{
    mDrawer.Update(10);
}

void NTemplateImage::Draw(Graphics* g)
{
    if (!mTemplate.IsValid()) return;
    const int32_t w = mImagesRect.width;
    const int32_t h = mImagesRect.height;
    float scale = mScale != 0.0f ? mScale : 1.0f;
    // Even the variant's own scale may leave the picture larger than the control: it is fitted then, so
    // that it is always seen whole.
    if (fit && w > 0 && h > 0 &&
        (static_cast<float>(w) * scale > static_cast<float>(mWidth) ||
         static_cast<float>(h) * scale > static_cast<float>(mHeight)))
        scale = std::min(static_cast<float>(mWidth) / static_cast<float>(w),
                         static_cast<float>(mHeight) / static_cast<float>(h));
    Transform t;
    if (scale != 1.0f) t.Scale(scale, scale);
    // The pictures' rectangle, scaled about the origin, is aligned in the control: the origin stands as far
    // from the rectangle's corner as the scaled offset of that corner.
    const float x0 = Aligned(halign, mWidth, static_cast<float>(w) * scale) - static_cast<float>(mImagesRect.x) * scale;
    const float y0 =
        Aligned(valign, mHeight, static_cast<float>(h) * scale) - static_cast<float>(mImagesRect.y) * scale;
    // The drawing context stands at the widget's integer origin; a moving widget adds its fraction.
    mDrawer.DrawAll(g, TPoint<float>(mSubPixelX + x0 + mShift.x, mSubPixelY + y0 + mShift.y), &t);
}

}  // namespace Sexy
