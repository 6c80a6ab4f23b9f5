/*
 * Loads the item templates of a game mode from XML into a dictionary by name and answers lookups
 * of templates, their types and their variants' amounts. Parsing fills a local dictionary without
 * mLock, which is then held just for the swap; a lookup takes a counted pointer out under the lock
 * and works on it after the release. A separate lock, gInstanceLock, guards the pointer to the
 * current reader. Serialize sets the replaced dictionary aside when reading, so KeepLoaded or
 * RestoreBeforeLoad has to follow once the outcome of the load is known.
 */
#include "game/items/TemplatesReader.h"

#include "engine/EngineLog.h"
#include "game/map/GameModeFolder.h"
#include "game/world/IPlayerProgress.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <pugixml.hpp>

#include <utility>

namespace Sexy {

namespace {

std::mutex gInstanceLock;

// The slot is allocated once and never deleted, so it stays usable while other static objects are
// destroyed at exit. Callers hold gInstanceLock while they use the reference.
yasper::ptr<TemplatesReader>& InstanceSlot()
{
    static yasper::ptr<TemplatesReader>* instance = new yasper::ptr<TemplatesReader>();
    return *instance;
}

// The copies of variant 0 that the variants of one templates file may make: a floor for small files,
// then a number per node of the file.
constexpr size_t kMinVariantCopies = 65536;
// A file of 1000 nodes gets 65536 + 16 * 1000 = 81536 copies.
constexpr size_t kVariantCopiesPerNode = 16;

// The walk counts every descendant of the root but not the root itself, and attributes are not
// nodes. Returning true from for_each keeps the walk going; false would end it and leave the count
// short.
size_t CountNodes(pugi::xml_node root)
{
    struct Counter : pugi::xml_tree_walker {
        size_t count = 0;
        bool for_each(pugi::xml_node&) override
        {
            ++count;
            return true;
        }
    } counter;
    root.traverse(counter);
    return counter.count;
}

}  // namespace

TemplatesReader::~TemplatesReader() = default;

yasper::ptr<TemplatesReader> TemplatesReader::GetInstance()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    return InstanceSlot();
}

yasper::ptr<TemplatesReader> TemplatesReader::CreateInstance()
{
    yasper::ptr<TemplatesReader> reader(new TemplatesReader());
    SetInstance(reader);
    return reader;
}

// The old pointer moves to a local that outlives the inner block. Were it released under
// gInstanceLock, a destructor that called GetInstance would deadlock, as std::mutex is not
// recursive.
void TemplatesReader::SetInstance(const yasper::ptr<TemplatesReader>& reader)
{
    yasper::ptr<TemplatesReader> previous;
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        previous = InstanceSlot();
        InstanceSlot() = reader;
    }
    // The previous reader (and its templates) goes outside the lock.
}

void TemplatesReader::ReleaseInstance()
{
    SetInstance(yasper::ptr<TemplatesReader>());
}

bool TemplatesReader::Load()
{
    // Without the player's progress (before a profile exists) the folder is empty, which the load refuses.
    IPlayerProgress* progress = IPlayerProgress::Get();
    return LoadFolder(progress ? progress->GetGameModeFolder() : AvString());
}

bool TemplatesReader::LoadFolder(const AvString& folder)
{
    if (!IsPlainFolderName(folder)) {
        EngineLog("TemplatesReader::Load : ERROR : game mode folder '%s' is not a plain folder name", folder.c_str());
        return false;
    }
    const std::string path = "res/xml/" + folder + "/templates.xml";
    pugi::xml_document doc;
    std::string description;
    if (!LoadXmlResource(path.c_str(), doc, pugi::parse_default, &description)) {
        EngineLog("TemplatesReader::Load : ERROR : cannot read '%s': %s", path.c_str(), description.c_str());
        std::lock_guard<std::mutex> lock(mLock);
        mUnreadFile = path;
        return false;
    }

    TemplateDict loaded;
    const pugi::xml_node templates = doc.child("root").child("templates");
    // The variants' copies of variant 0 are bounded by the file's own size.
    size_t copyBudget = kMinVariantCopies + kVariantCopiesPerNode * CountNodes(doc);
    for (const char* group : {"buildings", "units", "different"}) {
        for (const pugi::xml_node& element : templates.child(group).children("template")) {
            yasper::ptr<ItemTemplate> item(new ItemTemplate());
            // The budget is passed by address, so all templates of the file draw on one allowance
            // instead of getting a fresh one each.
            item->ReadXml(element, &copyBudget);
            yasper::ptr<ItemTemplate> present;
            // The first template of a name wins and later ones are dropped. Given the group order,
            // a building hides a unit of the same name, and a unit hides an entry of "different".
            if (!loaded.TryGet(item->name, &present)) loaded.Insert(item->name, item);
        }
    }

    {
        std::lock_guard<std::mutex> lock(mLock);
        std::swap(mTemplates, loaded);
        mUnreadFile.clear();
    }
    // The old templates are released here, outside the lock.
    return true;
}

