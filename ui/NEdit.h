#pragma once
// The framework's edit field dressed from the dialog description file: its font and text, selection
// and highlighted-text colours, and its placement. It draws no background and no outline (the dialog's
// picture shows the field) and takes at most 10 characters unless program code raises the limit. Return
// and the listener's questions reach the dialog through its edit listener; Escape and the up and down
// arrows, which the field does not use, reach the dialog as keys of its own.
#include <string>

#include "framework/widgets/EditWidget.h"
#include "ui/NControl.h"

namespace Sexy {

class NEdit : public EditWidget, public NControl {
public:
    NEdit(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NEdit(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NEdit() override;

    // Escape and the up and down arrows go on to the dialog.
    void KeyDown(int32_t key) override;

    // Only sizes the field ("image" in its rectangle); never drawn.
    SexyImage* sizeImage = nullptr;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
};

}  // namespace Sexy
