#pragma once
// A bundle of looks from the dialog description file: image roles, font entries, rectangle entries and
// plain attributes, under a name. Named styles come from the file's style list; every dialog and control
// description is also one (XmlControl), which falls back to its named style and holds the element's own
// entries.
// A lookup asks the named style first, so a value of the named style wins over the element's own, and
// the first of two equal names in one element counts. A description never copies its named style, so
// the memory of a file grows with the file alone, however many controls name one large style.
//
// The entries are views (name, value) into the document the dialog manager keeps, in small lists
// (sorted by name when long) that lie in the manager's entry store; a lookup that finds an attribute
// hands out a fresh XmlAttribute for it. Styles are built once, while the manager loads, and only read
// afterwards: no lookup changes a style, so two threads may read the same style.

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Pooled.h"
#include "core/TRect.h"
#include "platform/yasper.h"
#include "ui/XmlAttribute.h"
#include "ui/XmlEntryStore.h"

namespace Sexy {

class SexyImage;
class XmlDialogManager;

class XmlStyle : public Pooled<XmlStyle, 1024> {
public:
    using ImageMap = std::map<std::string, std::string, std::less<>>;
    using AttributeMap = std::map<std::string, yasper::ptr<XmlAttribute>, std::less<>>;

    // The owner gives the screen size to GetRect; without one the installed widgets host does.
    explicit XmlStyle(XmlDialogManager* owner);
    virtual ~XmlStyle();
    XmlStyle(const XmlStyle&) = delete;
    XmlStyle& operator=(const XmlStyle&) = delete;

    // Reads a `style` element: false (and nothing stored under a name) when the element is not named
    // "style" or has no `name`.
    bool Parse(const pugi::xml_node& element);

    // What a description reads of its element besides the entries: its first `controls` child and
    // the texts of its own first `id`, `type` and `style` attributes (null when absent).
    struct ElementParts {
        pugi::xml_node controls;
        const char* id = nullptr;
        const char* type = nullptr;
        const char* style = nullptr;
    };

    // Adds the entries of an element: its first `images`, `font` and `rect` children and its own
    // attributes except `name`, each only under a name not held yet. The second form also fills the
    // parts of the element from the same walks.
    void AddElementEntries(const pugi::xml_node& element);
    void AddElementEntries(const pugi::xml_node& element, ElementParts* parts);

    // Makes the source the named style that lookups ask before this style's own entries, and takes its
    // name. A null source (or the style itself) changes nothing. The source must outlive this style:
    // the dialog manager keeps its named styles until after its descriptions are gone.
    void SetNamedStyle(const XmlStyle* source);

    // Lookups: an empty pointer or "" for a missing name; none of them adds an entry. Each takes the
    // name as a C string too, so a call with a literal builds no std::string for it.
    yasper::ptr<XmlAttribute> GetAttribute(const char* name) const;
    yasper::ptr<XmlAttribute> GetAttribute(const std::string& name) const { return GetAttribute(name.c_str()); }
    std::string GetAttributeString(const char* name) const;
    std::string GetAttributeString(const std::string& name) const { return GetAttributeString(name.c_str()); }
    // The integer or flag of an attribute; the fallback when the attribute is missing.
    int32_t GetAttributeInt(const char* name, int32_t fallback) const;
    int32_t GetAttributeInt(const std::string& name, int32_t fallback) const
    {
        return GetAttributeInt(name.c_str(), fallback);
    }
    bool GetAttributeBool(const char* name, bool fallback) const;
    bool GetAttributeBool(const std::string& name, bool fallback) const
    {
        return GetAttributeBool(name.c_str(), fallback);
    }
    yasper::ptr<XmlAttribute> GetFontAttribute(const char* name) const;
    yasper::ptr<XmlAttribute> GetFontAttribute(const std::string& name) const { return GetFontAttribute(name.c_str()); }
    std::string GetFontAttributeString(const char* name) const;
    std::string GetFontAttributeString(const std::string& name) const { return GetFontAttributeString(name.c_str()); }
    yasper::ptr<XmlAttribute> GetRectAttribute(const char* name) const;
    yasper::ptr<XmlAttribute> GetRectAttribute(const std::string& name) const { return GetRectAttribute(name.c_str()); }
    std::string GetRectAttributeString(const char* name) const;
    std::string GetRectAttributeString(const std::string& name) const { return GetRectAttributeString(name.c_str()); }
    // The image identifier of a role; "" when the role is missing.
    std::string GetImage(const char* role) const;
    std::string GetImage(const std::string& role) const { return GetImage(role.c_str()); }

    // Every entry the lookups can find (the named style's and the own ones), gathered for a caller
    // that walks them.
    ImageMap GetImages() const;
    AttributeMap GetAttributes() const;
    AttributeMap GetFontAttributes() const;
    AttributeMap GetRectAttributes() const;
    // The style's name; a style with a named style answers that one's name.
    const std::string& GetName() const { return mNamed ? mNamed->GetName() : mName; }

    // The rectangle of the `rect` entries against an optional parent rectangle (only its size counts),
    // an optional image (its cel size serves "image") and the application's screen. A control of a
    // dialog gets a rectangle relative to the dialog; a dialog one in screen coordinates. The sums are
    // worked in 64 bits and held at the 32-bit limits, so no number from the file overflows.
    TRect<int32_t> GetRect(const TRect<int32_t>* parent, SexyImage* image) const;

    // The bound of every number the dialog file gives for a place, a size, a margin, a gap or an offset:
    // far beyond any screen, and small enough that the sums and doubles the controls work out of a few of
    // them stay inside 32 bits.
    static constexpr int32_t kGeometryLimit = 100000;
    // True when the numbers of the `rect` entries (the offset of "center_parent+N" included) and of the
    // margin, gap and offset attributes this style answers lie within -kGeometryLimit..kGeometryLimit.
    // Else logs which entry is out (kind and name first: "Control 'list1' is left out: ...") and answers
    // false: the dialog manager leaves out the style, dialog or control.
    bool IsGeometryWithinBounds(const char* kind, const char* name) const;

protected:
    XmlDialogManager* GetOwner() const { return mOwner; }

private:
    // The four entry lists, one after another: list i ends at mEnds[i]. A short list is in document
    // order; a long one is sorted by name and holds one entry per name (the first one met).
    enum EntriesOf : uint8_t { kImages, kAttributes, kFont, kRect, kLists };
    using Range = std::pair<const XmlEntry*, const XmlEntry*>;

    Range EntriesIn(EntriesOf list) const;
    // The entry of the name in this style's own list; null when the list does not hold it.
    const XmlEntry* FindOwn(EntriesOf list, const char* name) const;
    // The entry of the name in the named style's list, then in this style's own; null when neither
    // holds it.
    const XmlEntry* Find(EntriesOf list, const char* name) const;
    std::string FindText(EntriesOf list, const char* name) const;
    yasper::ptr<XmlAttribute> FindAttribute(EntriesOf list, const char* name) const;
    AttributeMap Gather(EntriesOf list) const;
    // Whether an entry of this style or of its named style that IsGeometryWithinBounds checks lies beyond
    // the bounds (whether or not a lookup would answer it).
    bool HoldsGeometryOutside() const;

    XmlDialogManager* mOwner;
    const XmlStyle* mNamed = nullptr;
    const XmlEntry* mEntries = nullptr;
    uint32_t mEnds[kLists] = {};
    std::unique_ptr<XmlEntry[]> mOwnEntries;  // the entries of a style that no manager holds
    std::string mName;
    bool mGeometryOutside = false;  // an entry of its own checked by IsGeometryWithinBounds is beyond the bounds
};

}  // namespace Sexy
