#include "ui/XmlStyle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/HeldInt32.h"
#include "engine/EngineLog.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyImage.h"
#include "script/services/FrameworkConstants.h"
#include "script/services/XmlResource.h"
#include "ui/XmlDialogManager.h"
#include "ui/XmlValues.h"

namespace Sexy {

namespace {

bool IsWord(const char* name, const char* word)
{
    return CompareXmlNames(name, word) == 0;
}

// Entries by name, in plain byte order.
bool NameBefore(const XmlEntry& entry, const char* name)
{
    return CompareXmlNames(entry.name, name) < 0;
}

// Lists up to this length stay in document order and are searched from the front, so the first entry
// of a name is found first; longer ones are sorted by name and keep the first entry of each name.
constexpr std::ptrdiff_t kShortList = 8;
// Long lists up to this length are sorted by insertion.
constexpr std::ptrdiff_t kInsertionSortList = 64;

// Sorts a long list [begin, end) by name, keeping the order of equal names, and keeps the first entry
// of each name; returns the new end. A short list is left as it is.
XmlEntry* SortLongList(XmlEntry* begin, XmlEntry* end)
{
    if (end - begin <= kShortList) return end;
    const auto before = [](const XmlEntry& a, const XmlEntry& b) { return CompareXmlNames(a.name, b.name) < 0; };
    if (end - begin <= kInsertionSortList) {
        // An element's list is a few dozen entries at most: sorted in place, equal names kept in their
        // order, without the buffer a stable sort allocates.
        for (XmlEntry* next = begin + 1; next != end; ++next) {
            const XmlEntry entry = *next;
            XmlEntry* at = next;
            for (; at != begin && before(entry, at[-1]); --at) *at = at[-1];
            *at = entry;
        }
    } else {
        std::stable_sort(begin, end, before);
    }
    return std::unique(begin, end,
                       [](const XmlEntry& a, const XmlEntry& b) { return CompareXmlNames(a.name, b.name) == 0; });
}

enum class Anchor { kTop, kBottom, kTopRight, kSelfCenter };

Anchor ReadAnchor(const std::string& text)
{
    const XmlStyleWords& words = GetXmlStyleWords();
    if (text == words.bottom) return Anchor::kBottom;
    if (text == words.topRight) return Anchor::kTopRight;
    if (text == words.selfCenter) return Anchor::kSelfCenter;
    return Anchor::kTop;
}

// The offset of "center_parent-8" or "center_parent+12": the number from the first '-' (so negative),
// else the one after the first '+'; 0 for any other text.
int64_t CenterParentOffset(const std::string& text)
{
    const XmlStyleWords& words = GetXmlStyleWords();
    if (text.size() <= words.centerParent.size() || text.compare(0, words.centerParent.size(), words.centerParent))
        return 0;
    const size_t minus = text.find(words.minus);
    if (minus != std::string::npos) return ParseXmlCelNumber(text.c_str() + minus);
    const size_t plus = text.find(words.plus);
    if (plus != std::string::npos) return ParseXmlCelNumber(text.c_str() + plus + 1);
    return 0;
}

// A value that holds "center_parent" anywhere and goes on past it is compared by its first 13
// characters only: the offset form becomes the keyword, anything else matches no keyword.
std::string KeywordOf(const std::string& text)
{
    const std::string& centerParent = GetXmlStyleWords().centerParent;
    if (text.size() > centerParent.size() && text.find(centerParent) != std::string::npos)
        return text.substr(0, centerParent.size());
    return text;
}

// One size: "image", "screen", "parent" or an integer; 0 when absent.
int64_t ReadSize(const std::string& text, bool hasImage, int64_t celSize, int64_t screenSize, const bool hasParent,
                 int64_t parentSize)
{
    const XmlStyleWords& words = GetXmlStyleWords();
    if (text.empty()) return 0;
    if (text == words.image && hasImage) return celSize;
    if (text == words.screen) return screenSize;
    if (text == words.parent && hasParent) return parentSize;
    return ParseXmlInteger(text.c_str());
}

// One position: "center_screen", "center_parent" with its offset, "parent", "screen" or an integer.
int64_t ReadPosition(const std::string& text, int64_t size, int64_t screenSize, bool hasParent, int64_t parentSize)
{
    const XmlStyleWords& words = GetXmlStyleWords();
    if (text.empty()) return 0;
    const std::string keyword = KeywordOf(text);
    if (keyword == words.centerScreen) return (screenSize - size) / 2;
    if (keyword == words.centerParent && hasParent) return (parentSize - size) / 2 + CenterParentOffset(text);
    if (keyword == words.parent && hasParent) return parentSize;
    if (keyword == words.screen) return screenSize;
    return ParseXmlInteger(text.c_str());
}

// The attributes that place something inside a control, in pixels: the list's margins and row gap,
// the column panel's gap, the labels' shifts and the progress bar's highlight.
constexpr const char* kGeometryAttributes[] = {"default_margin", "margin_x",       "margin_y", "gap",
                                               "hor_text_shift", "ver_text_shift", "hl_dx",    "hl_dy"};

// The first letters of those names, which an attribute must start with to be one of them.
constexpr bool IsGeometryInitial(char c)
{
    return c == 'd' || c == 'm' || c == 'g' || c == 'h' || c == 'v';
}

constexpr bool EveryGeometryInitialListed()
{
    for (const char* name : kGeometryAttributes) {
        if (!IsGeometryInitial(name[0])) return false;
    }
    return true;
}
static_assert(EveryGeometryInitialListed(), "IsGeometryInitial names the first letter of every geometry attribute");

// The number a position or size text gives to GetRect besides the screen, parent and image sizes: the
// offset of "center_parent+N", else the integer reading (0 for the other keywords).
int64_t GeometryNumber(const std::string& text, bool position)
{
    if (position && KeywordOf(text) == GetXmlStyleWords().centerParent) return CenterParentOffset(text);
    return ParseXmlInteger(text.c_str());
}

bool WithinGeometryLimit(int64_t value)
{
    return value >= -XmlStyle::kGeometryLimit && value <= XmlStyle::kGeometryLimit;
}

// A text that is an integer of at most five decimal digits (an optional '-', no leading zero), which every
// reading of it takes for a number within the bounds: most of the file's numbers, known without parsing.
bool IsShortDecimal(const char* text)
{
    if (*text == '-') ++text;
    if (text[0] < '1' || text[0] > '9') return text[0] == '0' && text[1] == '\0';
    int digits = 1;
    for (const char* p = text + 1; *p; ++p, ++digits) {
        if (*p < '0' || *p > '9' || digits == 5) return false;
    }
    static_assert(XmlStyle::kGeometryLimit > 99999, "five digits lie within the bounds");
    return true;
}

// Whether an entry of the `rect` element (rect true) or of the element's own attributes is one that
// IsGeometryWithinBounds checks and lies beyond the bounds.
bool GeometryEntryOutside(const XmlEntry& entry, bool rect, const XmlStyleWords& words)
{
    if (rect) {
        if (entry.name[0] == '\0' || entry.name[1] != '\0') return false;  // x, y, w and h are one letter
        const bool position = IsWord(entry.name, words.x.c_str()) || IsWord(entry.name, words.y.c_str());
        if (!position && !IsWord(entry.name, words.w.c_str()) && !IsWord(entry.name, words.h.c_str())) return false;
        return !IsShortDecimal(entry.value) && !WithinGeometryLimit(GeometryNumber(entry.value, position));
    }
    // Most attributes are none of them: their first letter tells.
    if (!IsGeometryInitial(entry.name[0])) return false;
    for (const char* attribute : kGeometryAttributes) {
        if (IsWord(entry.name, attribute))
            return !IsShortDecimal(entry.value) && !WithinGeometryLimit(ParseXmlInteger(entry.value));
    }
    return false;
}

}  // namespace

XmlStyle::XmlStyle(XmlDialogManager* owner) : mOwner(owner) {}

XmlStyle::~XmlStyle() = default;

bool XmlStyle::Parse(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), "style") != 0) return false;
    const pugi::xml_attribute name = element.attribute("name");
    if (!name) return false;
    mName = name.value();
    AddElementEntries(element);
    return true;
}

