/*
 * Keeps named values in five separate maps, one for each kind, and looks them up by exact key.
 * Getters go through two shared helpers: FindOr returns the caller's fallback for a missing key,
 * FindOrWarn logs and returns the kind's empty value. Setters and presence checks work on the map
 * of their own kind, so a key set as an integer is not found as a string.
 */
#include "framework/SexyProperties.h"

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

namespace {

// The value under the key, or the fallback.
template <class Map>
typename Map::mapped_type FindOr(const Map& map, const std::u16string& key, const typename Map::mapped_type& fallback)
{
    // Either outcome is copied out, so the result stays valid when the map changes or the fallback
    // goes away.
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

// The value under the key; for a missing key, a warning from the getter naming the key and what it lacks,
// and the kind's default (false, 0, empty).
template <class Map>
typename Map::mapped_type FindOrWarn(const Map& map, const std::u16string& key, const char* getter, const char* missing)
{
    const auto found = map.find(key);
    if (found != map.end()) return found->second;
    // For a missing key Lives, GetInteger logs "Sexy::SexyProperties::GetInteger :Warning: Lives
    // Integer Variable not found. {Default = 0;}".
    EngineLog("Sexy::SexyProperties::%s :Warning: %s %s", getter, WStringToString(key).c_str(), missing);
    return typename Map::mapped_type();
}

}  // namespace

bool SexyProperties::GetBoolean(const std::u16string& key, bool defaultValue) const
{
    return FindOr(mBooleans, key, defaultValue);
}

bool SexyProperties::GetBoolean(const std::u16string& key) const
{
    // The default named in this text is not what sets the result: FindOrWarn takes that from the
    // map's value type, so the two must be kept in step.
    return FindOrWarn(mBooleans, key, "GetBoolean", "Boolean Variable not found. {Default = false;}");
}

int32_t SexyProperties::GetInteger(const std::u16string& key, int32_t defaultValue) const
{
    return FindOr(mIntegers, key, defaultValue);
}

int32_t SexyProperties::GetInteger(const std::u16string& key) const
{
    return FindOrWarn(mIntegers, key, "GetInteger", "Integer Variable not found. {Default = 0;}");
}

double SexyProperties::GetDouble(const std::u16string& key, double defaultValue) const
{
    return FindOr(mDoubles, key, defaultValue);
}

double SexyProperties::GetDouble(const std::u16string& key) const
{
    return FindOrWarn(mDoubles, key, "GetDouble", "Double Variable not found. {Default = 0.0;}");
}

std::u16string SexyProperties::GetString(const std::u16string& key, const std::u16string& defaultValue) const
{
    return FindOr(mStrings, key, defaultValue);
}

std::u16string SexyProperties::GetString(const std::u16string& key) const
{
    return FindOrWarn(mStrings, key, "GetString", "String Variable not found. {Default = ;}");
}

SexyProperties::StringVector SexyProperties::GetStringVector(const std::u16string& key) const
{
    return FindOrWarn(mStringVectors, key, "GetStringVector", "String Vector not found. Default = {}");
}

// Like the other setters, this adds a missing key and overwrites one already there.
void SexyProperties::SetBoolean(const std::u16string& key, bool value)
{
    mBooleans[key] = value;
}
void SexyProperties::SetInteger(const std::u16string& key, int32_t value)
{
    mIntegers[key] = value;
}
void SexyProperties::SetDouble(const std::u16string& key, double value)
{
    mDoubles[key] = value;
}
void SexyProperties::SetString(const std::u16string& key, const std::u16string& value)
{
    mStrings[key] = value;
}
void SexyProperties::SetStringVector(const std::u16string& key, const StringVector& value)
{
    mStringVectors[key] = value;
}

// The presence checks log nothing, so SexyAppBase::ReadSetting can ask one before it calls a
// getter that warns.
bool SexyProperties::HasString(const std::u16string& key) const
{
    return mStrings.count(key) != 0;
}
bool SexyProperties::HasInteger(const std::u16string& key) const
{
    return mIntegers.count(key) != 0;
}
bool SexyProperties::HasBoolean(const std::u16string& key) const
{
    return mBooleans.count(key) != 0;
}
bool SexyProperties::HasDouble(const std::u16string& key) const
{
    return mDoubles.count(key) != 0;
}
bool SexyProperties::HasStringVector(const std::u16string& key) const
{
    return mStringVectors.count(key) != 0;
}

// Each kind has to be emptied here: LoadLanguages reuses the same object, and entries left over
// would turn up among the newly loaded language's strings.
void SexyProperties::Clear()
{
    mStringVectors.clear();
    mBooleans.clear();
    mStrings.clear();
    mIntegers.clear();
    mDoubles.clear();
}

}  // namespace Sexy
