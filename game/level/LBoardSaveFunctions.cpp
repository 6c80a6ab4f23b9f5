/*
 * Moves script values between the tinypy machine and the container passed to each function.
 * SaveSimple and LoadSimple walk a value recursively, writing or expecting a kind byte before each
 * one, while the other functions give the script single steps such as an int, a tag byte or a
 * cursor move. Raw ints and bytes carry no mark of their type, so a script must read them in the
 * order in which it wrote them. The reading functions run inside Guarded, which turns C++
 * exceptions into script errors and restores the machine's root stack.
 */
#include "game/level/LBoardSaveFunctions.h"

#include "core/AvString.h"
#include "game/items/NRes.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptArgs.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeRegistries.h"
#include "serialize/SerializeTags.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Sexy {

using namespace tinypy;
using ScriptArgs::TakeInt;
using ScriptArgs::TakeString;

namespace {

// The kinds reuse the stream's own tags. A number or string value therefore starts with two tag
// bytes: the kind written here and the one that belongs to its float or string record.
constexpr unsigned char kKindNone = kSerializeTagNone;
constexpr unsigned char kKindNumber = kSerializeTagFloat;
constexpr unsigned char kKindString = kSerializeTagString;
constexpr unsigned char kKindDict = kSerializeTagDict;
// Room taken at once for a saved dict's pairs; a larger (or damaged) count grows as its pairs are read.
constexpr int32_t kPairsReserved = 64;

// A stream the script cannot write or read; turned into a script error once the native roots are back.
struct StreamFailure {
    std::string text;
};

// Being noreturn, it can end a branch that has no value to give, such as the one in ReadSimple
// where no key was read.
[[noreturn]] void Fail(const char* text)
{
    throw StreamFailure{text};
}

// Runs body; a damaged stream or an unrepresentable value becomes the script error
// "(LBoard.<function>) RuntimeError: <reason>" after the roots pushed meanwhile are released.
template <class Body>
auto Guarded(tp_machine* tp, const char* function, Body body) -> decltype(body())
{
    // The None pushed here only marks the present height of the root stack; popping to this place
    // also removes all that body pushed above it, however far it got.
    const int32_t place = tp_push_root(tp, tp_None);
    // Declared outside the try block so that the text outlives the exception object, and the
    // script error can be raised after the handlers have ended.
    std::string reason;
    try {
        auto result = body();
        tp_pop_roots(tp, place);
        return result;
    } catch (const SerializeError& error) {
        reason = error.what();
    } catch (const StreamFailure& failure) {
        reason = failure.text;
    }
    tp_pop_roots(tp, place);
    const std::string text = std::string("(LBoard.") + function + ") RuntimeError: " + reason;
    tp_throw(tp, tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size())));
}

void WriteKeyOrValueString(SerializeContainer& c, const tp_obj& text)
{
    // The text is taken by its stored length and not up to a zero byte, so a zero inside it does
    // not end it here.
    AvString value(std::string(text.chars, static_cast<size_t>(text.len)));
    c.SerializeString(&value);
}

void WriteFloat(SerializeContainer& c, double number)
{
    // Narrowing to single precision loses digits: 16777217 is saved as 16777216, while whole
    // numbers up to 16777216 come back exactly.
    float value = static_cast<float>(number);
    c.SerializeFloat(&value);
}

// Writes one value after its kind byte; depth counts the dictionaries around it. The dictionary
// {"a": 1} becomes the dict kind, the raw int 1, the string record "a", the number kind and a
// float record.
void WriteSimple(tp_machine* tp, SerializeContainer& c, const tp_obj& value, int32_t depth)
{
    switch (value.type) {
    case TP_NONE: c.WriteByte(kKindNone); return;
    case TP_NUMBER:
        c.WriteByte(kKindNumber);
        WriteFloat(c, value.num);
        return;
    case TP_STRING:
        c.WriteByte(kKindString);
        WriteKeyOrValueString(c, value);
        return;
    case TP_DICT: {
        // The outermost dictionary has depth 0, so 32 levels pass and the 33rd fails. This also
        // ends the recursion for a dictionary that contains itself.
        if (depth >= LBoardSaveFunctions::kMaxDictDepth) Fail("Serialized dictionaries are nested too deeply");
        c.WriteByte(kKindDict);
        // The count goes before the pairs, because the reader has no end mark and reads exactly
        // that many.
        c.WriteInt(tp_len_raw(tp, value));
        int32_t cursor = 0;
        tp_obj key;
        tp_obj entry;
        while (tp_dict_next(value, &cursor, &key, &entry)) {
            // A key gets no kind byte of its own: the tag of its float or string record is enough
            // for ReadSimple to tell the two apart.
            if (key.type == TP_NUMBER)
                WriteFloat(c, key.num);
            else if (key.type == TP_STRING)
                WriteKeyOrValueString(c, key);
            else
                Fail("Unknown save type...");
            WriteSimple(tp, c, entry, depth + 1);
        }
        return;
    }
    default: Fail("Unknown save type...");
    }
}

