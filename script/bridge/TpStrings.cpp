/*
 * Copies text between script values and native strings in both directions. Narrow text passes as
 * bytes with an explicit length, while wide text becomes a list with one number per UTF-16 unit,
 * so a surrogate pair takes two items. The list readers check the list type before they ask for
 * its length. The wide replace-all works on native text alone and needs no machine.
 */
#include "script/bridge/TpStrings.h"

#include "script/bridge/TpFields.h"
#include "script/bridge/TpLists.h"
#include "script/vm/Tinypy.h"

#include <vector>

namespace Sexy {

using namespace tinypy;

namespace {

// A replacement can join its neighbours into a new occurrence. With from "ab" and to "bbaa", "aab"
// becomes "abbaa" and then "bbaabaa", growing on each pass.
constexpr int kMaxReplacePasses = 64;
constexpr size_t kMaxReplacedLength = size_t(1) << 20;

// One left-to-right pass; false when from does not occur.
bool ReplaceOnce(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    size_t at = text.find(from);
    if (at == std::u16string::npos) return false;
    std::u16string out;
    size_t begin = 0;
    while (at != std::u16string::npos) {
        out.append(text, begin, at - begin);
        out.append(to);
        // The search resumes behind the match in the unchanged source, so matches never overlap:
        // "aaa" with "aa" to "b" gives "ba". An empty from would not advance here and would loop
        // forever.
        begin = at + from.size();
        at = text.find(from, begin);
    }
    out.append(text, begin, std::u16string::npos);
    text.swap(out);
    return true;
}

}  // namespace

tp_obj StdStringToTp(tp_machine* tp, const std::string& text)
{
    if (text.empty()) return tp_make_string_copy(tp, nullptr, 0);
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

std::string TpStringToStd(const tp_obj& value)
{
    if (value.type != TP_STRING) return std::string();
    return std::string(value.chars, static_cast<size_t>(value.len));
}

AvString TpToAvString(const tp_obj& value)
{
    return AvString(TpStringToStd(value));
}

std::u16string TpToSexyString(tp_machine* tp, const tp_obj& list)
{
    tp_type(tp, TP_LIST, list);
    const int32_t n = tp_len_raw(tp, list);
    std::u16string text;
    text.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
        const tp_obj item = tp_list_get(tp, list, i);
        if (item.type == TP_NONE) {
            // The zero unit keeps later items at their own index, and the continue skips the
            // number check that none would fail.
            ReportNoneParameter(tp, "TpToSexyString");
            text.push_back(u'\0');
            continue;
        }
        tp_type(tp, TP_NUMBER, item);
        // Going through uint32_t gives negative numbers a defined result: -1 becomes 0xFFFF, and
        // 65601 (0x10041) becomes 0x41.
        text.push_back(static_cast<char16_t>(static_cast<uint32_t>(tp_int32(item.num)) & 0xFFFFu));
    }
    return text;
}

tp_obj WStringToTpList(tp_machine* tp, std::u16string text)
{
    std::vector<tp_obj> codes;
    codes.reserve(text.size());
    for (char16_t c : text) codes.push_back(tp_number(c));
    return tp_make_list_n(tp, static_cast<int32_t>(codes.size()), codes.data());
}

tp_obj StrArrayToTp(tp_machine* tp, const AvArray<AvString>* array)
{
    const int32_t count = array ? static_cast<int32_t>(array->size()) : 0;
    return MakeTpList(tp, count, [&](int32_t i) { return StdStringToTp(tp, (*array)[size_t(i)]); });
}

void TpListToStrArray(tp_machine* tp, const tp_obj& list, AvArray<AvString>* out)
{
    tp_type(tp, TP_LIST, list);
    const int32_t n = tp_len_raw(tp, list);
    for (int32_t i = 0; i < n; i++) {
        const tp_obj item = tp_type(tp, TP_STRING, tp_list_get(tp, list, i));
        // A null out still has every item type-checked. Items ahead of a wrong one are already
        // added when the error is raised.
        if (out) out->Add(AvString(item.chars, static_cast<size_t>(item.len)));
    }
}

void WStringReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to)
{
    if (from.empty() || from == to) return;
    // If to contains from, each pass would leave new matches: "a" to "aa" would double the text
    // every time.
    const bool onePass = to.find(from) != std::u16string::npos;
    for (int pass = 0; pass < kMaxReplacePasses; pass++) {
        if (!ReplaceOnce(text, from, to) || onePass || text.size() > kMaxReplacedLength) return;
    }
}

}  // namespace Sexy
