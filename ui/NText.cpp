/*
 * Lays out and draws one wrapped paragraph. ApplyStyle fills in text, font, colours and alignment;
 * Draw then gets the height of the lines where the alignment needs it, lets LinesRect place them
 * and draws the balanced form of the text. Height and balanced text are kept in mWrapped, and
 * CheckWrapped compares text and font at each use, so code may assign those public fields directly
 * without telling the control.
 */
#include "ui/NText.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/WordWrap.h"
#include "script/bridge/IBridgeHost.h"
#include "serialize/SerializeContainer.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

namespace {

// Language strings and scripts write a line break as a backslash and an "n".
std::u16string BreakLines(const std::u16string& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            result.push_back(u'\n');
            i++;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

}  // namespace

NText::NText()
{
    mHitTestable = false;
    mDisabled = true;
    mClips = false;
}

NText::NText(const yasper::ptr<XmlControl>& description, IDialog* parent) : NText()
{
    this->description = description;
    this->parent = parent;
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NText::NText(const std::string& id, const yasper::ptr<XmlStyle>& style) : NText()
{
    ApplyStyle(id, *style);
}

NText::~NText() = default;

void NText::SetText(const std::u16string& newText)
{
    text = BreakLines(newText);
}

void NText::LanguageReloaded()
{
    if (!textId.empty()) text = GetBridgeHost()->GetGlobalString(textId);
    // Without a textId this goes over text that is already broken, which changes nothing: the
    // first pass leaves no backslash followed by "n".
    text = BreakLines(text);
}

void NText::Shift(int32_t dx, int32_t dy)
{
    Resize(mX + dx, mY + dy, mWidth, mHeight);
}

void NText::Serialize(SerializeContainer* container)
{
    container->SerializeStdString(&textId);
}

void NText::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    alpha = 255;
    mName = id;
    textId = style.GetAttributeString("textid");
    LanguageReloaded();
    // The bare constructor turns clipping off, while a styled control clips unless nocrop is true.
    mClips = !style.GetAttributeBool("nocrop", false);
    if (!style.GetAttributeString("halign").empty()) halign = style.GetAttributeInt("halign", halign);
    if (!style.GetAttributeString("valign").empty()) valign = style.GetAttributeInt("valign", valign);

    const std::string fontName = style.GetFontAttributeString("name");
    if (!fontName.empty()) font = GetGlobalFont(fontName);
    // The header and lines colours are written as bare hexadecimal digits.
    for (const char* name : {"header_color", "lines_color"}) {
        // Both names write colour 0, so lines_color wins when both are given.
        if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute(name))
            SetColor(0, Color::FromPacked(uint32_t(color->GetHexInt())));
    }
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color")) textColor = color->GetColor();

    hShift = style.GetAttributeInt("hor_text_shift", 0);
    vShift = style.GetAttributeInt("ver_text_shift", 0);
    SetShowable(!style.GetAttributeBool("hidden", false));
    ApplyRect(this, style, nullptr);
}

int32_t NText::TextHeight()
{
    if (!font) return 0;
    measure.SetFont(font);
    // The same setting as in Draw, so that inline codes are treated alike in measuring and
    // drawing.
    measure.SetColorCodes(true);
    return measure.WriteWordWrapped(TRect<int32_t>(0, 0, mWidth, 0), text, -1, -1, false);
}

void NText::CheckWrapped()
{
    if (mWrapped.font == font && mWrapped.source == text) return;
    mWrapped.source = text;
    mWrapped.font = font;
    // -1 marks a result as stale. The two have separate widths because each is rebuilt on its own:
    // for right-aligned text in a 200-pixel control the balanced text is kept for 197, the height
    // for 200.
    mWrapped.width = -1;
    mWrapped.heightWidth = -1;
}

// The reference points into mWrapped, so its content changes with the next call made for another
// text, font or width.
const std::u16string& NText::Balanced(int32_t width)
{
    CheckWrapped();
    if (mWrapped.width != width) {
        mWrapped.balanced = WordWrap::Balanced(font, text, width);
        mWrapped.width = width;
    }
    return mWrapped.balanced;
}

int32_t NText::KeptTextHeight()
{
    CheckWrapped();
    if (mWrapped.heightWidth != mWidth) {
        mWrapped.height = TextHeight();
        mWrapped.heightWidth = mWidth;
    }
    return mWrapped.height;
}

TRect<int32_t> NText::TextRect()
{
    return LinesRect(KeptTextHeight());
}

TRect<int32_t> NText::LinesRect(int32_t height) const
{
    int32_t y = vShift;
    if (font && (valign == 0 || valign == 1)) y += valign == 0 ? (mHeight - height) / 2 : mHeight - height;
    // Right-aligned text keeps three pixels off the right edge.
    return TRect<int32_t>(hShift, y, halign == 1 ? mWidth - 3 : mWidth, height);
}

void NText::Draw(Graphics* g)
{
    // Both early returns come before anything is set on the context, so they have nothing to
    // restore.
    if (!inheritAlpha && alpha == 0) return;
    const int32_t contextAlpha = g->GetAlpha();
    if (inheritAlpha && contextAlpha == 0) return;

    SexyFont* const savedFont = g->GetFont();
    const Color savedColor = g->GetColor();
    g->SetFont(font);
    g->SetColor(textColor);
    g->SetColorCodes(true);

    // Top-aligned lines are drawn without measuring their height.
    const TRect<int32_t> lines = LinesRect(font && (valign == 0 || valign == 1) ? KeptTextHeight() : 0);
    g->SetAlpha(inheritAlpha ? contextAlpha : alpha);
    // A paragraph that wraps is drawn in as many lines as the plain wrap gives it (the height that placed
    // it holds), broken as evenly as they go: its last line does not hold one word under a full line.
    if (halign == -1 || halign == 0 || halign == 1) {
        g->DrawStringWordWrapped(Balanced(lines.width), lines.x, lines.y, lines.width, -1, halign);
    }

    g->SetAlpha(contextAlpha);
    g->SetFont(savedFont);
    g->SetColor(savedColor);
    // Switched off outright instead of put back: a caller that wants codes afterwards must turn
    // them on again.
    g->SetColorCodes(false);
}

}  // namespace Sexy
