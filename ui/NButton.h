#pragma once
// The framework's push button dressed from the dialog description file: images (separate per state or
// one image whose rows are the states), the label from the language strings, font, colours, sounds and
// placement. Clicks reach the dialog through its button listener.
#include <string>

#include "framework/widgets/ButtonWidget.h"
#include "ui/NControl.h"

namespace Sexy {

class ButtonListener;

class NButton : public ButtonWidget, public NControl {
public:
    NButton(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NButton(const std::string& id, const yasper::ptr<XmlStyle>& style, ButtonListener* listener);
    ~NButton() override;

    // The label becomes the language string of textId again.
    void LanguageReloaded() override;

    std::string textId;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
};

}  // namespace Sexy
