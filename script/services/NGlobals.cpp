/*
 * Loads the configuration file into one table per type and answers typed lookups from them. Load
 * empties the tables, remembers the path and refills them, which is what lets Reload repeat it.
 * The getters share one lookup that answers the type's default for an absent identifier. The same
 * identifier may exist in several tables with unrelated values. A separate atomic pointer
 * publishes the application's instance to the script getters.
 */
#include "script/services/NGlobals.h"

#include "core/SuperFastHash.h"
#include "core/Utf8.h"
#include "engine/EngineLog.h"
#include "engine/resource/KResource.h"
#include "script/services/XmlResource.h"

#include <atomic>

#include <cstring>

namespace Sexy {

namespace {

// Not owned: the setter just stores the address, so the instance must outlive its time here.
std::atomic<const NGlobals*> gApplicationGlobals{nullptr};

uint32_t IdHash(const std::string& id)
{
    return SuperFastHash(id.data(), static_cast<int32_t>(id.size()));
}

// Uses find rather than operator[], so a read never inserts an entry and works on a const map. A
// miss gives a value-initialized result: empty text, 0 or false.
template <class Map>
typename Map::mapped_type Lookup(const Map& map, const typename Map::key_type& key)
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    // Each pass consumes at least one byte and adds one unit, so the byte count is an upper bound.
    out.reserve(text.size());
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (cursor < end) {
        char16_t unit = 0;
        if (DecodeUtf8Char(cursor, static_cast<int>(end - cursor), unit) == 0) {
            // On a decoding failure one byte is replaced and stepped over, which keeps the loop
            // moving: 'A' followed by the invalid byte 0xFF gives 'A', U+FFFD.
            unit = u'\xFFFD';
            ++cursor;
        }
        out.push_back(unit);
    }
    return out;
}

void NGlobals::Clear()
{
    mStrings.clear();
    mWStrings.clear();
    mInts.clear();
    mFloats.clear();
    mBools.clear();
}

bool NGlobals::Load(const std::string& path, std::string* problem)
{
    Clear();
    mPath = path;
    pugi::xml_document doc;
    std::string description;
    if (!LoadXmlResource(path.c_str(), doc, pugi::parse_default, &description)) {
        EngineLog("NGlobals: WARNING: cannot read '%s'; every global takes its default", path.c_str());
        KResourceFileInfo info;
        // Parsing has already failed here; the file information separates a missing file, which
        // counts as success, from one that exists but is unusable.
        if (!KResource::getFileInfo(path.c_str(), info)) return true;
        if (problem) *problem = info.isFolder ? std::string("it is a folder") : description;
        return false;
    }
    for (pugi::xml_node node = doc.child("globals").first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        const char* type = node.name();
        const std::string id = node.attribute("id").value();
        const pugi::xml_attribute value = node.attribute("value");
        if (std::strcmp(type, "Float") == 0) {
            mFloats[id] = ParseXmlFloat(value.value());
        } else if (std::strcmp(type, "String") == 0) {
            mStrings[id] = value.value();
        } else if (std::strcmp(type, "WString") == 0) {
            mWStrings[id] = Utf8ToUtf16(value.value());
        } else if (std::strcmp(type, "Integer") == 0) {
            mInts[id] = ParseXmlInteger(value.value());
        } else if (std::strcmp(type, "Boolean") == 0) {
            // Keyed by hash, so a caller holding a precomputed one, such as DisableEffectsHash,
            // reaches the same entry as GetBool does with the text.
            mBools[IdHash(id)] = ParseXmlFlag(value.value());
        }
    }
    return true;
}

void NGlobals::Reload()
{
    // A copy, because Load assigns mPath while its argument is still in use.
    const std::string path = mPath;
    Load(path, nullptr);
}

std::string NGlobals::GetString(const std::string& id) const
{
    return Lookup(mStrings, id);
}

std::u16string NGlobals::GetWString(const std::string& id) const
{
    return Lookup(mWStrings, id);
}

int32_t NGlobals::GetInt(const std::string& id) const
{
    return Lookup(mInts, id);
}

float NGlobals::GetFloat(const std::string& id) const
{
    return Lookup(mFloats, id);
}

bool NGlobals::GetBool(const std::string& id) const
{
    return GetBoolByHash(IdHash(id));
}

bool NGlobals::GetBoolByHash(uint32_t hash) const
{
    return Lookup(mBools, hash);
}

void NGlobals::SetApplicationGlobals(const NGlobals* globals)
{
    gApplicationGlobals.store(globals);
}

const NGlobals* NGlobals::GetApplicationGlobals()
{
    return gApplicationGlobals.load();
}

}  // namespace Sexy
