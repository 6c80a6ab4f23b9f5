#pragma once
// How the texts of an animation description file become values: comma lists of numbers and names, the
// duration (a number or "rand <min> <max>"), and the image text of the image-setting actions. Also the
// bounds every value of such a file must keep: the files come from archives and disk, so anything out of
// bounds makes the reader throw AnimationFileError and the file is refused.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Sexy {

class AnimationFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace AnimationText {

constexpr size_t kMaxListValues = 16;      // pieces of one params, from or to list
constexpr float kMaxValue = 1000000.0f;    // largest magnitude of a from or to value
constexpr float kMaxTime = 3600000.0f;     // longest duration, milliseconds (an hour)
constexpr int32_t kMaxImageIndex = 65535;  // largest cel column or animation row

// The pieces between commas, left to right ("a,,b," gives "a", "", "b", "").
std::vector<std::string> SplitList(const std::string& text, char separator = ',');

// One number by stream extraction: leading blanks skipped, reading stops at the first character that
// cannot continue the number; no number gives 0. Throws for a value beyond kMaxValue in magnitude.
float ReadNumber(const std::string& piece);

// A comma list of numbers; an empty text gives no values. Throws for more than kMaxListValues pieces.
std::vector<float> ReadNumberList(const std::string& text);

// A comma list of names kept as written (trimmed later, where they are looked up).
std::vector<std::string> ReadNameList(const std::string& text);

// Spaces and tabs cut from both ends.
std::string Trim(const std::string& text);

struct Duration {
    float time = 0.0f;  // milliseconds; -1 for a random duration
    float randomMin = 0.0f;
    float randomMax = 0.0f;
};

// A plain number, or "rand " followed by the minimum and the maximum, each after one blank (a missing
// bound reads as 0). Throws for a duration (or bound) below 0 or beyond kMaxTime.
Duration ReadDuration(const std::string& text);

// The image text of "setimage" and "setanim": the identifier before the first comma and the integer
// after it (decimal, or hexadecimal after "0x"; unreadable gives 0), or the whole text and 0.
struct ImageText {
    std::string id;
    int32_t index = 0;
};
ImageText ReadImageText(const std::string& text);

}  // namespace AnimationText
}  // namespace Sexy