void XmlStyle::AddElementEntries(const pugi::xml_node& element)
{
    AddElementEntries(element, nullptr);
}

void XmlStyle::AddElementEntries(const pugi::xml_node& element, ElementParts* parts)
{
    // One walk over the children finds the first of each kind.
    pugi::xml_node images, font, rect, controls;
    bool haveImages = false, haveFont = false, haveRect = false, haveControls = false;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (!haveImages && IsWord(name, "images")) {
            images = child;
            haveImages = true;
        } else if (!haveFont && IsWord(name, "font")) {
            font = child;
            haveFont = true;
        } else if (!haveRect && IsWord(name, "rect")) {
            rect = child;
            haveRect = true;
        } else if (!haveControls && IsWord(name, "controls")) {
            controls = child;
            haveControls = true;
        }
    }

    // The new entries in list order, gathered before the room for them is taken: on the stack, or
    // on the heap for an element with more attributes than that holds.
    constexpr std::size_t kLocal = 32;
    XmlEntry local[kLocal];
    std::vector<XmlEntry> spill;
    XmlEntry* gathered = local;
    std::size_t size = 0, capacity = kLocal;
    uint32_t added[kLists] = {};
    const auto gather = [&](const pugi::xml_node& node, EntriesOf list) {
        // A parsed attribute always has a name; the empty handle after the last one reads as "".
        for (pugi::xml_attribute attribute = node.first_attribute();; attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (name[0] == '\0') break;
            if (list == kAttributes && name[0] == 'n' && IsWord(name, "name")) continue;
            if (size == capacity) {
                spill.resize(capacity * 2);
                if (gathered == local) std::copy(local, local + size, spill.data());
                gathered = spill.data();
                capacity = spill.size();
            }
            gathered[size].name = name;
            gathered[size].value = attribute.value();
            ++size;
            ++added[list];
        }
    };
    if (haveImages) gather(images, kImages);
    gather(element, kAttributes);
    if (haveFont) gather(font, kFont);
    if (haveRect) gather(rect, kRect);

    if (parts) {
        // The first of each name counts, as for the entries.
        parts->controls = controls;
        const XmlEntry* own = gathered + added[kImages];
        for (const XmlEntry* entry = own; entry != own + added[kAttributes]; ++entry) {
            const char** into = IsWord(entry->name, "id")      ? &parts->id
                                : IsWord(entry->name, "type")  ? &parts->type
                                : IsWord(entry->name, "style") ? &parts->style
                                                               : nullptr;
            if (into && !*into) *into = entry->value;
        }
    }
    if (size == 0) return;

    // The bounds are checked here, where each entry is read once: a style none of whose entries (nor its
    // named style's) lies beyond them passes IsGeometryWithinBounds without a lookup.
    const XmlStyleWords& words = GetXmlStyleWords();
    const XmlEntry* attributes = gathered + added[kImages];
    for (const XmlEntry* entry = attributes; entry != attributes + added[kAttributes] && !mGeometryOutside; ++entry)
        mGeometryOutside = GeometryEntryOutside(*entry, false, words);
    const XmlEntry* rectEntries = attributes + added[kAttributes] + added[kFont];
    for (const XmlEntry* entry = rectEntries; entry != rectEntries + added[kRect] && !mGeometryOutside; ++entry)
        mGeometryOutside = GeometryEntryOutside(*entry, true, words);

    // Each list: the entries held already, then the new ones, so what was held before wins over what
    // comes now. The room lies in the manager's
    // store; a style that no manager holds keeps storage of its own, replaced only once the entries
    // held so far are copied out of it.
    const std::size_t count = mEnds[kLists - 1] + size;
    std::unique_ptr<XmlEntry[]> own;
    if (!mOwner) own.reset(new XmlEntry[count]);
    XmlEntry* entries = mOwner ? mOwner->GetEntryStore().Take(count) : own.get();
    XmlEntry* out = entries;
    const XmlEntry* next = gathered;
    uint32_t ends[kLists] = {};
    for (int list = 0; list < kLists; ++list) {
        const Range old = EntriesIn(EntriesOf(list));
        XmlEntry* begin = out;
        out = std::copy(old.first, old.second, out);
        out = std::copy(next, next + added[list], out);
        next += added[list];
        out = SortLongList(begin, out);
        ends[list] = uint32_t(out - entries);
    }
    mEntries = entries;
    std::copy(ends, ends + kLists, mEnds);
    if (own) mOwnEntries = std::move(own);
}

