#include "framework/SexyProperties.h"

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"

namespace Sexy {

namespace {

template <class Map>
bool Find(const Map& map, const std::u16string& key, typename Map::mapped_type& out)
{
    const auto found = map.find(key);
    if (found == map.end()) return false;
    out = found->second;
    return true;
}

}  // namespace

bool SexyProperties::GetBoolean(const std::u16string& key, bool defaultValue) const
{
    bool value = defaultValue;
    Find(mBooleans, key, value);
    return value;
}

bool SexyProperties::GetBoolean(const std::u16string& key) const
{
    bool value = false;
    if (Find(mBooleans, key, value)) return value;
    EngineLog("Sexy::SexyProperties::GetBoolean :Warning: %s Boolean Variable not found. {Default = false;}",
              WStringToString(key).c_str());
    return false;
}

int32_t SexyProperties::GetInteger(const std::u16string& key, int32_t defaultValue) const
{
    int32_t value = defaultValue;
    Find(mIntegers, key, value);
    return value;
}

int32_t SexyProperties::GetInteger(const std::u16string& key) const
{
    int32_t value = 0;
    if (Find(mIntegers, key, value)) return value;
    EngineLog("Sexy::SexyProperties::GetInteger :Warning: %s Integer Variable not found. {Default = 0;}",
              WStringToString(key).c_str());
    return 0;
}

double SexyProperties::GetDouble(const std::u16string& key, double defaultValue) const
{
    double value = defaultValue;
    Find(mDoubles, key, value);
    return value;
}

double SexyProperties::GetDouble(const std::u16string& key) const
{
    double value = 0.0;
    if (Find(mDoubles, key, value)) return value;
    EngineLog("Sexy::SexyProperties::GetDouble :Warning: %s Double Variable not found. {Default = 0.0;}",
              WStringToString(key).c_str());
    return 0.0;
}

std::u16string SexyProperties::GetString(const std::u16string& key, const std::u16string& defaultValue) const
{
    std::u16string value = defaultValue;
    Find(mStrings, key, value);
    return value;
}

std::u16string SexyProperties::GetString(const std::u16string& key) const
{
    std::u16string value;
    if (Find(mStrings, key, value)) return value;
    EngineLog("Sexy::SexyProperties::GetString :Warning: %s String Variable not found. {Default = ;}",
              WStringToString(key).c_str());
    return std::u16string();
}

SexyProperties::StringVector SexyProperties::GetStringVector(const std::u16string& key) const
{
    StringVector value;
    if (Find(mStringVectors, key, value)) return value;
    EngineLog("Sexy::SexyProperties::GetStringVector :Warning: %s String Vector not found. Default = {}",
              WStringToString(key).c_str());
    return StringVector();
}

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

void SexyProperties::Clear()
{
    mStringVectors.clear();
    mBooleans.clear();
    mStrings.clear();
    mIntegers.clear();
    mDoubles.clear();
}

}  // namespace Sexy
