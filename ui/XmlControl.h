#pragma once
// The description of one control of the dialog description file: its id, its type text, its child
// controls in document order, and its style. A description is its own style: it falls back to its named
// style and holds the element's own entries, so one pooled object with one count serves both, and the
// style that GetStyle hands out shares the description's count. Descriptions are built once while the
// dialog manager loads and only read afterwards. Descriptions of controls and of dialogs share one block
// pool.
//
// The id and the type are views into the document the manager keeps, like the style's entries.

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Pooled.h"
#include "platform/yasper.h"
#include "ui/XmlStyle.h"

namespace Sexy {

class XmlDialogManager;

class XmlControl : public XmlStyle, public Pooled<XmlControl, 1024> {
public:
    using Children = std::vector<yasper::ptr<XmlControl>>;

    // The pool of descriptions, not the one of named styles.
    using Pooled<XmlControl, 1024>::GetPool;
    using Pooled<XmlControl, 1024>::operator new;
    using Pooled<XmlControl, 1024>::operator delete;

    // Controls nested deeper than this (column panels inside column panels) are dropped, so that a
    // crafted file cannot exhaust the stack.
    static constexpr int32_t kMaxNesting = 16;

    explicit XmlControl(XmlDialogManager* owner);
    ~XmlControl() override;
    XmlControl(const XmlControl&) = delete;
    XmlControl& operator=(const XmlControl&) = delete;

    // Reads an element of this object's element name ("control" or "dialog"). False, with nothing kept,
    // when the name differs, when there is no `id`, when `style` names no style of the manager, or when
    // its geometry lies beyond XmlStyle::kGeometryLimit (the last two are logged). Child elements of the first `controls` child become children when they have an `id`
    // and parse themselves.
    bool Parse(const pugi::xml_node& element);

    std::string GetId() const { return mId; }
    std::string GetType() const { return mType; }
    // This description as its style, sharing the count of the pointer that holds the description (its
    // parent's child list, or the manager's dialog list): the style keeps the description alive. Empty
    // for a description that nothing of the manager holds.
    yasper::ptr<XmlStyle> GetStyle() const { return mHolder ? mShareStyle(mHolder) : yasper::ptr<XmlStyle>(); }
    const Children& GetChildren() const { return mChildren; }

protected:
    XmlControl(XmlDialogManager* owner, const char* elementName, const char* type);

private:
    friend class XmlDialogManager;

    bool ParseAt(const pugi::xml_node& element, int32_t depth);

    // Records the pointer that holds this description for good; GetStyle copies it.
    template <class Holder>
    void SetHolder(const yasper::ptr<Holder>* holder)
    {
        mHolder = holder;
        mShareStyle = [](const void* held) {
            return yasper::ptr<XmlStyle>(*static_cast<const yasper::ptr<Holder>*>(held));
        };
    }

    const char* mElementName;
    const void* mHolder = nullptr;
    yasper::ptr<XmlStyle> (*mShareStyle)(const void*) = nullptr;
    Children mChildren;
    const char* mId = "";
    const char* mType;
};

}  // namespace Sexy
