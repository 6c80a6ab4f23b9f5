/*
 * Formats printf-style text into narrow or wide strings. The narrow side hands the whole format to
 * vsnprintf. The wide side walks the format itself: it copies plain text, places text and
 * character arguments directly, and rebuilds each numeric conversion as a narrow format for
 * snprintf, widening the result through StringToWString. The variadic functions only wrap the
 * va_list ones. Argument types are read from the format alone, so format and arguments must agree.
 */
#include "framework/widgets/TextFormat.h"

#include "framework/widgets/TextConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Sexy {

std::string VFormatString(const char* format, va_list args)
{
    if (!format) return std::string();
    char small[160];
    va_list copy;
    // Formatting uses up a va_list, and a long result needs a second pass, so each pass works on
    // its own copy of args.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative result is a formatting error and gives an empty string, as a null format does.
    if (needed < 0) return std::string();
    // The returned length leaves out the terminating zero, so 159 characters still fit the buffer,
    // while 160 take the second pass with 161 bytes.
    if (size_t(needed) < sizeof small) return std::string(small, size_t(needed));
    std::vector<char> large(size_t(needed) + 1);
    va_copy(copy, args);
    std::vsnprintf(large.data(), large.size(), format, copy);
    va_end(copy);
    return std::string(large.data(), size_t(needed));
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = VFormatString(format, args);
    va_end(args);
    return out;
}

namespace {

bool IsFlag(char16_t c)
{
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// One narrow conversion of an argument of type T formatted with the given printf conversion.
template <class T>
void AppendNarrow(std::u16string& out, const std::string& narrowFormat, T value)
{
    char small[160];
    const int needed = std::snprintf(small, sizeof small, narrowFormat.c_str(), value);
    if (needed < 0) return;
    if (size_t(needed) < sizeof small) {
        out += StringToWString(std::string(small, size_t(needed)));
        return;
    }
    std::vector<char> large(size_t(needed) + 1);
    std::snprintf(large.data(), large.size(), narrowFormat.c_str(), value);
    out += StringToWString(std::string(large.data(), size_t(needed)));
}

// Pads a converted piece to the field width (spaces; on the right for the '-' flag).
void AppendPadded(std::u16string& out, const std::u16string& piece, int width, bool left)
{
    // Width counts UTF-16 units, so a surrogate pair takes two places. A piece longer than the
    // width is kept whole, and a width of -1 (none given) adds no padding.
    const size_t pad = width > 0 && size_t(width) > piece.size() ? size_t(width) - piece.size() : 0;
    if (!left) out.append(pad, u' ');
    out += piece;
    if (left) out.append(pad, u' ');
}

}  // namespace

std::u16string VFormatWString(const char16_t* format, va_list args)
{
    std::u16string out;
    if (!format) return out;
    va_list ap;
    // Works on a copy, so the caller's list stays where it was; every path after this reaches the
    // va_end at the bottom.
    va_copy(ap, args);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        if (p[1] == u'%') {
            out += u'%';
            p += 2;
            continue;
        }
        // Gather the conversion: flags, width, precision, length, conversion.
        const char16_t* start = p;
        // Flags, width and precision are collected twice: as text for snprintf, which applies them
        // to numbers, and as values for the text conversions, which pad and cut here. With
        // "%-6.2s" and "abc", left is true, width 6 and precision 2, giving "ab" and four spaces.
        std::string narrowFormat = "%";
        const char16_t* q = p + 1;
        bool left = false;
        for (; IsFlag(*q); ++q) {
            left = left || *q == u'-';
            narrowFormat += char(*q);
        }
        int width = -1;
        if (*q == u'*') {
            // A '*' takes its int before the converted value, width first and then precision, so
            // these reads must stay in this order.
            width = va_arg(ap, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
            narrowFormat += std::to_string(width);
            ++q;
        } else {
            if (IsDigit(*q)) width = 0;
            for (; IsDigit(*q); ++q) {
                width = width * 10 + (*q - u'0');
                narrowFormat += char(*q);
            }
        }
        int precision = -1;
        if (*q == u'.') {
            narrowFormat += '.';
            ++q;
            // A dot without digits means precision 0, so "%.s" prints no text, while -1 means no
            // dot was given and the text is not cut.
            precision = 0;
            if (*q == u'*') {
                precision = va_arg(ap, int);
                narrowFormat += std::to_string(precision < 0 ? 0 : precision);
                ++q;
            } else {
                for (; IsDigit(*q); ++q) {
                    precision = precision * 10 + (*q - u'0');
                    narrowFormat += char(*q);
                }
            }
        }
        std::string length;
        while (*q == u'h' || *q == u'l' || *q == u'L' || *q == u'z' || *q == u'j' || *q == u't' || *q == u'q') {
            length += char(*q++);
        }
        const char16_t conversion = *q;
        // The format ended inside a conversion: the unfinished piece is dropped, and stopping here
        // keeps p from stepping past the terminator.
        if (conversion == 0) break;
        p = q + 1;
        switch (conversion) {
        case u's':
        case u'S': {
            // The length prefix is not looked at, so "%ls" acts as "%s". The text must end in a
            // zero even when a precision is given, because it is copied whole before being cut.
            // The null replacement is cut too: "%.3s" gives "(nu".
            const char16_t* text = va_arg(ap, const char16_t*);
            std::u16string piece = text ? std::u16string(text) : std::u16string(u"(null)");
            if (precision >= 0 && size_t(precision) < piece.size()) piece.resize(size_t(precision));
            AppendPadded(out, piece, width, left);
            break;
        }
        case u'c':
        // Arguments narrower than int arrive promoted to int, so the unit must be fetched as int
        // and then narrowed.
        case u'C': AppendPadded(out, std::u16string(1, char16_t(va_arg(ap, int))), width, left); break;
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            // The length stays in the narrow format so that snprintf reads the width fetched
            // below. For "h" and "hh" the argument arrives as an int, and snprintf narrows it.
            narrowFormat += length;
            narrowFormat += char(conversion);
            if (length == "l" || length == "z" || length == "j" || length == "t") {
                AppendNarrow(out, narrowFormat, va_arg(ap, long));
            } else if (length == "ll" || length == "q") {
                AppendNarrow(out, narrowFormat, va_arg(ap, long long));
            } else {
                AppendNarrow(out, narrowFormat, va_arg(ap, int));
            }
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // Only "L" changes the argument type; other prefixes are dropped, as "%lf" takes the
            // same double as "%f".
            narrowFormat += length == "L" ? "L" : "";
            narrowFormat += char(conversion);
            if (length == "L") {
                AppendNarrow(out, narrowFormat, va_arg(ap, long double));
            } else {
                AppendNarrow(out, narrowFormat, va_arg(ap, double));
            }
            break;
        case u'p':
            narrowFormat += 'p';
            AppendNarrow(out, narrowFormat, va_arg(ap, void*));
            break;
        // The conversion itself fetches no argument, so the next one reads from the same place in
        // the list.
        default:
            // Not a conversion this program uses: keep the text as it stands.
            out.append(start, p);
            break;
        }
    }
    va_end(ap);
    return out;
}

std::u16string FormatWString(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = VFormatWString(format, args);
    va_end(args);
    return out;
}

}  // namespace Sexy
