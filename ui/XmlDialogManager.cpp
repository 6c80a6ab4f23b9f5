#include "ui/XmlDialogManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/CPool.h"
#include "framework/widgets/IWidgetsHost.h"
#include "script/bridge/IBridgeHost.h"
#include "script/services/XmlResource.h"

namespace Sexy {

namespace {

// Set on the loading thread that builds the manager, read on the main thread afterwards.
std::atomic<XmlDialogManager*> gManager{nullptr};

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

// The pools whose blocks a manager takes by the thousand, one per description: while it loads or goes,
// the thread takes and gives their blocks through caches of its own instead of one lock per block.
class XmlDialogManager::PoolCaches {
public:
    PoolCaches() : mControls(XmlControl::GetPool()), mStyles(XmlStyle::GetPool()), mCounters(GetPtrCounterPool()) {}

private:
    CPool::ThreadCache mControls;
    CPool::ThreadCache mStyles;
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
            if (style->Parse(element)) mStyles.emplace(style->GetName(), style);
        }
    }
    mStyleIndex.reserve(mStyles.size());
    for (const auto& entry : mStyles) mStyleIndex.emplace(std::string_view(entry.first), &entry.second);
    if (const pugi::xml_node dialogs = mDocument.first_element_by_path("root/dialogs")) {
        for (const pugi::xml_node& element : dialogs.children("dialog")) {
            yasper::ptr<XmlDialogData> dialog(new XmlDialogData(this));
            if (dialog->Parse(element)) mDialogs.emplace(dialog->GetId(), dialog);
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

const yasper::ptr<XmlStyle>* XmlDialogManager::FindStyle(const char* name) const
{
    const auto found = mStyleIndex.find(std::string_view(name));
    return found == mStyleIndex.end() ? nullptr : found->second;
}

IWidgetsHost* XmlDialogManager::GetApp() const
{
    return mApp ? mApp : GetWidgetsHost();
}

}  // namespace Sexy
