/*
 * Builds splitting, searching and trimming on the standard string's own index searches, with npos
 * marking that nothing was found.
 */
#include "core/AvString.h"

#include "core/AvArray.h"

namespace Sexy {

void AvString::Split(char separator, AvArray<AvString>& out) const
{
    if (empty()) return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = find(separator, start);
        if (end == npos) {
            if (start < size()) out.Add(AvString(substr(start)));
            break;
        }
        out.Add(AvString(substr(start, end - start)));
        start = end + 1;
    }
    // For "a," the loop ends with start equal to size 2, so the trailing empty piece is added
    // here.
    if (back() == separator) out.Add(AvString());
}

int32_t AvString::Find(const AvString& needle) const
{
    const std::size_t at = find(static_cast<const std::string&>(needle));
    return at == npos ? -1 : static_cast<int32_t>(at);
}

AvString& AvString::Trim()
{
    static const char kBlanks[] = " \t";
    const std::size_t first = find_first_not_of(kBlanks);
    if (first == npos) {
        clear();
        return *this;
    }
    // With " ab " this erases from index 3, then the next line drops one leading blank.
    erase(find_last_not_of(kBlanks) + 1);
    erase(0, first);
    return *this;
}

}  // namespace Sexy
