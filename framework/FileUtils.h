#pragma once
// The small file and path utilities the framework shares. Both '\\' and '/' separate folders.

#include <string>

namespace Sexy {

// Creates every folder along the path (each prefix before a separator, then the whole path). Folders
// that exist or cannot be made are passed over; a later open in them reports the failure.
void MkDir(const std::u16string& path);
// True when a file or folder of that name exists.
bool FileExists(const std::u16string& path);
// A name beside the file under which a damaged copy of it can be kept without replacing anything:
// "<file>.damaged", or, when a file or folder holds that name already (an earlier damaged copy the player
// may still want), "<file>.damaged.2", ".3" and so on; empty when the first kMaxDamagedCopies names are
// all taken.
std::u16string FreeDamagedCopyPath(const std::u16string& path);
constexpr int kMaxDamagedCopies = 100;
// Deletes the file; true on success.
bool RemoveFile(const std::u16string& path);
// The path without one final '\\' or '/'.
std::u16string RemoveTrailingSlash(const std::u16string& path);
// The text after the last '.' of the file-name part, empty without one ("b.tar.gz" gives "gz").
std::u16string GetFileExtension(const std::u16string& path);

}  // namespace Sexy
