#include "ui/XmlControl.h"

#include <cstring>

#include "engine/EngineLog.h"
#include "ui/XmlDialogManager.h"

namespace Sexy {

XmlControl::XmlControl(XmlDialogManager* owner) : XmlControl(owner, "control", "") {}

XmlControl::XmlControl(XmlDialogManager* owner, const char* elementName, const char* type)
    : mElementName(elementName), mOwner(owner), mStyle(new XmlStyle(owner)), mType(type)
{}

XmlControl::~XmlControl() = default;

bool XmlControl::Parse(const pugi::xml_node& element)
{
    return ParseAt(element, 0);
}

bool XmlControl::ParseAt(const pugi::xml_node& element, int32_t depth)
{
    if (std::strcmp(element.name(), mElementName) != 0) return false;
    const pugi::xml_attribute id = element.attribute("id");
    if (!id) return false;
    mId = id.value();
    const bool isControl = std::strcmp(mElementName, "control") == 0;
    if (isControl) {
        if (const pugi::xml_attribute type = element.attribute("type")) mType = type.value();
    }
    if (const pugi::xml_attribute style = element.attribute("style")) {
        // A style that the file does not define is a fault of this one element: building it without the
        // style would show something the file did not describe, so the element is left out.
        yasper::ptr<XmlStyle> named = mOwner ? mOwner->GetStyle(style.value()) : yasper::ptr<XmlStyle>();
        if (!named) {
            EngineLog("Control style '%s' was not found", style.value());
            return false;
        }
        mStyle->SetNamedStyle(named);
    }
    mStyle->AddElementEntries(element);

    const pugi::xml_node controls = element.child("controls");
    if (!controls) return true;
    if (depth >= kMaxNesting) {
        EngineLog("Controls of '%s' nested deeper than %d levels are left out", mId.c_str(), int(kMaxNesting));
        return true;
    }
    for (const pugi::xml_node& child : controls.children()) {
        if (child.type() != pugi::node_element || !child.attribute("id")) continue;
        yasper::ptr<XmlControl> control(new XmlControl(mOwner));
        if (control->ParseAt(child, depth + 1)) mChildren.push_back(control);
    }
    return true;
}

}  // namespace Sexy
