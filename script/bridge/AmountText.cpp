/*
 * Turns a pattern and a count into text: the pattern is split at its bars, the number of forms and
 * the count select one form, and the count's digits replace the first "%d" in it.
 */
#include "script/bridge/AmountText.h"

#include <string>
#include <vector>

namespace Sexy {

namespace {

const std::u16string kPlace = u"%d";

std::vector<std::u16string> Forms(const std::u16string& pattern)
{
    std::vector<std::u16string> forms;
    size_t start = 0;
    for (size_t bar = pattern.find(u'|'); bar != std::u16string::npos; bar = pattern.find(u'|', start)) {
        forms.push_back(pattern.substr(start, bar - start));
        start = bar + 1;
    }
    // The text after the last bar, or the whole pattern when there is none, so the list holds at
    // least one form and index 0 is valid.
    forms.push_back(pattern.substr(start));
    return forms;
}

// Which of the forms a count takes: 0 the many (other), 1 the one, 2 the few.
size_t FormOf(size_t forms, int32_t amount)
{
    // The sign plays no part in the choice: -1 takes the same form as 1.
    const int32_t n = amount < 0 ? -amount : amount;
    if (forms == 2) return n == 1 ? 1 : 0;
    if (forms >= 3) {
        // For example 21 gives 1 here, while 11 and 111 fall through to 0; 22 gives 2 below, while
        // 12 and 112 give 0.
        if (n % 10 == 1 && n % 100 != 11) return 1;
        if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return 2;
    }
    return 0;
}

}  // namespace

bool IsAmountPattern(const std::u16string& text)
{
    return text.find(kPlace) != std::u16string::npos;
}

std::u16string FormatAmount(const std::u16string& pattern, int32_t amount)
{
    const std::vector<std::u16string> forms = Forms(pattern);
    std::u16string text = forms[FormOf(forms.size(), amount)];
    const std::string digits = std::to_string(amount);
    const std::u16string number(digits.begin(), digits.end());
    const size_t place = text.find(kPlace);
    if (place != std::u16string::npos) text.replace(place, kPlace.size(), number);
    return text;
}

}  // namespace Sexy
