/*
 * Draws a bar from up to three pictures and runs the highlight's blink on a tweener of its own.
 * Update steps the tweener, which moves blinkAlpha; when a fade ends, OnTweenComplete either
 * starts the next or lets the highlight go dark, and Draw just reads the resulting values. The
 * text is a separate label widget that the bar owns for its whole life but holds as a child only
 * while it has a manager.
 */
#include "ui/NProgressBar.h"

#include <algorithm>

#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "script/bridge/IBridgeHost.h"
#include "ui/IDialog.h"
#include "ui/NText.h"
#include "ui/XmlStyle.h"

namespace Sexy {

namespace {

const char* const kBlinkTweenName = "NProgressBar blink";

}  // namespace

// Shared by both public constructors and run before ApplyStyle, which already writes to the label.
// The tween keeps the address of blinkAlpha, so the bar must stay where it was built.
NProgressBar::NProgressBar() : label(new NText())
{
    label->halign = 0;
    label->valign = 0;
    tweener.addListener(this);
    // Update steps by 10, so a fade of 1000 takes 100 updates.
    blinkTween = std::make_unique<tween::TweenerParam>(kBlinkTweenName, 1000.0f, 1, 1, 0.0f);
    blinkTween->AddTweenedValue(&blinkAlpha, 0.0f);
}

NProgressBar::NProgressBar(const yasper::ptr<XmlControl>& description, IDialog* parent) : NProgressBar()
{
    // A constructor that delegates can't initialise its bases as well, so the NControl fields are
    // filled in here.
    this->description = description;
    this->parent = parent;
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NProgressBar::NProgressBar(const std::string& id, const yasper::ptr<XmlStyle>& style) : NProgressBar()
{
    ApplyStyle(id, *style);
}

NProgressBar::~NProgressBar()
{
    tweener.removeAllTweens();
    tweener.removeListener(this);
    // The label leaves the child list undeleted, and only then is it deleted, so the base
    // destructor finds no dangling child.
    RemoveAllWidgets(false, false);
    delete label;
}

void NProgressBar::SetText(const std::u16string& text)
{
    label->SetText(text);
}

void NProgressBar::SetProgress(float value)
{
    progress = value;
    MarkDirty();
}

void NProgressBar::SetImage(SexyImage* image)
{
    bgImage = fillImage = image;
    bgCel = 0;
    fillCel = 1;
    MarkDirty();
}

void NProgressBar::StartBlink(int32_t count)
{
    if (count > 0) blinkCount = count;
    blinkAlpha = 255.0f;
    // Drops a fade still running, so that no two work on blinkAlpha at once.
    tweener.removeAllTweens();
    tweener.addTween(*blinkTween);
    // The fade just started is taken off the count. StartBlink(3) leaves 2, the next two
    // completions start a fade each and leave 1 and 0, and the third completion stops. With a
    // count of 0 and none left, one fade still runs.
    blinkCount = std::max(blinkCount - 1, 0);
}

void NProgressBar::OnTweenComplete(tween::TweenerParam& param)
{
    if (param.name != kBlinkTweenName) return;
    tweener.removeAllTweens();
    // Zeroed before the return, so that HighlightShown turns false once the last fade is over
    // unless highlightOn is set.
    blinkAlpha = 0.0f;
    if (!blinkForever && blinkCount <= 0) return;
    blinkAlpha = 255.0f;
    tweener.addTween(*blinkTween);
    // The count runs down under blinkForever too, so clearing the flag later ends the blink after
    // the current fade if the count is used up by then.
    blinkCount = std::max(blinkCount - 1, 0);
}

void NProgressBar::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    AddWidget(label);
}

void NProgressBar::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // Takes the label out of the child list without deleting it, so the bar can be added to a
    // manager again.
    RemoveWidget(label);
}

void NProgressBar::Update()
{
    Widget::Update();
    tweener.step(10);
}