XmlStyle::Range XmlStyle::EntriesIn(EntriesOf list) const
{
    return Range(mEntries + (list == 0 ? 0 : mEnds[list - 1]), mEntries + mEnds[list]);
}

void XmlStyle::SetNamedStyle(const XmlStyle* source)
{
    if (!source || source == this) return;
    mNamed = source;
}

const XmlEntry* XmlStyle::FindOwn(EntriesOf list, const char* name) const
{
    const Range range = EntriesIn(list);
    if (range.second - range.first <= kShortList) {
        for (const XmlEntry* entry = range.first; entry != range.second; ++entry)
            if (CompareXmlNames(entry->name, name) == 0) return entry;
        return nullptr;
    }
    const XmlEntry* at = std::lower_bound(range.first, range.second, name, NameBefore);
    return at != range.second && CompareXmlNames(at->name, name) == 0 ? at : nullptr;
}

const XmlEntry* XmlStyle::Find(EntriesOf list, const char* name) const
{
    if (mNamed) {
        if (const XmlEntry* found = mNamed->Find(list, name)) return found;
    }
    return FindOwn(list, name);
}

std::string XmlStyle::FindText(EntriesOf list, const char* name) const
{
    const XmlEntry* found = Find(list, name);
    return found ? found->value : "";
}

