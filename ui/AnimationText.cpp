/*
 * Turns the texts of an animation description into numbers, names, durations and image references.
 * The list readers and the duration reader cut their text with SplitList and pass numeric pieces
 * to ReadNumber, which applies the general bound. Unreadable numbers become 0, while values out of
 * bounds throw AnimationFileError. The functions share no state, so they can be called in any
 * order.
 */
#include "ui/AnimationText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace Sexy::AnimationText {

std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        // After a separator at the very end, start equals the text's size, which find and substr
        // accept, so the last piece is empty.
        start = at + 1;
    }
}

float ReadNumber(const std::string& piece)
{
    std::istringstream stream(piece);
    // The classic locale keeps the point as decimal mark, whatever global locale the program has
    // set.
    stream.imbue(std::locale::classic());
    float value = 0.0f;
    stream >> value;
    // A failed extraction leaves 0, except on overflow, where it leaves the largest float: refused below.
    if (!std::isfinite(value) || std::fabs(value) > kMaxValue)
        throw AnimationFileError("value '" + piece + "' out of range");
    return value;
}

std::vector<float> ReadNumberList(const std::string& text)
{
    std::vector<float> values;
    // SplitList gives one empty piece for an empty text, which would otherwise be read as a single
    // 0.
    if (text.empty()) return values;
    const std::vector<std::string> pieces = SplitList(text);
    if (pieces.size() > kMaxListValues) throw AnimationFileError("too many values in '" + text + "'");
    values.reserve(pieces.size());
    for (const std::string& piece : pieces) values.push_back(ReadNumber(piece));
    return values;
}

std::vector<std::string> ReadNameList(const std::string& text)
{
    if (text.empty()) return {};
    std::vector<std::string> names = SplitList(text);
    if (names.size() > kMaxListValues) throw AnimationFileError("too many names in '" + text + "'");
    return names;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

namespace {

float ReadTime(const std::string& piece)
{
    const float value = ReadNumber(piece);
    if (value < 0.0f || value > kMaxTime) throw AnimationFileError("time '" + piece + "' out of range");
    return value;
}

}  // namespace

Duration ReadDuration(const std::string& text)
{
    Duration duration;
    if (text.size() >= 5 && text.compare(0, 5, "rand ") == 0) {
        const std::vector<std::string> pieces = SplitList(text, ' ');
        // ReadTime refuses negative numbers, so -1 cannot come from a plain duration. Blanks are
        // not merged: "rand 100 500" gives 100 and 500, but a second blank after "rand" makes an
        // empty piece, so the minimum is 0 and 100 becomes the maximum.
        duration.time = -1.0f;
        duration.randomMin = pieces.size() > 1 ? ReadTime(pieces[1]) : 0.0f;
        duration.randomMax = pieces.size() > 2 ? ReadTime(pieces[2]) : 0.0f;
        return duration;
    }
    duration.time = ReadTime(text);
    return duration;
}

ImageText ReadImageText(const std::string& text)
{
    ImageText image;
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        image.id = text;
        return image;
    }
    image.id = text.substr(0, comma);
    // Further commas end the index: "IMG,3,7" gives 3. SplitList returns at least one piece, so
    // front() is valid.
    const std::string rest = SplitList(text.substr(comma + 1)).front();
    const char* start = rest.c_str();
    while (std::isspace(static_cast<unsigned char>(*start))) start++;
    // The sign is skipped only to find the prefix; strtol still starts at the sign, so "+0x10"
    // gives 16 and "-1" is refused below.
    const char* digits = start;
    if (*digits == '+' || *digits == '-') digits++;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // strtol leaves errno alone on success, so an old ERANGE would look like a failure of this
    // call.
    errno = 0;
    // The base is given outright because base 0 would read "010" as octal 8 instead of 10.
    const long value = std::strtol(start, nullptr, hex ? 16 : 10);
    if (errno == ERANGE || value < 0 || value > kMaxImageIndex)
        throw AnimationFileError("image index '" + rest + "' out of range");
    image.index = static_cast<int32_t>(value);
    return image;
}

}  // namespace Sexy::AnimationText