void NProgressBar::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Widget::Resize(x, y, width, height);
    // The label gets its own rectangle back, not the bar's new one: it keeps its offset and the
    // size ApplyStyle gave it.
    label->Resize(label->mX, label->mY, label->mWidth, label->mHeight);
}

void NProgressBar::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mName = id;
    const std::string textId = style.GetAttributeString("textid");
    if (!textId.empty()) label->SetText(GetBridgeHost()->GetGlobalString(textId));
    mClips = !style.GetAttributeBool("nocrop_image", false);
    hShift = style.GetAttributeInt("hor_text_shift", 0);
    vShift = style.GetAttributeInt("ver_text_shift", 0);

    // A multi_image takes precedence: bg, fg and hlight are then not read, and the style sets no
    // highlight picture.
    const std::string multi = style.GetImage("multi_image");
    if (!multi.empty()) {
        SetImage(GetGlobalImage(multi, true));
    } else {
        const std::string bg = style.GetImage("bg"), fg = style.GetImage("fg"), hlight = style.GetImage("hlight");
        if (!bg.empty()) bgImage = GetGlobalImage(bg, true);
        if (!fg.empty()) fillImage = GetGlobalImage(fg, true);
        if (!hlight.empty()) {
            highlightImage = GetGlobalImage(hlight, true);
            highlightX = style.GetAttributeInt("hl_dx", 0);
            highlightY = style.GetAttributeInt("hl_dy", 0);
        }
    }

    const std::string fontName = style.GetFontAttributeString("name");
    if (!fontName.empty()) label->font = GetGlobalFont(fontName);
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color"))
        label->textColor = color->GetColor();

    ApplyRect(this, style, bgImage ? bgImage : fillImage);
    // The label is as large as the bar and merely shifted, so a hor_text_shift of 5 moves the
    // centred text 5 pixels right. It needs the size that ApplyRect has just set.
    label->Resize(label->mX + hShift, label->mY + vShift, mWidth, mHeight);
    Resize(mX, mY, mWidth, mHeight);
}

void NProgressBar::Draw(Graphics* g)
{
    const bool highlight = HighlightShown();
    const int32_t savedAlpha = g->GetAlpha();

    if (bgImage && bgCel >= 0) g->DrawImageFrame(bgImage, 0, 0, bgCel);

    if (fillImage) {
        const float share = std::clamp(progress, 0.0f, 1.0f);
        const int32_t celWidth = fillImage->GetCelWidth(), celHeight = fillImage->GetCelHeight();
        TRect<int32_t> part;
        if (vertical) {
            // With a cel 80 high and a progress of 0.25, filled is 20 and the part starts at 60,
            // so the bar grows upwards from its bottom edge.
            const int32_t filled = int32_t(float(celHeight) * share);
            part = TRect<int32_t>(0, celHeight - filled, celWidth, filled);
        } else {
            part = TRect<int32_t>(0, 0, int32_t(float(celWidth) * share), celHeight);
        }
        // The same rectangle serves as source and destination, so the fill is uncovered in place
        // and not stretched. Fractions of a pixel are cut off, and a share below one pixel draws
        // nothing.
        if (fillCel >= 0 && part.width > 0 && part.height > 0) g->DrawImageFramePart(fillImage, part, part, fillCel);
    }

    if (highlight && highlightImage) {
        g->SetColor(Color(255, 255, 255, 255));
        g->SetAlpha(highlightOn ? 255 : int32_t(blinkAlpha));
        g->SetColorizeImages(true);
        g->SetDrawMode(kDrawModeAdditive);
        g->DrawImageFrame(highlightImage, highlightX, highlightY, highlightCel);
    }

    if (highlight) {
        // The context's colour stays white, as the label draws with its own colour anyway.
        g->SetDrawMode(kDrawModeNormal);
        // Alpha alone returns to the caller's value; the draw mode and colourising are set to
        // normal and off whatever they were before.
        g->SetAlpha(savedAlpha);
        g->SetColorizeImages(false);
    }
}

}  // namespace Sexy
