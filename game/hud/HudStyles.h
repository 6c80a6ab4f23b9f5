#pragma once
// Named looks for the controls the interface panels build in code. The panels are made on the level-
// loading thread, which only reads the dialog manager's styles; a style the description file lacks (or a
// run without the file) gives an empty style, so the control keeps its built-in looks.

#include "platform/yasper.h"
#include "ui/XmlStyle.h"

#include <string>

namespace Sexy {

yasper::ptr<XmlStyle> GetHudStyle(const std::string& name);

}  // namespace Sexy
