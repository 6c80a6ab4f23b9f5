#pragma once
// The description of one dialog of the dialog description file: a control description read from a
// `dialog` element, whose type is "dialog".

#include "ui/XmlControl.h"

namespace Sexy {

class XmlDialogData : public XmlControl {
public:
    explicit XmlDialogData(XmlDialogManager* owner);
    ~XmlDialogData() override;
};

}  // namespace Sexy
