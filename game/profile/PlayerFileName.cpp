/*
 * Builds a player's file path from the name, escaping code units that are unsuitable in a file
 * name and checking the finished length. The percent sign is escaped as well, so different names
 * cannot escape to the same text: "a/b" becomes "a%002Fb".
 */
#include "game/profile/PlayerFileName.h"

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"

#include <cstdio>

namespace Sexy {

namespace {

// The longest file name (in UTF-8 bytes) that Linux file systems take, less the ".tmp" that the safe
// file write appends to its temporary file.
constexpr size_t kMaxFileNameBytes = 255 - 4;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool MustEscape(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u'%';
}

void AppendEscaped(std::u16string& out, char16_t c)
{
    char hex[8];
    // A 16-bit unit needs at most four hex digits, so the text and its terminator take 6 of the 8
    // bytes.
    std::snprintf(hex, sizeof hex, "%%%04X", static_cast<unsigned>(c));
    for (const char* p = hex; *p; ++p) out += static_cast<char16_t>(*p);
}

}  // namespace

std::u16string EscapePlayerName(const std::u16string& name)
{
    std::u16string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // A valid pair is copied whole. A lone surrogate has no valid UTF-8 form, so it is
        // escaped: 0xD83D becomes "%D83D".
        if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            out += c;
            out += name[++i];
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || MustEscape(c)) {
            AppendEscaped(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

bool PlayerFilePath(const std::u16string& folder, const char* prefix, const std::u16string& name, const char* suffix,
                    std::u16string* path)
{
    std::u16string fileName;
    for (const char* p = prefix; *p; ++p) fileName += static_cast<char16_t>(*p);
    fileName += EscapePlayerName(name);
    for (const char* p = suffix; *p; ++p) fileName += static_cast<char16_t>(*p);
    // Measured after escaping, which can turn one unit into five bytes: 51 slashes alone make 255,
    // above the limit of 251. On failure `path` is left untouched.
    if (WStringToString(fileName).size() > kMaxFileNameBytes) {
        EngineLog("ProfileManager: the player name is too long for a file name (%zu units)", name.size());
        return false;
    }
    *path = folder + fileName;
    return true;
}

}  // namespace Sexy
