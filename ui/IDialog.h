#pragma once
// The layer between the framework dialog and the dialogs built from the dialog description file: it
// answers the listener interfaces of the controls (nothing happens unless a deriving dialog says so)
// and adds the dialog as a widget, for the controls' placement, and the receiver of its commands.
#include <string>

#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/SliderListener.h"

namespace Sexy {

class NControl;

class IDialog : public Dialog,
                public CheckboxListener,
                public SliderListener,
                public EditListener,
                public ListListener {
public:
    IDialog(const std::string& name, bool isModal) : Dialog(name, isModal) {}

    virtual Widget* GetWidget() = 0;
    // A command of the dialog: the sending control (or null), the command and its parameter.
    virtual void OnCommand(NControl* sender, const std::string& command, const std::string& parameter) = 0;
};

}  // namespace Sexy
