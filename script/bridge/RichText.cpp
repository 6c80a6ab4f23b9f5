/*
 * Turns rich-text values from scripts into the wide text that widgets show, and lists into their
 * flat "#" form. Lists and flat strings are both read piece by piece into a RichWriter, which
 * holds back a language text with an amount's place until the next piece shows whether a number
 * follows. One-word kinds go through AppendWord in either case, so both forms accept the same
 * words. Once the writer has ended, each remaining backslash-n becomes a line break.
 */
#include "script/bridge/RichText.h"

#include "core/AvArray.h"
#include "script/bridge/AmountText.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

#include <cstdlib>
#include <cstring>

namespace Sexy {

using namespace tinypy;

namespace {

// Two characters, a backslash and the letter n, as they stand in the texts; not a line break.
const std::u16string kBackslashN = u"\\n";

std::u16string Widen(const char* bytes, size_t n)
{
    std::u16string wide;
    wide.reserve(n);
    // The cast to unsigned char keeps bytes from 0x80 up in the range 128 to 255; a signed char
    // would widen to 0xFF80 and above.
    for (size_t i = 0; i < n; i++) wide.push_back(static_cast<unsigned char>(bytes[i]));
    return wide;
}

std::u16string Widen(const std::string& text)
{
    return Widen(text.data(), text.size());
}

// A "digit" piece of the flat form as the writer writes it: an optional minus and decimal digits.
bool IsDecimal(const std::string& text)
{
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    // A lone "-" is refused here, since no digit follows it. Nine digits at most keep the value
    // within 32 bits: "999999999" passes, while "2147483647" has ten and is written as plain text
    // by RichCodeToText.
    if (at >= text.size() || text.size() - at > 9) return false;
    for (; at < text.size(); ++at)
        if (text[at] < '0' || text[at] > '9') return false;
    return true;
}

// Compares a script string with a word without copying it; the lengths are compared first, so
// memcmp never reads past either one.
bool Is(const tp_obj& s, const char* word)
{
    const size_t n = std::strlen(word);
    return s.type == TP_STRING && static_cast<size_t>(s.len) == n && std::memcmp(s.chars, word, n) == 0;
}

std::u16string LanguageText(std::string id, bool oneLine)
{
    if (id.empty()) return std::u16string();
    if (id == "__unit_name__") id = "GENERAL_IDLE";
    std::u16string text = GetBridgeHost()->GetGlobalString(id);
    // Done before the callers' closing replacement could turn these into line breaks: a text A\nB,
    // with the two characters backslash and n, comes out as "AB".
    if (oneLine) WStringReplaceAll(text, kBackslashN, u"");
    return text;
}

// A colour code ("^rrggbb^", "^oldclr^"): it changes how the text after it looks, and adds no words.
bool IsColourCode(const std::u16string& text)
{
    // The length test keeps a lone "^" from counting as both ends. A text with a space is taken
    // for words even when it begins and ends with "^".
    return text.size() >= 2 && text.front() == u'^' && text.back() == u'^' && text.find(u' ') == std::u16string::npos;
}

// Writes a rich text's pieces. A language text that holds the place of an amount (see AmountText) takes
// the number that follows it; amounts that follow one another, with nothing but colour codes between them,
// are joined by a comma.
class RichWriter {
public:
    // Keeps a reference to the string, which must outlive the writer because the destructor may
    // still add to it.
    explicit RichWriter(std::u16string& out) : mOut(out) {}
    ~RichWriter() { Flush(); }
    RichWriter(const RichWriter&) = delete;
    RichWriter& operator=(const RichWriter&) = delete;

    void Text(const std::string& id, bool oneLine)
    {
        // A pattern still waiting from an earlier piece goes out first, so the pieces keep their
        // order.
        Flush();
        const std::u16string text = LanguageText(id, oneLine);
        if (IsAmountPattern(text)) {
            // Nothing is written yet: Digit fills the pattern in, and any other piece, or the
            // writer's end, writes it unfilled.
            mPattern = text;
            mPending = true;
            return;
        }
        // Real words end a run of amounts. Colour codes and empty texts leave mAmountEnd alone, so
        // the next amount still gets its comma.
        if (!IsColourCode(text) && !text.empty()) mAmountEnd = std::u16string::npos;
        mOut += text;
    }
    void Digit(int32_t number)
    {
        // With no pattern waiting, the number is ordinary text, so two such numbers in a row get
        // no comma between them.
        if (!mPending) {
            Plain(Widen(std::to_string(number)));
            return;
        }
        mPending = false;
        // The comma goes right after the earlier amount, not at the end of the text. If that
        // amount was written as "5 A" and "^oldclr^" followed, mAmountEnd is 3 and the text
        // becomes "5 A,^oldclr^" before the new amount is added.
        if (mAmountEnd != std::u16string::npos) mOut.insert(mAmountEnd, u",");
        mOut += FormatAmount(mPattern, number);
        mAmountEnd = mOut.size();
    }
    void Plain(const std::u16string& text)
    {
        Flush();
        if (!text.empty()) mAmountEnd = std::u16string::npos;
        mOut += text;
    }

private:
    // A pattern no number followed stands as it is.
    void Flush()
    {
        if (!mPending) return;
        mPending = false;
        // The unfilled pattern now stands as words after the last amount, so a later amount must
        // not be joined to it.
        mAmountEnd = std::u16string::npos;
        mOut += mPattern;
    }

