#pragma once
// Path rules of the resource layer: how a requested path becomes an archive name or a disk path, name
// matching without regard to case, and the folder-child test used by archive enumeration.

#include <string>

class KResourcePath {
public:
    static constexpr std::size_t kMaxPath = 259;

    // The name to look up in archives: the data folder prefix dropped (compared without regard to case)
    // with one separator after it, at most 259 characters, '\\' turned into '/'.
    static std::string archiveName(const char* path, const std::string& dataPath);

    // The path to open on disk, relative to the current folder: the data folder prefix dropped as for
    // archives, at most 259 characters, '\\' turned into '/'. Empty (refused) when the path is absolute
    // or climbs out with a ".." component, so data text cannot reach files outside the data folder.
    static std::string diskPath(const char* path, const std::string& dataPath);

    // ASCII comparison without regard to case over at most n characters.
    static bool equalNoCase(const char* a, const char* b, std::size_t n);
    static bool startsWithNoCase(const std::string& text, const std::string& prefix);

    // For enumeration: when name lies directly in folder (the folder text, then any '/', then a rest with
    // no '/' except possibly a last one), stores that rest and returns true.
    static bool directChild(const std::string& folder, const std::string& name, std::string& child);

    static std::string lowerCase(std::string text);
};
