/*
 * Builds the control that matches the type text of a description, passing the description and
 * parent dialog to its constructor. The match is exact and case-sensitive. A null description or
 * an unknown type gives a null pointer, so callers must test the result before using it.
 */
#include "ui/IDialog.h"
#include "ui/NButton.h"
#include "ui/NCheckbox.h"
#include "ui/NColumnPanel.h"
#include "ui/NControl.h"
#include "ui/NEdit.h"
#include "ui/NImage.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/NSlider.h"
#include "ui/NText.h"

namespace Sexy {

NControlPtr CreateNControl(const yasper::ptr<XmlControl>& description, IDialog* parent)
{
    if (!description) return NControlPtr();
    const std::string type = description->GetType();
    NControlPtr control;
    if (type == "button") {
        control = NControlPtr(new NButton(description, parent));
    } else if (type == "checkbox") {
        control = NControlPtr(new NCheckbox(description, parent));
    } else if (type == "text") {
        control = NControlPtr(new NText(description, parent));
    } else if (type == "progressbar" || type == "pbar" || type == "progress") {
        control = NControlPtr(new NProgressBar(description, parent));
        // All three spellings are stored under one name. The early return matters: the shared
        // assignment at the end would put "pbar" or "progress" back.
        control->type = "progressbar";
        return control;
    } else if (type == "image") {
        control = NControlPtr(new NImage(description, parent));
    } else if (type == "vpanel") {
        control = NControlPtr(new NColumnPanel(description, parent));
    } else if (type == "slider") {
        control = NControlPtr(new NSlider(description, parent));
    } else if (type == "edit") {
        control = NControlPtr(new NEdit(description, parent));
    } else if (type == "list") {
        control = NControlPtr(new NList(description, parent));
    } else {
        return NControlPtr();
    }
    // Set after construction, so the constructors cannot rely on this value.
    control->type = type;
    return control;
}

}  // namespace Sexy
