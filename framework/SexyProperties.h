#pragma once
// A typed dictionary of named values: booleans, 32-bit integers, doubles, wide strings and vectors of
// wide strings, each kind in a namespace of its own (one key may name an integer and a boolean at the
// same time). Keys are wide strings ordered by their UTF-16 units; writers emit entries in that order.
// Getters without a default log a warning for a missing key and give the kind's default; getters with
// a default are silent. Not locked: the owner serialises access.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sexy {

class SexyProperties {
public:
    using StringVector = std::vector<std::u16string>;

    SexyProperties() = default;
    virtual ~SexyProperties() = default;

    virtual bool GetBoolean(const std::u16string& key, bool defaultValue) const;
    virtual bool GetBoolean(const std::u16string& key) const;
    virtual int32_t GetInteger(const std::u16string& key, int32_t defaultValue) const;
    virtual int32_t GetInteger(const std::u16string& key) const;
    virtual double GetDouble(const std::u16string& key, double defaultValue) const;
    virtual double GetDouble(const std::u16string& key) const;
    virtual std::u16string GetString(const std::u16string& key, const std::u16string& defaultValue) const;
    virtual std::u16string GetString(const std::u16string& key) const;
    virtual StringVector GetStringVector(const std::u16string& key) const;

    virtual void SetBoolean(const std::u16string& key, bool value);
    virtual void SetInteger(const std::u16string& key, int32_t value);
    virtual void SetDouble(const std::u16string& key, double value);
    virtual void SetString(const std::u16string& key, const std::u16string& value);
    virtual void SetStringVector(const std::u16string& key, const StringVector& value);

    virtual bool HasString(const std::u16string& key) const;
    virtual bool HasInteger(const std::u16string& key) const;
    virtual bool HasBoolean(const std::u16string& key) const;
    virtual bool HasDouble(const std::u16string& key) const;
    virtual bool HasStringVector(const std::u16string& key) const;

    virtual void Clear();

    const std::map<std::u16string, StringVector>& StringVectors() const { return mStringVectors; }
    const std::map<std::u16string, bool>& Booleans() const { return mBooleans; }
    const std::map<std::u16string, std::u16string>& Strings() const { return mStrings; }
    const std::map<std::u16string, int32_t>& Integers() const { return mIntegers; }
    const std::map<std::u16string, double>& Doubles() const { return mDoubles; }

private:
    std::map<std::u16string, StringVector> mStringVectors;
    std::map<std::u16string, bool> mBooleans;
    std::map<std::u16string, std::u16string> mStrings;
    std::map<std::u16string, int32_t> mIntegers;
    std::map<std::u16string, double> mDoubles;
};

}  // namespace Sexy