tp_obj ReadFloat(SerializeContainer& c)
{
    float value = 0.0f;
    c.SerializeFloat(&value);
    return tp_number(value);
}

tp_obj ReadString(tp_machine* tp, SerializeContainer& c)
{
    c.ExpectTag(kSerializeTagString, "Serialized is not String");
    const std::string_view text = c.ReadStringRawView();
    // The view does not own its characters, so the script string is made as a copy.
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

// The mirror of WriteSimple: it takes the kind byte, then reads what belongs to it. Any change to
// the layout must be made in both.
tp_obj ReadSimple(tp_machine* tp, SerializeContainer& c, int32_t depth)
{
    switch (c.ReadByte()) {
    case kKindNumber: return ReadFloat(c);
    case kKindString: return ReadString(tp, c);
    case kKindDict: {
        // The same limit as in writing; here it keeps a damaged stream from driving the recursion
        // ever deeper.
        if (depth >= LBoardSaveFunctions::kMaxDictDepth) Fail("Serialized dictionaries are nested too deeply");
        // The pairs are read first and the dict made from them at once (tp_make_dict_n sets them in order
        // without growing its table step by step); each stays rooted meanwhile.
        const int32_t place = tp_push_root(tp, tp_None);
        const int32_t count = c.ReadElementCount();
        std::vector<tp_obj> pairs;
        // Each pair takes two places: a count of 10 reserves 20 and a count of 100000 only 128, so
        // a false count cannot claim much memory in advance.
        pairs.reserve(static_cast<size_t>(std::min(count, kPairsReserved)) * 2);
        for (int32_t i = 0; i < count; ++i) {
            const unsigned char next = c.ReadByte();
            // Steps back over the tag just looked at, since ReadFloat and ReadString read it again
            // as part of the record.
            c.MoveReadPos(-1);
            tp_obj key;
            if (next == kSerializeTagFloat)
                key = ReadFloat(c);
            else if (next == kSerializeTagString)
                key = ReadString(tp, c);
            else
                Fail("Unknown load type...");
            // The key is rooted before its value is read, because reading the value can allocate,
            // and the collector does not see what the C++ vector holds.
            tp_push_root(tp, key);
            const tp_obj value = ReadSimple(tp, c, depth + 1);
            tp_push_root(tp, value);
            pairs.push_back(key);
            pairs.push_back(value);
        }
        const tp_obj dict = tp_make_dict_n(tp, count, pairs.data());
        // The pairs may lose their roots only now that the dictionary holds them. If a read fails
        // earlier, this line is skipped and Guarded releases the roots instead.
        tp_pop_roots(tp, place);
        return dict;
    }
    default: return tp_None;  // None, and kinds without a simple form (the byte stays consumed)
    }
}

}  // namespace

void LBoardSaveFunctions::Set(tp_machine* tp, tp_obj module, const char* name, tp_native_fn fn)
{
    tp_set(tp, module, tp_make_string(name), tp_make_native_function(tp, fn));
}

// The value is taken in any case, but a container that is not writing is left untouched.
tp_obj LBoardSaveFunctions::SaveSimple(tp_machine* tp, SerializeContainer* c)
{
    const tp_obj value = tp_next_param(tp);
    if (!c || !c->IsWriting()) return tp_None;
    return Guarded(tp, "SaveSimple", [&] {
        WriteSimple(tp, *c, value, 0);
        return tp_None;
    });
}

tp_obj LBoardSaveFunctions::LoadSimple(tp_machine* tp, SerializeContainer* c)
{
    if (!c || !c->IsReading()) return tp_None;
    return Guarded(tp, "LoadSimple", [&] { return ReadSimple(tp, *c, 0); });
}

// Serves the script names "SaveCount" and "AppendInt" alike. The int goes out without a tag; a
// script that wants one calls AppendSTINT first.
tp_obj LBoardSaveFunctions::AppendInt(tp_machine* tp, SerializeContainer* c)
{
    const int32_t value = TakeInt(tp);
    if (c) c->WriteInt(value);
    return tp_None;
}

tp_obj LBoardSaveFunctions::ReadInt(tp_machine* tp, SerializeContainer* c)
{
    if (!c) return tp_None;
    return Guarded(tp, "ReadInt", [&] { return tp_number(c->ReadInt()); });
}

// On a reading container it consumes one string record and drops it, so a script routine shared by
// save and load keeps the cursor in step.
tp_obj LBoardSaveFunctions::WriteStr(tp_machine* tp, SerializeContainer* c)
{
    AvString text = TakeString(tp);
    if (!c) return tp_None;
    if (c->IsWriting()) {
        c->SerializeString(&text);
    } else if (c->IsReading()) {
        Guarded(tp, "WriteStr", [&] {
            AvString dropped;
            c->SerializeString(&dropped);
            // Guarded keeps the body's result in a variable, which void would not allow; the 0 has
            // no other use.
            return 0;
        });
    }
    return tp_None;
}