yasper::ptr<XmlAttribute> XmlStyle::FindAttribute(EntriesOf list, const char* name) const
{
    const XmlEntry* found = Find(list, name);
    return found ? yasper::ptr<XmlAttribute>(new XmlAttribute(found->value)) : yasper::ptr<XmlAttribute>();
}

XmlStyle::AttributeMap XmlStyle::Gather(EntriesOf list) const
{
    AttributeMap map = mNamed ? mNamed->Gather(list) : AttributeMap();
    const Range range = EntriesIn(list);
    for (const XmlEntry* entry = range.first; entry != range.second; ++entry)
        map.emplace(entry->name, yasper::ptr<XmlAttribute>(new XmlAttribute(entry->value)));
    return map;
}

yasper::ptr<XmlAttribute> XmlStyle::GetAttribute(const char* name) const
{
    return FindAttribute(kAttributes, name);
}

std::string XmlStyle::GetAttributeString(const char* name) const
{
    return FindText(kAttributes, name);
}

int32_t XmlStyle::GetAttributeInt(const char* name, int32_t fallback) const
{
    const XmlEntry* found = Find(kAttributes, name);
    return found ? XmlAttribute(found->value).GetInt() : fallback;
}

bool XmlStyle::GetAttributeBool(const char* name, bool fallback) const
{
    const XmlEntry* found = Find(kAttributes, name);
    return found ? XmlAttribute(found->value).GetBool() : fallback;
}

yasper::ptr<XmlAttribute> XmlStyle::GetFontAttribute(const char* name) const
{
    return FindAttribute(kFont, name);
}

std::string XmlStyle::GetFontAttributeString(const char* name) const
{
    return FindText(kFont, name);
}

yasper::ptr<XmlAttribute> XmlStyle::GetRectAttribute(const char* name) const
{
    return FindAttribute(kRect, name);
}

std::string XmlStyle::GetRectAttributeString(const char* name) const
{
    return FindText(kRect, name);
}

