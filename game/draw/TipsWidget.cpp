#include "game/draw/TipsWidget.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/ImageManager.h"

namespace Sexy {

TipsWidget::TipsWidget(const std::string& name)
{
    mName = name;
    mHitTestable = false;
    tooltip.background = GetGlobalImage("IMG_I_TIP_BG", false);
    tooltip.backgroundCel = 0;
    tooltip.font = GetGlobalFont("FONT_14");
    tooltip.verticalPadding = 12;
    tooltip.horizontalPadding = 20;
    tooltip.backgroundRim = kPictureRim;
    // The text stands centred in the box: no offset from there.
    tooltip.textOffsetY = 0;
    tooltip.textOffsetX = 0;
    // A long tip wraps at words into lines a reader's eye can follow; on one line the task card's tip was
    // wider than the screen and ran off its edge.
    tooltip.wrapWidth = kWrapWidth;
}

TipsWidget::~TipsWidget() = default;

void TipsWidget::SetNormalBackground(bool normal, const std::u16string& text)
{
    tooltip.background = GetGlobalImage(normal ? "IMG_I_TIP_BG" : "IMG_I_TIP_BG_RED", false);
    tooltip.backgroundCel = 0;
    tooltip.SetText(text);
    tooltip.x = 0.0f;
    tooltip.y = 0.0f;
    tooltip.suppressed = false;
    MarkDirty();
}

void TipsWidget::Draw(Graphics* g)
{
    tooltip.Draw(g);
}

void TipsWidget::SetDisabled(bool disabled)
{
    tooltip.disabled = disabled;
    MarkDirty();
}

}  // namespace Sexy