std::string TemplatesReader::UnreadFile() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mUnreadFile;
}

// Returns a counted pointer taken under the lock, so the template outlives a load that swaps the
// dictionary right afterwards. Takes mLock itself, so it must not be called with the lock held.
yasper::ptr<ItemTemplate> TemplatesReader::Find(const std::string& name) const
{
    yasper::ptr<ItemTemplate> found;
    std::lock_guard<std::mutex> lock(mLock);
    mTemplates.TryGet(name, &found);
    return found;
}

yasper::ptr<ItemTemplate> TemplatesReader::GetTemplate(const std::string& name) const
{
    AvString trimmed(name);
    return Find(trimmed.Trim());
}

AvString TemplatesReader::GetTemplateType(const std::string& name) const
{
    const yasper::ptr<ItemTemplate> found = Find(name);
    return found.IsValid() ? found->type : AvString();
}

AvString TemplatesReader::GetTemplateSubtype(const std::string& name) const
{
    const yasper::ptr<ItemTemplate> found = Find(name);
    return found.IsValid() ? found->subtype : AvString();
}

yasper::ptr<NRes> TemplatesReader::GetVariantRes(const std::string& templateName, const AvString& variantName,
                                                 const std::string& resName) const
{
    const yasper::ptr<ItemTemplate> found = Find(templateName);
    if (!found.IsValid()) return yasper::ptr<NRes>();
    const yasper::ptr<NVariant> variant = found->GetVariantByName(variantName);
    if (!variant.IsValid()) return yasper::ptr<NRes>();
    return variant->GetRes(resName);
}

TemplatesReader::TemplateDict TemplatesReader::GetTemplates() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mTemplates;
}

size_t TemplatesReader::GetTemplateCount() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mTemplates.size();
}

void TemplatesReader::Serialize(SerializeContainer* container)
{
    if (container->IsWriting()) {
        // Writing goes through a copy of the dictionary, so mLock is not held during the output.
        // The copy's entries are still the shared template objects.
        TemplateDict current = GetTemplates();
        SerializeDict(*container, current);
        return;
    }
    if (!container->IsReading()) return;
    // Declared before the lock guard, so it is destroyed after the guard: whatever dictionary it
    // ends up holding is released with mLock free.
    TemplateDict read;
    SerializeDict(*container, read);
    std::lock_guard<std::mutex> lock(mLock);
    std::swap(mTemplates, read);
    // With A loaded, reading B and then C keeps A aside and drops B, so a restore goes back to the
    // state before the first read.
    if (mHasBeforeLoad) return;
    // The dictionary replaced stays until the load ends.
    std::swap(mBeforeLoad, read);
    mHasBeforeLoad = true;
}

void TemplatesReader::KeepLoaded()
{
    // Lives outside the locked block, so the templates it takes over are destroyed after mLock is
    // released.
    TemplateDict dropped;
    {
        std::lock_guard<std::mutex> lock(mLock);
        std::swap(mBeforeLoad, dropped);
        mHasBeforeLoad = false;
    }
}

void TemplatesReader::RestoreBeforeLoad()
{
    TemplateDict dropped;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mHasBeforeLoad) return;
        // The first swap moves the saved game's templates out and leaves mTemplates empty; the
        // second brings the kept ones back and leaves mBeforeLoad empty for the next load.
        std::swap(mTemplates, dropped);
        std::swap(mTemplates, mBeforeLoad);
        mHasBeforeLoad = false;
    }
}

}  // namespace Sexy
