#pragma once
// The program's narrow string: a standard string (bytes, no encoding assumed) with a virtual destructor,
// so that it can be owned through a base pointer, plus a few text helpers. It is the key and value type
// of most containers and the text that crosses between native code and scripts.

#include <cstdint>
#include <string>

namespace Sexy {

template <class T>
class AvArray;

class AvString : public std::string {
public:
    AvString() = default;
    AvString(const AvString&) = default;
    AvString(AvString&&) noexcept = default;
    AvString(const std::string& text) : std::string(text) {}
    AvString(std::string&& text) noexcept : std::string(std::move(text)) {}
    AvString(const char* text) : std::string(text) {}
    AvString(const char* text, std::size_t length) : std::string(text, length) {}
    virtual ~AvString() = default;

    AvString& operator=(const AvString&) = default;
    AvString& operator=(AvString&&) noexcept = default;
    AvString& operator=(const std::string& text)
    {
        std::string::operator=(text);
        return *this;
    }
    AvString& operator=(const char* text)
    {
        std::string::operator=(text);
        return *this;
    }

    // Appends the pieces between separators to `out` (which is not emptied first). Empty pieces are
    // kept; a text that ends with the separator adds a final empty piece; an empty text adds nothing.
    void Split(char separator, AvArray<AvString>& out) const;

    // Position of the first occurrence of `needle` (0 for an empty needle), -1 when absent.
    int32_t Find(const AvString& needle) const;
    bool Contains(const AvString& needle) const { return Find(needle) != -1; }

    // Removes spaces and tabs (only those) at both ends, in place.
    AvString& Trim();
};

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace Sexy