std::string XmlStyle::GetImage(const char* role) const
{
    return FindText(kImages, role);
}

XmlStyle::ImageMap XmlStyle::GetImages() const
{
    ImageMap map = mNamed ? mNamed->GetImages() : ImageMap();
    const Range range = EntriesIn(kImages);
    for (const XmlEntry* role = range.first; role != range.second; ++role) map.emplace(role->name, role->value);
    return map;
}

XmlStyle::AttributeMap XmlStyle::GetAttributes() const
{
    return Gather(kAttributes);
}

XmlStyle::AttributeMap XmlStyle::GetFontAttributes() const
{
    return Gather(kFont);
}

XmlStyle::AttributeMap XmlStyle::GetRectAttributes() const
{
    return Gather(kRect);
}

TRect<int32_t> XmlStyle::GetRect(const TRect<int32_t>* parent, SexyImage* image) const
{
    const XmlStyleWords& words = GetXmlStyleWords();
    const std::string x = GetRectAttributeString(words.x);
    const std::string y = GetRectAttributeString(words.y);
    const std::string w = GetRectAttributeString(words.w);
    const std::string h = GetRectAttributeString(words.h);
    const Anchor anchor = ReadAnchor(GetRectAttributeString(words.anchor));

    IWidgetsHost* app = mOwner ? mOwner->GetApp() : GetWidgetsHost();
    const int64_t screenWidth = app->GetAppWidth(), screenHeight = app->GetAppHeight();
    const bool hasParent = parent != nullptr;
    const int64_t parentWidth = hasParent ? parent->width : 0, parentHeight = hasParent ? parent->height : 0;
    const int64_t celWidth = image ? image->GetCelWidth() : 0, celHeight = image ? image->GetCelHeight() : 0;

    const int64_t width = ReadSize(w, image != nullptr, celWidth, screenWidth, hasParent, parentWidth);
    const int64_t height = ReadSize(h, image != nullptr, celHeight, screenHeight, hasParent, parentHeight);
    int64_t left = ReadPosition(x, width, screenWidth, hasParent, parentWidth);
    int64_t top = ReadPosition(y, height, screenHeight, hasParent, parentHeight);
    switch (anchor) {
    case Anchor::kBottom: top -= height; break;
    case Anchor::kTopRight: left -= width; break;
    case Anchor::kSelfCenter:
        left -= width >> 1;
        top -= height >> 1;
        break;
    case Anchor::kTop: break;
    }
    return TRect<int32_t>(HoldInt32(left), HoldInt32(top), HoldInt32(width), HoldInt32(height));
}

bool XmlStyle::HoldsGeometryOutside() const
{
    return mGeometryOutside || (mNamed && mNamed->HoldsGeometryOutside());
}

bool XmlStyle::IsGeometryWithinBounds(const char* kind, const char* name) const
{
    // Only a style that holds an entry beyond the bounds can answer one: which entry the lookups answer
    // (the named style's, the first of a name) is then worked out as they do it.
    if (!HoldsGeometryOutside()) return true;
    const auto refuse = [&](const char* list, const char* entry, const std::string& text) {
        EngineLog("%s '%s' is left out: %s%s \"%s\" is outside %d..%d", kind, name, list, entry, text.c_str(),
                  -kGeometryLimit, kGeometryLimit);
        return false;
    };
    const XmlStyleWords& words = GetXmlStyleWords();
    const struct {
        const std::string& entry;
        bool position;
    } rect[] = {{words.x, true}, {words.y, true}, {words.w, false}, {words.h, false}};
    for (const auto& part : rect) {
        const std::string text = GetRectAttributeString(part.entry);
        if (!WithinGeometryLimit(GeometryNumber(text, part.position))) return refuse("rect ", part.entry.c_str(), text);
    }
    for (const char* attribute : kGeometryAttributes) {
        const XmlEntry* found = Find(kAttributes, attribute);
        if (found && !WithinGeometryLimit(ParseXmlInteger(found->value))) return refuse("", attribute, found->value);
    }
    return true;
}

}  // namespace Sexy
