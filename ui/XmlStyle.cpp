#include "ui/XmlStyle.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyImage.h"
#include "script/services/FrameworkConstants.h"
#include "script/services/XmlResource.h"
#include "ui/XmlDialogManager.h"
#include "ui/XmlValues.h"

namespace Sexy {

namespace {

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

int32_t Hold(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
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
    const pugi::xml_node images = element.child("images");
    const pugi::xml_node font = element.child("font");
    const pugi::xml_node rect = element.child("rect");
    size_t count = 0;
    for (const pugi::xml_node& node : {images, font, rect, element})
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
            ++count;
    mEntries.reserve(mEntries.size() + count);
    if (images) AddAttributes(images, kImages, false);
    if (font) AddAttributes(font, kFont, false);
    if (rect) AddAttributes(rect, kRect, false);
    AddAttributes(element, kAttributes, true);
}

XmlStyle::Range XmlStyle::EntriesIn(EntriesOf list) const
{
    const auto begin = mEntries.begin() + (list == 0 ? 0 : std::ptrdiff_t(mEnds[list - 1]));
    return Range(begin, mEntries.begin() + std::ptrdiff_t(mEnds[list]));
}

void XmlStyle::AddAttributes(const pugi::xml_node& element, EntriesOf list, bool skipName)
{
    // Each attribute goes to its place by name unless the name is held already: the first one stays.
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (skipName && std::strcmp(name, "name") == 0) continue;
        const Range range = EntriesIn(list);
        const auto at =
            std::lower_bound(range.first, range.second, name, [](const pugi::xml_attribute& a, const char* key) {
                return std::strcmp(a.name(), key) < 0;
            });
        if (at != range.second && std::strcmp(at->name(), name) == 0) continue;
        mEntries.insert(at, attribute);
        for (int following = list; following < kLists; ++following) mEnds[following]++;
    }
}

void XmlStyle::SetNamedStyle(const yasper::ptr<XmlStyle>& source)
{
    const XmlStyle* from = source.get();
    if (!from || from == this) return;
    mNamed = source;
    mName = from->mName;
}

pugi::xml_attribute XmlStyle::Find(EntriesOf list, const std::string& name) const
{
    if (mNamed) {
        if (const pugi::xml_attribute found = mNamed->Find(list, name)) return found;
    }
    const Range range = EntriesIn(list);
    const auto at =
        std::lower_bound(range.first, range.second, name, [](const pugi::xml_attribute& a, const std::string& key) {
            return std::strcmp(a.name(), key.c_str()) < 0;
        });
    if (at == range.second || name != at->name()) return pugi::xml_attribute();
    return *at;
}

std::string XmlStyle::FindText(EntriesOf list, const std::string& name) const
{
    return Find(list, name).value();
}

yasper::ptr<XmlAttribute> XmlStyle::FindAttribute(EntriesOf list, const std::string& name) const
{
    const pugi::xml_attribute found = Find(list, name);
    return found ? yasper::ptr<XmlAttribute>(new XmlAttribute(found)) : yasper::ptr<XmlAttribute>();
}

XmlStyle::AttributeMap XmlStyle::Gather(EntriesOf list) const
{
    AttributeMap map = mNamed ? mNamed->Gather(list) : AttributeMap();
    const Range range = EntriesIn(list);
    for (auto attribute = range.first; attribute != range.second; ++attribute)
        map.emplace(attribute->name(), yasper::ptr<XmlAttribute>(new XmlAttribute(*attribute)));
    return map;
}

yasper::ptr<XmlAttribute> XmlStyle::GetAttribute(const std::string& name) const
{
    return FindAttribute(kAttributes, name);
}

std::string XmlStyle::GetAttributeString(const std::string& name) const
{
    return FindText(kAttributes, name);
}

int32_t XmlStyle::GetAttributeInt(const std::string& name, int32_t fallback) const
{
    const pugi::xml_attribute attribute = Find(kAttributes, name);
    return attribute ? XmlAttribute(attribute).GetInt() : fallback;
}

bool XmlStyle::GetAttributeBool(const std::string& name, bool fallback) const
{
    const pugi::xml_attribute attribute = Find(kAttributes, name);
    return attribute ? XmlAttribute(attribute).GetBool() : fallback;
}

yasper::ptr<XmlAttribute> XmlStyle::GetFontAttribute(const std::string& name) const
{
    return FindAttribute(kFont, name);
}

std::string XmlStyle::GetFontAttributeString(const std::string& name) const
{
    return FindText(kFont, name);
}

yasper::ptr<XmlAttribute> XmlStyle::GetRectAttribute(const std::string& name) const
{
    return FindAttribute(kRect, name);
}

std::string XmlStyle::GetRectAttributeString(const std::string& name) const
{
    return FindText(kRect, name);
}

std::string XmlStyle::GetImage(const std::string& role) const
{
    return FindText(kImages, role);
}

XmlStyle::ImageMap XmlStyle::GetImages() const
{
    ImageMap map = mNamed ? mNamed->GetImages() : ImageMap();
    const Range range = EntriesIn(kImages);
    for (auto role = range.first; role != range.second; ++role) map.emplace(role->name(), role->value());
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
    return TRect<int32_t>(Hold(left), Hold(top), Hold(width), Hold(height));
}

}  // namespace Sexy
