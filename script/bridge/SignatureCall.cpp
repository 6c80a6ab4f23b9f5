/*
 * Calls a script function from native code, guided by a signature: one letter per input, then
 * optionally ">" and one result letter. Run first checks the letters against the kinds of the
 * native arguments, since the later steps cast untyped pointers on the strength of that check.
 * RunChecked then converts the inputs, looks up the callee, calls it and stores the result through
 * the argument after the inputs. For "is>i" the arguments are an integer, a text and the place for
 * an integer. Script values stay rooted throughout, because each allocation may collect.
 */
#include "script/bridge/SignatureCall.h"

#include "engine/EngineLog.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Sexy {

using namespace tinypy;

namespace {

bool IsInputLetter(char c)
{
    // strchr also finds a string's closing zero, so the end of a signature would pass for a letter
    // without the second test.
    return std::strchr("bifdsztIFDS", c) != nullptr && c != '\0';
}

bool IsResultLetter(char c)
{
    // The same letters as for inputs except "z", which has no result form.
    return std::strchr("ibfdstIFDS", c) != nullptr && c != '\0';
}

bool FitsInput(char letter, CallArg::Kind k)
{
    // Decides which union of native kinds each letter may read in ConvertInput, so the two
    // switches must change together. An array meant for output also fits as an input, since both
    // are read through the same pointer.
    switch (letter) {
    case 'b': return k == CallArg::kBool || k == CallArg::kInt;
    case 'i': return k == CallArg::kInt;
    case 'f':
    case 'd': return k == CallArg::kFloat || k == CallArg::kDouble;
    case 's': return k == CallArg::kText || k == CallArg::kStdText;
    case 'z': return k == CallArg::kText;
    case 't': return k == CallArg::kValue;
    case 'I': return k == CallArg::kIntArray || k == CallArg::kIntArrayOut;
    case 'F':
    case 'D': return k == CallArg::kFloatArray || k == CallArg::kFloatArrayOut;
    case 'S': return k == CallArg::kTextArray || k == CallArg::kTextArrayOut;
    default: return false;
    }
}

bool FitsResult(char letter, CallArg::Kind k)
{
    // StoreResult casts the argument's pointer by the letter, so a kind let through here wrongly
    // would be written as another type.
    switch (letter) {
    case 'i': return k == CallArg::kIntOut;
    case 'b': return k == CallArg::kBoolOut;
    case 'f':
    case 'd': return k == CallArg::kFloatOut || k == CallArg::kDoubleOut;
    case 's': return k == CallArg::kStdTextOut;
    case 't': return k == CallArg::kValueOut;
    case 'I': return k == CallArg::kIntArrayOut;
    case 'F':
    case 'D': return k == CallArg::kFloatArrayOut;
    case 'S': return k == CallArg::kTextArrayOut;
    default: return false;
    }
}

void Fatal(const std::string& text)
{
    GetBridgeHost()->ShowFatalError(text);
}

void ArgumentFault(const char* format, int index, const char* name, char letter, const char* signature)
{
    // The format must take an integer, a string, a character and a string, in that order. snprintf
    // cuts a message that is too long for the buffer.
    char text[512];
    std::snprintf(text, sizeof text, format, index, name, letter, signature);
    Fatal(text);
}

// Walks the signature against the arguments. Unknown letters are reported (the call goes on); anything
// that would hand a letter the wrong native value is reported and refuses the call.
bool CheckArguments(const char* name, const char* signature, const CallArg* args, int count)
{
    // The number of arguments matched so far, and so the index of the next one; messages add 1 to
    // count from one.
    int used = 0;
    const char* p = signature;
    for (; *p && *p != '>'; p++) {
        if (!IsInputLetter(*p)) {
            Fatal("NVm::Call - unknown parameter type (in)");
            // An unknown letter uses up no argument. RunChecked skips it in the same way, which
            // keeps letters and arguments in step.
            continue;
        }
        if (used >= count) {
            ArgumentFault("NVm::Call - argument %d of '%s' is missing for the letter '%c' of \"%s\"", used + 1, name,
                          *p, signature);
            return false;
        }
        if (!FitsInput(*p, args[used].kind)) {
            ArgumentFault("NVm::Call - argument %d of '%s' does not fit the letter '%c' of \"%s\"", used + 1, name, *p,
                          signature);
            return false;
        }
        used++;
    }
    // When ">" ends the signature, p[1] is the closing zero and no result is expected. Only the
    // one letter after ">" is looked at.
    if (*p == '>' && IsResultLetter(p[1])) {
        // With "is>i" and two arguments, used is 2 here and equals count, so the call is refused
        // with a message about result argument 3.
        if (used >= count || !FitsResult(p[1], args[used].kind)) {
            ArgumentFault("NVm::Call - result argument %d of '%s' does not fit the letter '%c' of \"%s\"", used + 1,
                          name, p[1], signature);
            return false;
        }
        used++;
    }
    // Catches arguments left over: "i" given two arguments ends with used at 1 and count at 2.
    if (used != count) {
        char text[512];
        std::snprintf(text, sizeof text, "NVm::Call - '%s' is given %d arguments but \"%s\" takes %d", name, count,
                      signature, used);
        Fatal(text);
        return false;
    }
    return true;
}

template <class Array, class Convert>
tp_obj ArrayToList(tp_machine* tp, const void* array, Convert convert)
{
    // A null array reaches the script as an empty list, not as None.
    if (!array) return tp_make_list(tp);
    return ItemsToTpList(tp, *static_cast<const Array*>(array), convert);
}

tp_obj TextValue(tp_machine* tp, const char* text)
{
    // A null text becomes an empty string, and strlen is never run on it.
    return tp_make_string_copy(tp, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

tp_obj ConvertInput(tp_machine* tp, char letter, const CallArg& a)
{
    switch (letter) {
    // An integer given for "b" is reduced to a truth value, so 7 reaches the script as 1.
    case 'b': return tp_number((a.kind == CallArg::kBool ? a.b : a.i != 0) ? 1 : 0);
    case 'i': return tp_number(static_cast<double>(a.i));
    case 'f':
    // Float and double arguments are both read from the same double field, so the two letters need
    // no separate handling.
    case 'd': return tp_number(a.d);
    case 's':
        if (a.kind == CallArg::kStdText) return StdStringToTp(tp, *a.str);
        return TextValue(tp, a.text);
    case 'z': return tp_make_string(a.text ? a.text : "");
    case 't': return *a.value;
    // The arrays travel in the out pointer even when they serve as inputs.
    case 'I': return ArrayToList<AvArray<int32_t>>(tp, a.out, [](int32_t v) { return tp_number(v); });
    case 'F':
    case 'D': return ArrayToList<AvArray<float>>(tp, a.out, [](float v) { return tp_number(v); });
    case 'S':
        return ArrayToList<AvArray<AvString>>(tp, a.out, [tp](const AvString& s) { return StdStringToTp(tp, s); });
    default: return tp_None;
    }
}

// Keeps several values reachable for the length of a call (pushed onto the machine's native roots
// like TpRootGuard, and popped together).
class CallRoots {
public:
    explicit CallRoots(tp_machine* tp) : mTp(tp) {}
    ~CallRoots()
    {
        // Popping from the first place drops every value pushed after it too, so roots pushed
        // during this object's life must be popped before it ends. With nothing pushed, mFirst is
        // still -1 and the roots are left alone.
        if (mFirst >= 0) tp_pop_roots(mTp, mFirst);
    }
    CallRoots(const CallRoots&) = delete;
    CallRoots& operator=(const CallRoots&) = delete;

    void Add(const tp_obj& v)
    {
        const int32_t place = tp_push_root(mTp, v);
        if (mFirst < 0) mFirst = place;
    }

private:
    tp_machine* mTp;
    int32_t mFirst = -1;  // the place of the first value pushed
};

tp_obj FindCallee(tp_machine* tp, const SignatureCall::Callee& callee)
{
    const tp_obj name = tp_make_string(callee.name);
    // An object, when given, wins over the module name, which is then not read.
    if (callee.object) return tp_get(tp, *callee.object, name);
    const tp_obj module = tp_get(tp, tp_get_modules(tp), tp_make_string(callee.module));
    return tp_get(tp, module, name);
}

template <class T, class Read>
void AppendListItems(tp_machine* tp, const tp_obj& value, void* out, Read read)
{
    // A result that is not a list raises the script's type error before the array is touched.
    tp_type(tp, TP_LIST, value);
    auto* array = static_cast<AvArray<T>*>(out);
    const int32_t n = tp_len_raw(tp, value);
    // Items are added behind what the array already holds: an array with 1 and a returned list of
    // 2 and 3 ends as 1, 2, 3.
    for (int32_t i = 0; i < n; i++) array->Add(read(tp_list_get(tp, value, i)));
}

void StoreResult(tp_machine* tp, char letter, const tp_obj& value, const CallArg& a)
{
    // "b" and "t" are handled before the None test below because None is a real result for them:
    // it stores false for "b" and None itself for "t".
    if (letter == 'b') {
        *static_cast<bool*>(a.out) = tp_truth(tp, value);
        return;
    }
    if (letter == 't') {
        *static_cast<tp_obj*>(a.out) = value;
        return;
    }
    if (value.type == TP_NONE) return;  // the callee returned nothing: the caller's value stays
    switch (letter) {
    // The fraction is dropped, so a returned 3.9 is stored as 3; a value that is not a number
    // raises the type error and stores nothing.
    case 'i': *static_cast<int32_t*>(a.out) = tp_int32(tp_type(tp, TP_NUMBER, value).num); return;
    case 'f':
    case 'd':
        // Both letters accept either width, so the kind, not the letter, tells how many bytes the
        // caller's variable has.
        if (a.kind == CallArg::kDoubleOut)
            *static_cast<double*>(a.out) = tp_type(tp, TP_NUMBER, value).num;
        else
            *static_cast<float*>(a.out) = static_cast<float>(tp_type(tp, TP_NUMBER, value).num);
        return;
    case 's': *static_cast<std::string*>(a.out) = TpStringToStd(tp_type(tp, TP_STRING, value)); return;
    case 'I':
        AppendListItems<int32_t>(tp, value, a.out,
                                 [tp](const tp_obj& v) { return tp_int32(tp_type(tp, TP_NUMBER, v).num); });
        return;
    case 'F':
    case 'D':
        AppendListItems<float>(tp, value, a.out,
                               [tp](const tp_obj& v) { return static_cast<float>(tp_type(tp, TP_NUMBER, v).num); });
        return;
    case 'S':
        AppendListItems<AvString>(tp, value, a.out,
                                  [tp](const tp_obj& v) { return TpToAvString(tp_type(tp, TP_STRING, v)); });
        return;
    default: return;
    }
}

}  // namespace

void SignatureCall::Run(tp_machine* tp, const Callee& callee, const char* signature, const CallArg* args, int count)
{
    // A null signature means a call with no inputs and no wanted result.
    if (!signature) signature = "";
    // Must come before RunChecked, which indexes args and casts their pointers without testing
    // them again.
    if (!CheckArguments(callee.name, signature, args, count)) {
        EngineLog("NVm::Call - '%s' was not called", callee.name);
        return;
    }
    // A stopped machine (the program is closing) is called no more: its scripts may not return, or may lack
    // modules its loading never reached. Its callers go on with their results as they were; the machine
    // wrote where it stopped to the log.
    if (tp_is_interrupted(tp)) return;
    // Only the interruption is caught; other exceptions, such as a script error that is thrown,
    // pass on to the caller.
    try {
        RunChecked(tp, callee, signature, args, count);
    } catch (const tp_interrupted&) {
        EngineLog("NVm::Call - '%s' stopped: its machine was interrupted", callee.name);
    }
}

void SignatureCall::RunChecked(tp_machine* tp, const Callee& callee, const char* signature, const CallArg* args,
                               int count)
{
    // The object and every script value passed in ("t") are held only by the caller: they must survive
    // the allocations of the conversions before them.
    CallRoots roots(tp);
    if (callee.object) roots.Add(*callee.object);
    for (int i = 0; i < count; i++) {
        // All of these are rooted before the first conversion, because converting an early text
        // could otherwise collect a value that stands later in the list.
        if (args[i].kind == CallArg::kValue) roots.Add(*args[i].value);
    }
    // The converted arguments are rooted as they are made: making the next one may collect.
    std::vector<tp_obj> inputs;
    // Each input uses one argument, so count is an upper limit on the inputs.
    inputs.reserve(static_cast<size_t>(std::max(count, 0)));
    int used = 0;
    const char* p = signature;
    for (; *p && *p != '>'; p++) {
        if (!IsInputLetter(*p)) continue;
        // After this loop used is the index of the result argument, if there is one: with "is>i"
        // the inputs are args[0] and args[1], and used stops at 2.
        inputs.push_back(ConvertInput(tp, *p, args[used++]));
        roots.Add(inputs.back());
    }
    const tp_obj fn = FindCallee(tp, callee);
    // Building the parameter list allocates, so the function is rooted first.
    roots.Add(fn);
    const tp_obj params = tp_params_from_array(tp, static_cast<int32_t>(inputs.size()), inputs.data());
    const tp_obj result = tp_call(tp, fn, params);
    // The loop left p on ">" or on the closing zero. Without a known result letter, the returned
    // value is dropped.
    if (*p == '>' && IsResultLetter(p[1])) StoreResult(tp, p[1], result, args[used]);
}

}  // namespace Sexy
