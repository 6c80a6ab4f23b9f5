/*
 * Dresses the framework's push button from a style. Both constructors hand over to ApplyStyle,
 * which fills the inherited button fields and finally places the widget. A button built from a
 * description has a dialog as parent and listener; one built from an id and a style has no parent,
 * so its rectangle is worked out without one.
 */
#include "ui/NButton.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/GlobalSound.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "script/bridge/IBridgeHost.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

NButton::NButton(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : ButtonWidget(std::string(), parent), NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NButton::NButton(const std::string& id, const yasper::ptr<XmlStyle>& style, ButtonListener* listener)
    : ButtonWidget(std::string(), listener)
{
    ApplyStyle(id, *style);
}

NButton::~NButton() = default;

void NButton::LanguageReloaded()
{
    // The label is only a copy of the language string; textId is the lasting key, so it must be
    // set before this runs, as ApplyStyle does.
    mLabel = GetBridgeHost()->GetGlobalString(textId);
}

void NButton::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mName = id;
    textId = style.GetAttributeString("textid");
    LanguageReloaded();
    mClips = !style.GetAttributeBool("nocrop_image", false);
    mLabelOffsetX = style.GetAttributeInt("hor_text_shift", 0);
    mLabelOffsetY = style.GetAttributeInt("ver_text_shift", 0);
    mLabelJustification = style.GetAttributeInt("label_justify", 0);
    SetShowable(!style.GetAttributeBool("hidden", false));
    mClickSound = GetGlobalSound(style.GetAttributeString("snd_click"), false);
    mHoverSound = GetGlobalSound(style.GetAttributeString("snd_over"), false);

    SexyImage* mainImage = nullptr;
    const std::string multi = style.GetImage("multi_image");
    // A multi_image wins: when it is given, the four separate state images are not read at all.
    if (!multi.empty()) {
        SexyImage* image = GetGlobalImage(multi, true);
        mButtonImage = mOverImage = mDownImage = mDisabledImage = image;
        const int32_t rows = image ? image->GetRows() : 0;
        mNormalCel = 0;
        // A state whose row is missing falls back to row 0. With three rows the over cel is 1, the
        // down cel 2 and the disabled cel 0, so a disabled button looks like a normal one.
        mOverCel = rows > 1 ? 1 : 0;
        mDownCel = rows > 2 ? 2 : 0;
        mDisabledCel = rows > 3 ? 3 : 0;
        mainImage = image;
    } else {
        const std::string normal = style.GetImage("normal"), over = style.GetImage("over"),
                          pressed = style.GetImage("pressed"), disabled = style.GetImage("disabled");
        if (!normal.empty()) mButtonImage = GetGlobalImage(normal, true);
        if (!over.empty()) mOverImage = GetGlobalImage(over, true);
        if (!pressed.empty()) mDownImage = GetGlobalImage(pressed, true);
        if (!disabled.empty()) mDisabledImage = GetGlobalImage(disabled, true);
        // The normal image is the one passed on for the rectangle, whatever the other states use.
        mainImage = mButtonImage;
    }

    const std::string font = style.GetFontAttributeString("name");
    if (!font.empty()) SetFont(GetGlobalFont(font));
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color")) SetColor(0, color->GetColor());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_over_color"))
        SetColor(1, color->GetColor());

    ApplyRect(this, style, mainImage);
}

}  // namespace Sexy
