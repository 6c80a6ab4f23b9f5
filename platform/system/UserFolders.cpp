/*
 * Finds the user's data folder from the environment and creates a named folder below it.
 * profileFolder ties the steps together: it checks the name, joins it to dataHome() and has
 * makeFolders create the path, answering an empty string on failure.
 */
#include "platform/system/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A relative HOME is passed over like an unset one, and the password database is asked.
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::string();
}

}  // namespace

std::string UserFolders::dataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeFolder() + "/.local/share";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

bool UserFolders::isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // A NUL would cut the path short at c_str().
    return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

bool UserFolders::makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    // Starts at 1 to skip the root slash: "/a/b/c" makes "/a" and "/a/b" here, the full path
    // below.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    // EEXIST is also reported for a plain file, so the type is checked last.
    return isFolder(path);
}

std::string UserFolders::profileFolder(const std::string& name)
{
    if (!isPlainName(name)) return std::string();
    std::string folder = dataHome() + "/" + name;
    if (!makeFolders(folder, 0700)) return std::string();
    return folder;
}

}  // namespace plat
