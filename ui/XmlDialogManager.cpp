#include "ui/XmlDialogManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/CPool.h"
#include "framework/widgets/IWidgetsHost.h"
#include "script/bridge/IBridgeHost.h"
#include "script/services/XmlResource.h"

namespace Sexy {

namespace {

// Set on the loading thread that builds the manager, read on the main thread afterwards.
std::atomic<XmlDialogManager*> gManager{nullptr};

// Adds the font names of the description and of its controls, depth first, to the list (each once).
void AddDescriptionFonts(const XmlControl& description, std::vector<std::string>& fonts)
{
    std::string font = description.GetFontAttributeString("name");
    if (!font.empty() && std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(std::move(font));
    for (const yasper::ptr<XmlControl>& child : description.GetChildren()) AddDescriptionFonts(*child, fonts);
}

}  // namespace

XmlDialogManager* GetXmlDialogManager()
{
    return gManager.load();
}

XmlDialogManager::XmlDialogManager(IWidgetsHost* app, const std::string& path) : mApp(app)
{
    gManager.store(this);
    std::string error;
    if (!Load(path, error)) {
        char text[512];
        std::snprintf(text, sizeof text, "dialogs.xml parse error: '%s'", error.c_str());
        GetBridgeHost()->ShowFatalError(text);
        std::abort();
    }
}

// The pools whose blocks a manager takes by the thousand, one per description (a description is its own
// style, so the few named styles need no cache): while it loads or goes,
// the thread takes and gives their blocks through caches of its own instead of one lock per block.
class XmlDialogManager::PoolCaches {
public:
    PoolCaches() : mControls(XmlControl::GetPool()), mCounters(GetPtrCounterPool()) {}

private:
    CPool::ThreadCache mControls;
    CPool::ThreadCache mCounters;
};

XmlDialogManager::~XmlDialogManager()
{
    XmlDialogManager* self = this;
    gManager.compare_exchange_strong(self, nullptr);
    PoolCaches caches;
    mDialogs.clear();
    mStyleIndex.clear();
    mStyles.clear();
    mDocument.reset();
}

bool XmlDialogManager::Load(const std::string& path, std::string& error)
{
    if (!LoadXmlResource(path.c_str(), mDocument, pugi::parse_default, &error)) return false;
    PoolCaches caches;

    // Every style is read before any dialog, so a description may name a style that comes later.
    if (const pugi::xml_node styles = mDocument.first_element_by_path("root/styles")) {
        for (const pugi::xml_node& element : styles.children("style")) {
            yasper::ptr<XmlStyle> style(new XmlStyle(this));
            if (style->Parse(element) && style->IsGeometryWithinBounds("Style", style->GetName().c_str()))
                mStyles.emplace(style->GetName(), style);
        }
    }
    IndexStyles();
    if (const pugi::xml_node dialogs = mDocument.first_element_by_path("root/dialogs")) {
        for (const pugi::xml_node& element : dialogs.children("dialog")) {
            yasper::ptr<XmlDialogData> dialog(new XmlDialogData(this));
            if (!dialog->Parse(element)) continue;
            const auto placed = mDialogs.emplace(dialog->GetId(), std::move(dialog));
            // The map's entry holds the description for the manager's life.
            if (placed.second) placed.first->second->SetHolder(&placed.first->second);
        }
    }
    return true;
}

yasper::ptr<XmlStyle> XmlDialogManager::GetStyle(const std::string& name) const
{
    const auto found = mStyles.find(name);
    return found == mStyles.end() ? yasper::ptr<XmlStyle>() : found->second;
}

bool XmlDialogManager::HasStyle(const std::string& name) const
{
    return mStyles.count(name) != 0;
}

yasper::ptr<XmlDialogData> XmlDialogManager::GetDialog(const std::string& id) const
{
    const auto found = mDialogs.find(id);
    return found == mDialogs.end() ? yasper::ptr<XmlDialogData>() : found->second;
}

std::vector<std::string> XmlDialogManager::GetDialogFonts(const std::string& id) const
{
    std::vector<std::string> fonts;
    if (const yasper::ptr<XmlDialogData> dialog = GetDialog(id)) AddDescriptionFonts(*dialog, fonts);
    return fonts;
}

uint64_t XmlDialogManager::HashName(const char* name)
{
    // FNV-1a: style names are short, and a hash worked inline over their bytes costs less than a call.
    uint64_t hash = 14695981039346656037ull;
    for (; *name != '\0'; ++name) hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return hash;
}

void XmlDialogManager::IndexStyles()
{
    std::size_t size = 16;
    while (size < 2 * mStyles.size()) size *= 2;
    mStyleIndex.assign(size, StyleSlot());
    const std::size_t mask = size - 1;
    for (const auto& entry : mStyles) {
        // The map holds each name once, so a free slot is all an insertion looks for.
        const uint64_t hash = HashName(entry.first.c_str());
        std::size_t at = std::size_t(hash) & mask;
        while (mStyleIndex[at].name) at = (at + 1) & mask;
        mStyleIndex[at] = StyleSlot{hash, entry.first.c_str(), &entry.second};
    }
}

const yasper::ptr<XmlStyle>* XmlDialogManager::FindStyle(const char* name) const
{
    if (mStyleIndex.empty()) return nullptr;
    const uint64_t hash = HashName(name);
    const std::size_t mask = mStyleIndex.size() - 1;
    for (std::size_t at = std::size_t(hash) & mask;; at = (at + 1) & mask) {
        const StyleSlot& slot = mStyleIndex[at];
        if (!slot.name) return nullptr;
        if (slot.hash == hash && CompareXmlNames(slot.name, name) == 0) return slot.style;
    }
}

IWidgetsHost* XmlDialogManager::GetApp() const
{
    return mApp ? mApp : GetWidgetsHost();
}

}  // namespace Sexy
