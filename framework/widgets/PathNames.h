#pragma once
// Taking a path apart. Both '\\' and '/' separate folders; the last separator of either kind counts.

#include <string>

namespace Sexy {

// The file-name part: the text after the last separator (the whole path without one). With
// noExtension, and the last '.' after that separator (or anywhere when there is none), the text
// between the separator and that '.'.
std::u16string GetFileName(const std::u16string& path, bool noExtension = false);
std::string GetFileName(const std::string& path, bool noExtension = false);

// Everything before the last separator, followed by it when withSeparator; empty without a separator.
std::u16string GetFileDir(const std::u16string& path, bool withSeparator = false);
std::string GetFileDir(const std::string& path, bool withSeparator = false);

}  // namespace Sexy
