#include "script/bridge/RichText.h"

#include "core/AvArray.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

#include <cstring>

namespace Sexy {

using namespace tinypy;

namespace {

const std::u16string kBackslashN = u"\\n";

std::u16string Widen(const char* bytes, size_t n)
{
    std::u16string wide;
    wide.reserve(n);
    for (size_t i = 0; i < n; i++) wide.push_back(static_cast<unsigned char>(bytes[i]));
    return wide;
}

std::u16string Widen(const std::string& text)
{
    return Widen(text.data(), text.size());
}

bool Is(const tp_obj& s, const char* word)
{
    const size_t n = std::strlen(word);
    return s.type == TP_STRING && static_cast<size_t>(s.len) == n && std::memcmp(s.chars, word, n) == 0;
}

// The one-word kinds; false for any other word.
bool AppendWord(const std::string& word, std::u16string& out)
{
    if (word == "space")
        out += u" ";
    else if (word == "newline")
        out += u"\n";
    else if (word == "comma")
        out += u",";
    else if (word == "playername")
        out += GetBridgeHost()->GetCurrentUserName();
    else
        return false;
    return true;
}

void AppendLanguageText(std::string id, bool oneLine, std::u16string& out)
{
    if (id.empty()) return;
    if (id == "__unit_name__") id = "GENERAL_IDLE";
    std::u16string text = GetBridgeHost()->GetGlobalString(id);
    if (oneLine) WStringReplaceAll(text, kBackslashN, u"");
    out += text;
}

void AppendImage(const std::u16string& name, std::u16string& out)
{
    out += u"|";
    out += name;
    out += u"|";
}

// One list item of the form [kind, value...].
void AppendListItem(tp_machine* tp, const tp_obj& item, std::u16string& out)
{
    const tp_obj kind = tp_list_get(tp, item, 0);
    if (kind.type != TP_STRING) return;
    const std::string word = TpStringToStd(kind);
    if (AppendWord(word, out)) return;
    const bool text = word == "text", textline = word == "textline";
    if (!text && !textline && word != "digit" && word != "image" && word != "debug") return;
    const tp_obj value = tp_list_get(tp, item, 1);
    if (text || textline) {
        if (value.type == TP_STRING) AppendLanguageText(TpStringToStd(value), textline, out);
    } else if (word == "digit") {
        if (value.type == TP_NUMBER) out += Widen(std::to_string(tp_int32(value.num)));
    } else if (value.type == TP_STRING) {
        if (word == "image")
            AppendImage(Widen(value.chars, static_cast<size_t>(value.len)), out);
        else
            out += Widen(value.chars, static_cast<size_t>(value.len));
    }
}

void AppendCodeItem(tp_machine* tp, const tp_obj& item, std::string& out)
{
    if (item.type == TP_STRING) {
        out += "#";
        out += TpStringToStd(item);
        return;
    }
    if (item.type != TP_LIST) return;
    const tp_obj kind = tp_list_get(tp, item, 0);
    if (kind.type != TP_STRING) return;
    out += "#";
    out += TpStringToStd(kind);
    if (Is(kind, "text") || Is(kind, "image")) {
        const tp_obj value = tp_list_get(tp, item, 1);
        out += "#";
        if (value.type == TP_STRING) out += TpStringToStd(value);
    } else if (Is(kind, "digit")) {
        const tp_obj value = tp_list_get(tp, item, 1);
        out += "#";
        if (value.type == TP_NUMBER) out += std::to_string(tp_int32(value.num));
    }
}

}  // namespace

std::u16string CreateStrFromTP(tp_machine* tp, const tp_obj& value)
{
    if (value.type == TP_NONE) return std::u16string();
    if (value.type == TP_STRING) return RichStringToText(value);
    if (value.type != TP_LIST) return u"not_a_list";
    std::u16string out;
    const int32_t n = tp_len_raw(tp, value);
    for (int32_t i = 0; i < n; i++) {
        const tp_obj item = tp_list_get(tp, value, i);
        if (item.type == TP_STRING)
            AppendWord(TpStringToStd(item), out);
        else if (item.type == TP_LIST)
            AppendListItem(tp, item, out);
    }
    WStringReplaceAll(out, kBackslashN, u"\n");
    return out;
}

std::u16string RichStringToText(const tp_obj& value)
{
    if (value.type != TP_STRING || value.len == 0) return std::u16string();
    if (value.chars[0] == '#') return RichCodeToText(TpToAvString(value));
    return Widen(value.chars, static_cast<size_t>(value.len));
}

std::u16string RichCodeToText(AvString code)
{
    AvArray<AvString> pieces;
    code.Split('#', pieces);
    std::u16string out;
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; i++) {
        const AvString& piece = pieces[i];
        if (AppendWord(piece, out)) continue;
        const bool text = piece == "text", textline = piece == "textline";
        if (!text && !textline && piece != "digit" && piece != "image" && piece != "debug") continue;
        if (i + 1 >= n) break;  // a kind that takes a value, with none left
        const AvString& value = pieces[++i];
        if (text || textline)
            AppendLanguageText(value, textline, out);
        else if (piece == "image")
            AppendImage(Widen(value), out);
        else
            out += Widen(value);
    }
    WStringReplaceAll(out, kBackslashN, u"\n");
    return out;
}

std::string RichListToCodeText(tp_machine* tp, const tp_obj& list)
{
    tp_type(tp, TP_LIST, list);
    std::string out;
    const int32_t n = tp_len_raw(tp, list);
    for (int32_t i = 0; i < n; i++) AppendCodeItem(tp, tp_list_get(tp, list, i), out);
    return out;
}

tp_obj RichListToCode(tp_machine* tp, const tp_obj& value)
{
    if (value.type == TP_NONE) return tp_make_string("");
    if (value.type == TP_STRING) return value;
    if (value.type != TP_LIST) return tp_make_string("not_a_list");
    return StdStringToTp(tp, RichListToCodeText(tp, value));
}

}  // namespace Sexy
