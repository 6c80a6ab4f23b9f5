#pragma once
// The framework's check box dressed from the dialog description file: its two state images (or one
// image whose first half of rows shows the checked state), its colour and placement. Changes reach the
// dialog through its checkbox listener.
#include <string>

#include "framework/widgets/Checkbox.h"
#include "ui/NControl.h"

namespace Sexy {

class NCheckbox : public Checkbox, public NControl {
public:
    NCheckbox(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NCheckbox(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NCheckbox() override;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
};

}  // namespace Sexy
