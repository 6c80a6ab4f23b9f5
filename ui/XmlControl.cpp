#include "ui/XmlControl.h"

#include <cstring>

#include "engine/EngineLog.h"
#include "ui/XmlDialogManager.h"

namespace Sexy {

namespace {

const char kControlElement[] = "control";

}  // namespace

XmlControl::XmlControl(XmlDialogManager* owner) : XmlControl(owner, kControlElement, "") {}

XmlControl::XmlControl(XmlDialogManager* owner, const char* elementName, const char* type)
    : XmlStyle(owner), mElementName(elementName), mType(type)
{}

XmlControl::~XmlControl() = default;

bool XmlControl::Parse(const pugi::xml_node& element)
{
    return ParseAt(element, 0);
}

bool XmlControl::ParseAt(const pugi::xml_node& element, int32_t depth)
{
    if (CompareXmlNames(element.name(), mElementName) != 0) return false;
    // The element's entries are read in one walk; id, type and style are among its own attributes.
    XmlStyle::ElementParts parts;
    AddElementEntries(element, &parts);
    if (!parts.id) return false;
    mId = parts.id;
    if (parts.type && mElementName == kControlElement) mType = parts.type;
    XmlDialogManager* owner = GetOwner();
    if (parts.style) {
        // A style that the file does not define is a fault of this one element: building it without the
        // style would show something the file did not describe, so the element is left out.
        const yasper::ptr<XmlStyle>* named = owner ? owner->FindStyle(parts.style) : nullptr;
        if (!named || !*named) {
            EngineLog("Control style '%s' was not found", parts.style);
            return false;
        }
        SetNamedStyle(named->get());
    }
    // Geometry beyond the bounds is a fault of this one element too.
    if (!IsGeometryWithinBounds(mElementName == kControlElement ? "Control" : "Dialog", mId)) return false;

    const pugi::xml_node controls = parts.controls;
    if (!controls) return true;
    if (depth >= kMaxNesting) {
        EngineLog("Controls of '%s' nested deeper than %d levels are left out", mId, int(kMaxNesting));
        return true;
    }
    for (pugi::xml_node child = controls.first_child(); child; child = child.next_sibling()) {
        // Only `control` elements can parse; one without an id is dropped as well.
        if (CompareXmlNames(child.name(), kControlElement) != 0) continue;
        yasper::ptr<XmlControl> control(new XmlControl(owner));
        if (control->ParseAt(child, depth + 1)) mChildren.push_back(std::move(control));
    }
    // The list holds its children for good from here on; its slots no longer move.
    for (const yasper::ptr<XmlControl>& child : mChildren) child->SetHolder(&child);
    return true;
}

}  // namespace Sexy
