/*
 * Turns requested paths into archive names or disk paths and compares names without regard to
 * case. Both conversions share one clean-up step; the disk path then also has to pass the checks
 * that keep it relative.
 */
#include "engine/resource/KResourcePath.h"

#include <cctype>
#include <cstring>

namespace {

char lower(char c)
{
    // tolower is undefined for negative values other than EOF, so a char above 127 must become
    // unsigned first.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Drops the data folder prefix (and one separator after it) and keeps at most 259 characters, with '/'
// as the only separator.
std::string stripAndLimit(const char* path, const std::string& dataPath)
{
    std::string text = path ? path : "";
    if (!dataPath.empty() && KResourcePath::startsWithNoCase(text, dataPath)) {
        text.erase(0, dataPath.size());
        if (!text.empty() && (text[0] == '/' || text[0] == '\\' || text[0] == ':')) text.erase(0, 1);
    }
    // The cut comes after the prefix is dropped, so the data folder's own length does not count
    // towards the limit.
    if (text.size() > KResourcePath::kMaxPath) text.resize(KResourcePath::kMaxPath);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

}  // namespace

std::string KResourcePath::archiveName(const char* path, const std::string& dataPath)
{
    return stripAndLimit(path, dataPath);
}

std::string KResourcePath::diskPath(const char* path, const std::string& dataPath)
{
    std::string text = stripAndLimit(path, dataPath);
    if (text.empty() || text[0] == '/') return std::string();
    if (text.size() >= 2 && text[1] == ':') return std::string();  // a drive letter
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        // Whole components are compared: "a/../b" is refused, while "a..b/c" passes.
        if (text.compare(start, end - start, "..") == 0 && end - start == 2) return std::string();
        start = end + 1;
    }
    return text;
}

bool KResourcePath::equalNoCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
        // Both characters are equal here, so both strings end together and nothing behind the
        // terminator is read.
        if (a[i] == '\0') return true;
    }
    return true;
}

bool KResourcePath::startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.c_str(), prefix.c_str(), prefix.size());
}

bool KResourcePath::directChild(const std::string& folder, const std::string& name, std::string& child)
{
    if (!startsWithNoCase(name, folder)) return false;
    std::size_t start = folder.size();
    while (start < name.size() && name[start] == '/') ++start;
    std::string rest = name.substr(start);
    if (rest.empty()) return false;
    std::size_t slash = rest.find('/');
    // For folder "snd", "snd/a.wav" gives "a.wav" and "snd/sub/" gives "sub/", but "snd/sub/a.wav"
    // is refused.
    if (slash != std::string::npos && slash != rest.size() - 1) return false;
    child = rest;
    return true;
}

std::string KResourcePath::lowerCase(std::string text)
{
    for (char& c : text) c = lower(c);
    return text;
}
