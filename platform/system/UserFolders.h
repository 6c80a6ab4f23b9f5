#pragma once
// The per-user data folders: $XDG_DATA_HOME (or ~/.local/share) and the game's own folder below it,
// created readable by the user only.

#include <string>

namespace plat {

class UserFolders {
public:
    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the password database's home
    // folder when HOME is unset). No trailing '/'. Not created.
    static std::string dataHome();

    // dataHome() + "/" + name, created (with any missing parents) with mode 0700. Empty when the name is
    // not a single plain folder name (empty, ".", "..", or holding '/' or '\\') or the folder cannot be made.
    static std::string profileFolder(const std::string& name);

    // Creates the folder and its missing parents with the given mode; true when it exists afterwards.
    static bool makeFolders(const std::string& path, unsigned mode);

    // True for a single folder or file name that cannot leave the folder it is joined to.
    static bool isPlainName(const std::string& name);
};

}  // namespace plat
