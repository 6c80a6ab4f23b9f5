/*
 * Looks the style up by name in the dialog manager and otherwise hands back a new empty one, never
 * null.
 */
#include "game/hud/HudStyles.h"

#include "ui/XmlDialogManager.h"

namespace Sexy {

yasper::ptr<XmlStyle> GetHudStyle(const std::string& name)
{
    if (XmlDialogManager* manager = GetXmlDialogManager()) {
        yasper::ptr<XmlStyle> style = manager->GetStyle(name);
        if (style.IsValid()) return style;
    }
    return yasper::ptr<XmlStyle>(new XmlStyle(nullptr));
}

}  // namespace Sexy
