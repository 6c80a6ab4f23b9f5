/*
 * Path helpers that work on UTF-16 strings and convert to narrow text only where the C library
 * needs it. Nothing is remembered between calls, so each answer about a file holds just for the
 * moment it was asked.
 */
#include "framework/FileUtils.h"

#include "engine/KMiscTools.h"
#include "framework/widgets/PathNames.h"
#include "framework/widgets/TextConversion.h"

#include <cstdio>
#include <string>

namespace Sexy {

void MkDir(const std::u16string& path)
{
    // "a/b/c" creates "a", then "a/b", and the whole path after the loop. Parents must come first;
    // a leading separator gives an empty part, which is skipped.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != u'\\' && path[i] != u'/') continue;
        const std::u16string part = path.substr(0, i);
        if (!part.empty()) KMiscTools::createFolder(part.c_str());
    }
    if (!path.empty()) KMiscTools::createFolder(path.c_str());
}

bool FileExists(const std::u16string& path)
{
    return !path.empty() && KMiscTools::fileExistsW(path.c_str());
}

std::u16string FreeDamagedCopyPath(const std::u16string& path)
{
    if (path.empty()) return std::u16string();
    const std::u16string first = path + u".damaged";
    if (!FileExists(first)) return first;
    for (int number = 2; number <= kMaxDamagedCopies; ++number) {
        const std::u16string next = first + u"." + StringToWString(std::to_string(number));
        if (!FileExists(next)) return next;
    }
    return std::u16string();
}

bool RemoveFile(const std::u16string& path)
{
    const std::string narrow = WStringToString(path);
    return !narrow.empty() && std::remove(narrow.c_str()) == 0;
}

std::u16string RemoveTrailingSlash(const std::u16string& path)
{
    if (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) return path.substr(0, path.size() - 1);
    return path;
}

std::u16string GetFileExtension(const std::u16string& path)
{
    const std::u16string name = GetFileName(path);
    const std::u16string stem = GetFileName(path, true);
    // For "b.tar.gz" the stem "b.tar" has 5 characters, so the text from position 6, past the dot,
    // is "gz".
    if (stem.size() < name.size()) return name.substr(stem.size() + 1);
    return std::u16string();
}

}  // namespace Sexy
