#pragma once
// A wrapped text with inline colour codes in one font and colour, aligned inside its rectangle. The text
// comes from the language strings through a text identifier (and follows language changes) or is set
// by program code and scripts; "\n" written as two characters breaks the line. The mouse passes through
// it. It is also the label of the progress bar.
//
// The control keeps a drawing context of its own to measure the text's height for vertical alignment.
// The in-level interface builds text controls on the level-loading thread: that context touches no
// device until the first draw, which happens on the main thread.
#include <cstdint>
#include <string>

#include "core/Pooled.h"
#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Widget.h"
#include "ui/NControl.h"

namespace Sexy {

class SexyFont;

class NText : public Widget, public NControl, public Pooled<NText, 64> {
public:
    // A bare text control without description, parent or style (the progress bar's label).
    NText();
    NText(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NText(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NText() override;

    // The text, with every backslash-"n" pair turned into a line break.
    void SetText(const std::u16string& newText);
    // With a text identifier the text becomes its language string again; line breaks are applied either way.
    void LanguageReloaded() override;
    virtual void Shift(int32_t dx, int32_t dy);
    void Draw(Graphics* g) override;
    // The height of the text's lines as they wrap in the control's width (0 without a font).
    int32_t TextHeight();
    // Where the text's lines are drawn, in the control's own coordinates: the wrapping width from the
    // shift across, the lines' height from where the vertical alignment puts them.
    TRect<int32_t> TextRect();
    // A saved game keeps only the text identifier.
    void Serialize(SerializeContainer* container) override;

    std::string textId;
    // Draw with the context's alpha instead of `alpha` (the in-level interface fades panels this way).
    bool inheritAlpha = false;
    int32_t alpha = 255;
    Graphics measure;
    std::u16string text;
    Color textColor = Color(0, 0, 0, 255);
    // -1 left, 0 centred, 1 right; other values draw nothing.
    int32_t halign = -1;
    // -1 top, 0 centred, 1 bottom.
    int32_t valign = -1;
    SexyFont* font = nullptr;
    int32_t hShift = 0;
    int32_t vShift = 0;

private:
    // The text as Draw last wrapped it, with what that depended on. Balancing a paragraph wraps it again
    // and again; a text drawn every frame is wrapped again only when its text, font or width changed.
    struct Wrapped {
        std::u16string source;
        const SexyFont* font = nullptr;
        int32_t width = -1;
        std::u16string balanced;
        int32_t height = 0;  // TextHeight() of the source in the control's width
        int32_t heightWidth = -1;
    };

    // TextRect for lines of that height.
    TRect<int32_t> LinesRect(int32_t height) const;
    void ApplyStyle(const std::string& id, const XmlStyle& style);
    // The text balanced in the width (WordWrap::Balanced), kept while the text, font and width stay.
    const std::u16string& Balanced(int32_t width);
    // TextHeight(), kept while the text, font and control's width stay.
    int32_t KeptTextHeight();
    // Forgets what was kept when the text or font is no longer the one it was made from.
    void CheckWrapped();

    Wrapped mWrapped;
};

}  // namespace Sexy
