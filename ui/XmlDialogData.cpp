/*
 * Sets up XmlControl for dialog elements, whose own type attribute is ignored.
 */
#include "ui/XmlDialogData.h"

namespace Sexy {

XmlDialogData::XmlDialogData(XmlDialogManager* owner) : XmlControl(owner, "dialog", "dialog") {}

XmlDialogData::~XmlDialogData() = default;

}  // namespace Sexy
