/*
 * Splits a path at its last separator by plain text search, without asking the file system. Two
 * templates hold the rules for both string types, and the public functions only forward to them.
 */
#include "framework/widgets/PathNames.h"

namespace Sexy {

namespace {

template <class String>
String FileName(const String& path, bool noExtension)
{
    using Char = typename String::value_type;
    const size_t separator = path.find_last_of(std::basic_string<Char>{Char('\\'), Char('/')});
    const size_t nameStart = separator == String::npos ? 0 : separator + 1;
    if (noExtension) {
        const size_t dot = path.rfind(Char('.'));
        // A dot in a folder name must not count: in "a.b/c" it stands at 1, before the separator
        // at 3, so the name stays "c".
        if (dot != String::npos && (separator == String::npos || dot > separator))
            return path.substr(nameStart, dot - nameStart);
    }
    // A path that ends in a separator gives an empty name.
    return path.substr(nameStart);
}

template <class String>
String FileDir(const String& path, bool withSeparator)
{
    using Char = typename String::value_type;
    const size_t separator = path.find_last_of(std::basic_string<Char>{Char('\\'), Char('/')});
    if (separator == String::npos) return String();
    return path.substr(0, withSeparator ? separator + 1 : separator);
}

}  // namespace

std::u16string GetFileName(const std::u16string& path, bool noExtension)
{
    return FileName(path, noExtension);
}
std::string GetFileName(const std::string& path, bool noExtension)
{
    return FileName(path, noExtension);
}
std::u16string GetFileDir(const std::u16string& path, bool withSeparator)
{
    return FileDir(path, withSeparator);
}
std::string GetFileDir(const std::string& path, bool withSeparator)
{
    return FileDir(path, withSeparator);
}

}  // namespace Sexy
