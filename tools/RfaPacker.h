#pragma once
// Packs a run folder's "res" tree into the game's data archive: a zip whose members are deflated and
// protected with the traditional zip encryption, names "res/..." with '/' separators in sorted order.
// Script sources (".py") stay out unless asked for (the compiled ".tpc" is what the game loads), and so
// does "res/xml/res_processed.xml". After writing, the archive is opened again with the engine's reader
// and every member compared with its file. The password is never printed.

#include <cstdint>
#include <string>
#include <vector>

class RfaPacker {
public:
    static constexpr uint64_t kMaxMemberSize = 64ull << 20;
    static constexpr size_t kMaxNameLength = 255;

    RfaPacker(std::string runFolder, std::string password, bool withSources);

    // Writes the archive to "<path>.part", checks it and renames it to the path; false with a message in
    // Error() on any failure, with the partial file removed and the path left as it was.
    bool Pack(const std::string& archivePath);
    const std::string& Error() const { return mError; }
    const std::vector<std::string>& Members() const { return mMembers; }

private:
    bool CollectMembers();
    bool WriteArchive(const std::string& archivePath);
    bool VerifyArchive(const std::string& archivePath);
    bool Fail(const std::string& message);

    std::string mRunFolder;
    std::string mPassword;
    bool mWithSources;
    std::vector<std::string> mMembers;
    std::string mError;
};