    std::u16string& mOut;
    // Meaningful only while mPending is true; it keeps its old text afterwards.
    std::u16string mPattern;
    bool mPending = false;
    // The index in mOut just past the last amount, or npos when there was none or words have
    // followed it.
    size_t mAmountEnd = std::u16string::npos;
};

// The one-word kinds; false for any other word.
bool AppendWord(const std::string& word, RichWriter& out)
{
    // Callers try this before the kinds that take a value, so a word handled here never uses up a
    // following value.
    if (word == "space")
        out.Plain(u" ");
    else if (word == "newline")
        out.Plain(u"\n");
    else if (word == "comma")
        out.Plain(u",");
    else if (word == "playername")
        out.Plain(GetBridgeHost()->GetCurrentUserName());
    else
        return false;
    return true;
}

void AppendImage(const std::u16string& name, RichWriter& out)
{
    out.Plain(u"|" + name + u"|");
}

// One list item of the form [kind, value...].
void AppendListItem(tp_machine* tp, const tp_obj& item, RichWriter& out)
{
    // An item whose kind is not a string, or whose value has the wrong type for its kind, is
    // passed over without a message.
    const tp_obj kind = tp_list_get(tp, item, 0);
    if (kind.type != TP_STRING) return;
    const std::string word = TpStringToStd(kind);
    if (AppendWord(word, out)) return;
    const bool text = word == "text", textline = word == "textline";
    // Unknown kinds leave here, before a value is asked for that their list may not have.
    if (!text && !textline && word != "digit" && word != "image" && word != "debug") return;
    const tp_obj value = tp_list_get(tp, item, 1);
    if (text || textline) {
        if (value.type == TP_STRING) out.Text(TpStringToStd(value), textline);
    } else if (word == "digit") {
        if (value.type == TP_NUMBER) out.Digit(tp_int32(value.num));
    } else if (value.type == TP_STRING) {
        if (word == "image")
            AppendImage(Widen(value.chars, static_cast<size_t>(value.len)), out);
        else
            out.Plain(Widen(value.chars, static_cast<size_t>(value.len)));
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
    // The second "#" is written even when the value has the wrong type: ["digit", "x"] gives
    // "#digit#".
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
    {
        // The writer lives in its own block so that its destructor writes a waiting pattern before
        // the replacement below runs over the whole text.
        RichWriter writer(out);
        const int32_t n = tp_len_raw(tp, value);
        for (int32_t i = 0; i < n; i++) {
            const tp_obj item = tp_list_get(tp, value, i);
            if (item.type == TP_STRING)
                AppendWord(TpStringToStd(item), writer);
            else if (item.type == TP_LIST)
                AppendListItem(tp, item, writer);
        }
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
    {
        RichWriter writer(out);
        const size_t n = pieces.size();
        for (size_t i = 0; i < n; i++) {
            const AvString& piece = pieces[i];
            // Pieces that name no kind, an empty one included, are skipped here or two lines on.
            if (AppendWord(piece, writer)) continue;
            const bool text = piece == "text", textline = piece == "textline";
            if (!text && !textline && piece != "digit" && piece != "image" && piece != "debug") continue;
            if (i + 1 >= n) break;  // a kind that takes a value, with none left
            // Advancing i takes the value out of the loop's sight, so it is never read as a kind:
            // in "#text#space" the word "space" is a language id.
            const AvString& value = pieces[++i];
            if (text || textline)
                writer.Text(value, textline);
            else if (piece == "image")
                AppendImage(Widen(value), writer);
            else if (piece == "digit" && IsDecimal(value))
                writer.Digit(static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
            else
                writer.Plain(Widen(value));
        }
    }
    WStringReplaceAll(out, kBackslashN, u"\n");
    return out;
}

std::string RichListToCodeText(tp_machine* tp, const tp_obj& list)
{
    // Raises the script's type error for anything but a list; RichListToCode sorts out the other
    // types beforehand, so it never meets that error.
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
