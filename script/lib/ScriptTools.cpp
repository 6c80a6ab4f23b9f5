/*
 * Gives scripts their debug dump and the "tools" module. The native functions read their arguments
 * from the machine one after the other, pass them to the player or the application's host, and
 * return a script value, None where there is nothing to report. The dump is recursive: tpSubTrace
 * turns one value into text and uses DumpMembers for containers, which calls back with a greater
 * depth until the limit ends it. ListToStr instead relies on a writer installed through
 * SetRichListWriter.
 */
#include "script/lib/ScriptTools.h"

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "script/lib/IRichListWriter.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/NPlayer.h"
#include "script/vm/Tinypy.h"

#include <atomic>
#include <cstdio>

namespace tinypy {

namespace {

using Sexy::GetScriptHost;
using Sexy::NPlayer;

// Null until a writer is set; the pointer is borrowed, and nothing here deletes it.
std::atomic<Sexy::IRichListWriter*> gListWriter{nullptr};

tp_obj Flag(bool on)
{
    return tp_number(on ? 1 : 0);
}

Sexy::AvString NameArg(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    return Sexy::AvString(name.chars, static_cast<size_t>(name.len));
}

// A script function without arguments that calls the player's method.
template <void (NPlayer::*Call)()>
tp_obj CallPlayer(tp_machine*)
{
    (NPlayer::Instance()->*Call)();
    return tp_None;
}

// A script function taking a sample's name that calls the player's method with it.
template <void (NPlayer::*Call)(const Sexy::AvString&)>
tp_obj CallPlayerWithName(tp_machine* tp)
{
    (NPlayer::Instance()->*Call)(NameArg(tp));
    return tp_None;
}

bool TruthArg(tp_machine* tp)
{
    return tp_truth(tp, tp_next_param(tp));
}

int IntArg(tp_machine* tp)
{
    return tp_int32(tp_next_param(tp, TP_NUMBER).num);
}

// Appends the dumps of a container's members, ", " only between two members that both show.
void DumpMembers(tp_machine* tp, const tp_obj& value, int depth, std::string& out)
{
    // Says whether the member just before this one gave text; an empty one resets it, so no
    // separator follows a gap.
    bool previousShown = false;
    const int32_t n = tp_len_raw(tp, value);
    for (int32_t i = 0; i < n; i++) {
        std::string member;
        if (value.type == TP_LIST) {
            member = tpSubTrace(tp, tp_list_get(tp, value, i), depth + 1);
        } else {
            // tp_iter turns the running index into a key here; the value is then looked up through
            // a raw view of the dict.
            const tp_obj key = tp_iter(tp, value, tp_number(i));
            const std::string k = tpSubTrace(tp, key, depth + 1);
            const std::string v = tpSubTrace(tp, tp_get(tp, tp_dict_as(value, TP_DICT_RAW), key), depth + 1);
            // At depth 2 key and value are both empty, so the pair vanishes: {"a": {"b": 1}} shows
            // as {'a': {}}.
            if (!k.empty() || !v.empty()) member = k + ": " + v;
        }
        if (member.empty()) {
            previousShown = false;
            continue;
        }
        if (previousShown) out += ", ";
        out += member;
        previousShown = true;
    }
}

// A dict with "__str__" is shown by what that function returns, so a dump can run script code. A
// "__str__" that is no function gives an empty text, and a result that is no string gives
// "__ERROR__".
std::string DumpDict(tp_machine* tp, const tp_obj& value, int depth)
{
    const tp_obj key = tp_make_string("__str__");
    if (tp_truth(tp, tp_has(tp, value, key))) {
        const tp_obj fn = tp_get(tp, value, key);
        if (fn.type != TP_FNC) return std::string();
        const tp_obj text = tp_call(tp, fn, tp_params_from_args(tp));
        if (text.type != TP_STRING) return "__ERROR__";
        return std::string(text.chars, static_cast<size_t>(text.len));
    }
    std::string out = "{";
    DumpMembers(tp, value, depth, out);
    return out + "}";
}

// "TP: " (for trace) and the dump of each argument, one blank between them.
std::string DumpArguments(tp_machine* tp)
{
    std::string text;
    bool first = true;
    while (tp_params_left(tp) > 0) {
        const tp_obj v = tp_next_param(tp);
        // Rooted because the dump may call a "__str__" and so run the machine while v is still
        // needed.
        TpRootGuard keep(tp, v);
        if (!first) text += ' ';
        text += tpSubTrace(tp, v, 0);
        first = false;
    }
    return text;
}

tp_obj PlaySound(tp_machine* tp)
{
    NPlayer::Instance()->PlaySound(NameArg(tp), false, 0);
    return tp_None;
}

tp_obj PlaySoundRandom(tp_machine* tp)
{
    const tp_obj list = tp_next_param(tp, TP_LIST);
    const int32_t n = tp_len_raw(tp, list);
    // An empty list plays nothing, and a single name is taken without drawing a random number; for
    // three names the host is given the bounds 0 and 2.
    if (n == 0) return tp_None;
    const int index = n == 1 ? 0 : GetScriptHost()->RandomInt(0, n - 1);
    // The element's type is checked here, as the list itself may hold anything.
    const tp_obj name = tp_type(tp, TP_STRING, tp_list_get(tp, list, index));
    NPlayer::Instance()->PlaySound(Sexy::AvString(name.chars, static_cast<size_t>(name.len)), false, 0);
    return tp_None;
}

tp_obj PlaySoundCycled(tp_machine* tp)
{
    NPlayer::Instance()->PlaySoundCycled(NameArg(tp));
    return tp_None;
}

tp_obj Mute(tp_machine* tp)
{
    if (TruthArg(tp))
        GetScriptHost()->Mute(false);
    else
        GetScriptHost()->Unmute(false);
    return tp_None;
}

tp_obj SetFullscreen(tp_machine* tp)
{
    // The host's flag has the opposite sense: a true argument is passed on as false.
    GetScriptHost()->SwitchScreenMode(!TruthArg(tp));
    return tp_None;
}

tp_obj SetGraphicCursor(tp_machine* tp)
{
    GetScriptHost()->SetGraphicCursor(TruthArg(tp));
    return tp_None;
}

tp_obj SetSoundVolume(tp_machine* tp)
{
    GetScriptHost()->SetGlobalSoundVolume(IntArg(tp));
    return tp_None;
}

tp_obj SetMusicVolume(tp_machine* tp)
{
    GetScriptHost()->SetGlobalMusicVolume(IntArg(tp));
    return tp_None;
}

// The host's answer: 1 written, 2 not for want of room on the disk, 0 not for another reason.
tp_obj SaveSettings(tp_machine*)
{
    return tp_number(GetScriptHost()->WriteSettings());
}

tp_obj GetSoundVolume(tp_machine*)
{
    return tp_number(GetScriptHost()->GetSoundVolume());
}

tp_obj GetMusicVolume(tp_machine*)
{
    return tp_number(GetScriptHost()->GetMusicVolume());
}

tp_obj SwitchLanguage(tp_machine*)
{
    GetScriptHost()->NextLanguage();
    GetScriptHost()->LanguageReloaded();
    return tp_None;
}

tp_obj HasManyLanguages(tp_machine*)
{
    return Flag(GetScriptHost()->HasManyLanguages());
}

// The application shuts down at the end of the current main-loop turn; the script goes on meanwhile.
tp_obj Exit(tp_machine*)
{
    KMiscTools::pause(100, false);
    GetScriptHost()->Shutdown();
    return tp_None;
}

tp_obj Rand(tp_machine* tp)
{
    // Two statements fix the order of reading; inside one call C++ could evaluate the second
    // argument first.
    const int low = IntArg(tp);
    const int high = IntArg(tp);
    return tp_number(GetScriptHost()->RandomInt(low, high));
}

// random(), random(upper), random(x, upper): a real in [0, upper).
tp_obj Random(tp_machine* tp)
{
    double upper = 1;
    // Each pass overwrites upper, so the last argument read wins: random(3, 8) uses 8 and ignores
    // the 3, and random() keeps 1.
    for (int i = 0; i < 2 && tp_params_left(tp) > 0; i++) upper = tp_next_param(tp, TP_NUMBER).num;
    return tp_number(GetScriptHost()->RandomFloat(0, upper));
}

tp_obj IsWindowed(tp_machine*)
{
    return Flag(GetScriptHost()->IsWindowed());
}

tp_obj IsMuted(tp_machine*)
{
    return Flag(GetScriptHost()->IsMuted());
}

tp_obj IsCustomCursor(tp_machine*)
{
    return Flag(GetScriptHost()->IsCustomCursor());
}

// "IsDebug" and "IsCheated": a release build, never cheated.
tp_obj IsDebug(tp_machine*)
{
    return tp_number(0);
}

tp_obj ListToStr(tp_machine* tp)
{
    const tp_obj v = tp_next_param(tp);
    // None becomes an empty text, a string comes back unchanged, and other values that are no list
    // give a marker text instead of an exception.
    if (v.type == TP_NONE) return tp_make_string("");
    if (v.type == TP_STRING) return v;
    if (v.type != TP_LIST) return tp_make_string("not_a_list");
    // Loaded once, so the pointer tested is the one called even if SetRichListWriter swaps it
    // meanwhile; the old writer must stay alive until such calls are over.
    Sexy::IRichListWriter* writer = gListWriter.load();
    const std::string text = writer ? writer->ListToCode(tp, v) : std::string();
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

std::string tpSubTrace(tp_machine* tp, const tp_obj& value, int depth)
{
    // The outermost value has depth 0 and its members 1; the test comes first, so no "__str__" is
    // called further down.
    if (depth > 1) return std::string();
    char buffer[32];
    switch (value.type) {
    case TP_NONE: return "__None__";
    case TP_NUMBER: std::snprintf(buffer, sizeof buffer, "%d", tp_int32(value.num)); return buffer;
    // Apostrophes inside the string are not escaped: it's is shown as 'it's'.
    case TP_STRING: return "'" + std::string(value.chars, static_cast<size_t>(value.len)) + "'";
    case TP_DICT: return DumpDict(tp, value, depth);
    case TP_LIST: {
        std::string out = "[";
        DumpMembers(tp, value, depth, out);
        return out + "]";
    }
    case TP_FNC: return "__Function__";
    case TP_DATA: return "__DATA__";
    default: return std::string();
    }
}

tp_obj tp_builtin_mbox(tp_machine* tp)
{
    Sexy::IScriptHost* host = GetScriptHost();
    // Needs both switches; otherwise the argument is not even read.
    if (!host->IsTpMbox() || !host->IsTpLog()) return tp_None;
    const tp_obj text = tp_next_param(tp, TP_STRING);
    EngineLog("%.*s", text.len, text.chars);
    return tp_None;
}

tp_obj tp_builtin_trace(tp_machine* tp)
{
    // Leaves before the dump, so with the log off no "__str__" runs.
    if (!GetScriptHost()->IsTpLog()) return tp_None;
    const std::string text = "TP: " + DumpArguments(tp);
    EngineLog("%s", text.c_str());
    return tp_None;
}

tp_obj tp_builtin_to_str(tp_machine* tp)
{
    // With the log off the script gets None here, not an empty string.
    if (!GetScriptHost()->IsTpLog()) return tp_None;
    const std::string text = DumpArguments(tp);
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

tp_obj tp_make_tools_module(tp_machine* tp)
{
    const struct {
        const char* name;
        tp_native_fn fn;
    } functions[] = {
        {"PlaySound", PlaySound},
        {"PlaySoundRandom", PlaySoundRandom},
        {"PlayNextMusic", CallPlayer<&NPlayer::PlayNextMusic>},
        {"PlayCaveMusic", CallPlayer<&NPlayer::PlayCaveMusic>},
        {"PlayMenuMusic", CallPlayer<&NPlayer::PlayMenuMusic>},
        {"StopMusic", CallPlayer<&NPlayer::StopMusic>},
        {"PlayMenuMusicIfStopped", CallPlayer<&NPlayer::PlayMenuMusicIfStopped>},
        {"PlaySoundCycled", PlaySoundCycled},
        {"StopSoundCycled", CallPlayerWithName<&NPlayer::StopSoundCycled>},
        {"StopSoundCycledFast", CallPlayerWithName<&NPlayer::StopSoundCycledFast>},
        {"StopFonSound", CallPlayer<&NPlayer::StopFonSound>},
        {"Mute", Mute},
        {"SetFullscreen", SetFullscreen},
        {"SetGraphicCursor", SetGraphicCursor},
        {"SetSoundVolume", SetSoundVolume},
        {"SetMusicVolume", SetMusicVolume},
        {"SaveSettings", SaveSettings},
        {"GetSoundVolume", GetSoundVolume},
        {"GetMusicVolume", GetMusicVolume},
        {"SwitchLanguage", SwitchLanguage},
        {"HasManyLanguages", HasManyLanguages},
        {"Exit", Exit},
        {"Rand", Rand},
        {"random", Random},
        {"IsWindowed", IsWindowed},
        {"IsMuted", IsMuted},
        {"IsCustomCursor", IsCustomCursor},
        {"IsDebug", IsDebug},
        {"IsCheated", IsDebug},
        {"ListToStr", ListToStr},
    };
    tp_obj tools = tp_make_dict(tp);
    // The new dict is rooted because the loop below creates a function object for each entry.
    TpRootGuard keep(tp, tools);
    // The names are string literals, so their characters outlive the local table.
    for (const auto& f : functions) tp_set(tp, tools, tp_make_string(f.name), tp_make_native_function(tp, f.fn));
    return tools;
}

}  // namespace tinypy

namespace Sexy {

// Returns the writer that was set before, so a caller can put it back; null takes the writer away,
// and ListToStr then gives an empty text for lists.
IRichListWriter* SetRichListWriter(IRichListWriter* writer)
{
    return tinypy::gListWriter.exchange(writer);
}

IRichListWriter* GetRichListWriter()
{
    return tinypy::gListWriter.load();
}

}  // namespace Sexy