// The counterpart of WriteStr: on a writing container it appends an empty string record and
// returns an empty string.
tp_obj LBoardSaveFunctions::ReadStr(tp_machine* tp, SerializeContainer* c)
{
    if (!c) return tp_None;
    if (c->IsWriting()) {
        AvString empty;
        c->SerializeString(&empty);
        return tp_make_string_copy(tp, "", 0);
    }
    if (!c->IsReading()) return tp_None;
    return Guarded(tp, "ReadStr", [&] { return ReadString(tp, *c); });
}

tp_obj LBoardSaveFunctions::AppendSTINT(tp_machine*, SerializeContainer* c)
{
    if (c) c->WriteByte(kSerializeTagInt);
    return tp_None;
}

tp_obj LBoardSaveFunctions::AppendSTSPECIAL(tp_machine*, SerializeContainer* c)
{
    if (c) c->WriteByte(kSerializeTagScriptObject);
    return tp_None;
}

tp_obj LBoardSaveFunctions::AppendByte(tp_machine* tp, SerializeContainer* c)
{
    const int32_t value = TakeInt(tp);
    // Keeps the low eight bits: 300 is written as 44 and -1 as 255, and ReadByte gives back those
    // unsigned values.
    if (c) c->WriteByte(static_cast<unsigned char>(static_cast<uint32_t>(value) & 0xFFu));
    return tp_None;
}

tp_obj LBoardSaveFunctions::ReadByte(tp_machine* tp, SerializeContainer* c)
{
    if (!c) return tp_None;
    return Guarded(tp, "ReadByte", [&] { return tp_number(c->ReadByte()); });
}

tp_obj LBoardSaveFunctions::GetAppendPos(tp_machine*, SerializeContainer* c)
{
    return c ? tp_number(c->GetAppendPos()) : tp_None;
}

tp_obj LBoardSaveFunctions::GetReadPos(tp_machine*, SerializeContainer* c)
{
    return c ? tp_number(c->GetReadPos()) : tp_None;
}

// Sets the read cursor to an absolute position, where MovePos shifts it by a signed distance.
tp_obj LBoardSaveFunctions::SetOffset(tp_machine* tp, SerializeContainer* c)
{
    const int32_t position = TakeInt(tp);
    if (!c) return tp_None;
    return Guarded(tp, "SetOffset", [&] {
        c->SetReadPos(position);
        return tp_None;
    });
}

tp_obj LBoardSaveFunctions::MovePos(tp_machine* tp, SerializeContainer* c)
{
    const int32_t delta = TakeInt(tp);
    if (!c) return tp_None;
    return Guarded(tp, "MovePos", [&] {
        c->MoveReadPos(delta);
        return tp_None;
    });
}

// Fills in an int whose value is known only later: a script notes GetAppendPos, say 40, appends 0,
// writes its records and then calls this with 40 and the real value.
tp_obj LBoardSaveFunctions::WriteIntAt(tp_machine* tp, SerializeContainer* c)
{
    const int32_t position = TakeInt(tp);
    const int32_t value = TakeInt(tp);
    if (!c) return tp_None;
    return Guarded(tp, "WriteIntAt", [&] {
        c->WriteIntAt(position, value);
        return tp_None;
    });
}

tp_obj LBoardSaveFunctions::DoRes(tp_machine* tp, SerializeContainer* c)
{
    // The argument is optional because only saving needs a bag; a load makes its own.
    const tp_obj argument = tp_params_left(tp) > 0 ? tp_next_param(tp) : tp_None;
    if (!c) return tp_None;
    if (c->IsWriting()) {
        const yasper::ptr<NRes> bag = GetNativePtrFromScript<NRes>(tp, argument, kResMagic);
        c->WriteByte(kSerializeTagRes);
        bag->SerializeWrapper(c);
        return tp_None;
    }
    if (!c->IsReading()) return tp_None;
    const yasper::ptr<NRes> bag = Guarded(tp, "DoRes", [&] {
        if (c->ReadByte() != kSerializeTagRes) Fail("Serialized is not NRes");
        // The pointer owns the new bag from the start, so it is freed if reading its contents
        // throws.
        yasper::ptr<NRes> read(new NRes());
        read->SerializeWrapper(c);
        return read;
    });
    // The script object is made only after the bag was read whole and Guarded has released its
    // roots.
    return CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class");
}

tp_obj LBoardSaveFunctions::GetCDataByUIID(tp_machine* tp, bool hasContext)
{
    const int32_t id = TakeInt(tp);
    if (id == 0 || !hasContext) return tp_None;
    // A shared object gets its shared reference; an object made through a plain record only an empty one.
    if (IsRegisteredId(id)) {
        yasper::ptr<ISerializeItem> item = GetSerializedItem(id);
        return item->ToScriptValue(item);
    }
    ISerializeItem* raw = nullptr;
    // Both tests are needed, as an id may be found with a null pointer stored under it.
    if (!GetSerializeItemRawRegistry().TryGet(id, &raw) || !raw) return tp_None;
    return raw->ToScriptValue(yasper::ptr<ISerializeItem>());
}

}  // namespace Sexy
