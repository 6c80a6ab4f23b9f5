#pragma once
// The game's global configuration values, read from one XML file into five independent typed tables:
// strings, wide strings, integers, floats and booleans. Booleans are keyed by the SuperFastHash of their
// identifier only (the identifier itself is not kept).
//
// File: root "globals"; each child element is one value, its name the type ("Float", "String",
// "WString", "Integer", "Boolean"), attributes "id" and "value". Later elements overwrite earlier ones of
// the same type and identifier; other element names are skipped.
//
// The tables are filled on the main thread during start-up and read from every thread afterwards.

#include <cstdint>
#include <map>
#include <string>

namespace Sexy {

class NGlobals {
public:
    NGlobals() = default;
    virtual ~NGlobals() = default;

    // Empties the tables, remembers the path and reads the file through the resource layer. A missing or
    // malformed file leaves the tables empty (logged once as a warning). A missing file is no error
    // (every global takes its default); a file that is there but cannot be read whole (cut short,
    // malformed, a folder) answers false, with the reason in `problem` when given.
    bool Load(const std::string& path, std::string* problem = nullptr);
    // Load with the remembered path.
    void Reload();

    std::string GetString(const std::string& id) const;
    std::u16string GetWString(const std::string& id) const;
    int32_t GetInt(const std::string& id) const;
    float GetFloat(const std::string& id) const;
    bool GetBool(const std::string& id) const;
    bool GetBoolByHash(uint32_t hash) const;

    const std::string& GetPath() const { return mPath; }

    // The application's instance, which the script class "Globals_class" reads. The application sets it
    // when it creates its globals and clears it before destroying them; without one every script getter
    // answers its default.
    static void SetApplicationGlobals(const NGlobals* globals);
    static const NGlobals* GetApplicationGlobals();

private:
    void Clear();

    std::map<std::string, std::string> mStrings;
    std::map<std::string, std::u16string> mWStrings;
    std::map<std::string, int32_t> mInts;
    std::map<std::string, float> mFloats;
    std::map<uint32_t, bool> mBools;
    std::string mPath;
};

// UTF-8 text as 16-bit characters; bytes that do not form a character, and characters above U+FFFF,
// become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace Sexy
