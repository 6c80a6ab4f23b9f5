#pragma once
// The description of one control of the dialog description file: its id, its type text, its own style
// (which asks the named style first, then holds the element's own entries) and its child controls in
// document order. Descriptions are built once while the dialog manager loads and only read afterwards.
// Descriptions of controls and of dialogs share one block pool.

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "core/Pooled.h"
#include "platform/yasper.h"
#include "ui/XmlStyle.h"

namespace Sexy {

class XmlDialogManager;

class XmlControl : public Pooled<XmlControl, 1024> {
public:
    using Children = std::vector<yasper::ptr<XmlControl>>;

    // Controls nested deeper than this (column panels inside column panels) are dropped, so that a
    // crafted file cannot exhaust the stack.
    static constexpr int32_t kMaxNesting = 16;

    explicit XmlControl(XmlDialogManager* owner);
    virtual ~XmlControl();
    XmlControl(const XmlControl&) = delete;
    XmlControl& operator=(const XmlControl&) = delete;

    // Reads an element of this object's element name ("control" or "dialog"). False, with nothing kept,
    // when the name differs, when there is no `id`, or when `style` names no style of the manager (that
    // is logged). Child elements of the first `controls` child become children when they have an `id`
    // and parse themselves.
    bool Parse(const pugi::xml_node& element);

    std::string GetId() const { return mId; }
    std::string GetType() const { return mType; }
    yasper::ptr<XmlStyle> GetStyle() const { return mStyle; }
    const Children& GetChildren() const { return mChildren; }

protected:
    XmlControl(XmlDialogManager* owner, const char* elementName, const char* type);

private:
    bool ParseAt(const pugi::xml_node& element, int32_t depth);

    const char* mElementName;
    XmlDialogManager* mOwner;
    yasper::ptr<XmlStyle> mStyle;
    Children mChildren;
    std::string mId;
    std::string mType;
};

}  // namespace Sexy
