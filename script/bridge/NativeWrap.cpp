/*
 * Reads, checks and stores the "cdata" entry that ties a script object to its native holder.
 * GetNative and GetNativePtr go through FindHolder, which raises a different TypeError for each
 * kind of mismatch; SetNativeInScript uses the looser FindRawHolder, because the holder it fills
 * may still be empty. The script initialisers store a data value in self, either newly made or
 * passed in as the second parameter.
 */
#include "script/bridge/NativeWrap.h"

#include "engine/EngineLog.h"
#include "script/bridge/TpFields.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

struct AccessorTexts {
    const char* name;
    const char* notObject;
    const char* notHolder;
    const char* wrongMagic;
    const char* wrongKind;
    const char* wrongType;
    const char* unbound;  // a raw holder that was never filled
    const char* gone;     // a holder whose native object has died
};

const AccessorTexts kGetNativeTexts = {
    "GetNative",
    "(GetNative) TypeError: the value is not an object",
    "(GetNative) TypeError: the object's cdata holds no native object",
    "(GetNative) TypeError: the object's cdata is of another kind of native object",
    "(GetNative) TypeError: the object's native object is counted, not raw",
    "(GetNative) TypeError: the object's native object is of another type",
    "(GetNative) TypeError: no native object is bound to this instance",
    "(GetNative) TypeError: the object's native object is gone",
};

const AccessorTexts kGetNativePtrTexts = {
    "GetNativePtr",
    "(GetNativePtr) TypeError: the value is not an object",
    "(GetNativePtr) TypeError: the object's cdata holds no native object",
    "(GetNativePtr) TypeError: the object's cdata is of another kind of native object",
    "(GetNativePtr) TypeError: the object's native object is raw, not counted",
    "(GetNativePtr) TypeError: the object's native object is of another type",
    "(GetNativePtr) TypeError: no native object is bound to this instance",
    "(GetNativePtr) TypeError: the object's native object is gone",
};

// object["cdata"], read from the object's own table so that no "__get__" hook runs while the calling
// native function's arguments still wait in the parameter list. A missing entry raises the KeyError.
tp_obj ReadCData(tp_machine* tp, const tp_obj& object)
{
    // Only this copy is switched to raw; it refers to the same table, and the caller's object
    // keeps its kind.
    tp_obj raw = object;
    raw.kind = TP_DICT_RAW;
    return tp_get(tp, raw, tp_make_string("cdata"));
}

}  // namespace

namespace detail {

// The checks run from the outside in, each relying on the one before. For example, a drawer (magic
// 103) read by GetNative before SetNativeInScript passes the magic and raw checks, but object and
// type are both null, so the unbound text is raised; once filled and later cleared, it still has
// its type and gets the gone text.
NativeHolder* FindHolder(tp_machine* tp, const tp_obj& object, int32_t magic, const std::type_info& type,
                         Accessor accessor)
{
    const AccessorTexts& texts = accessor == Accessor::kGetNative ? kGetNativeTexts : kGetNativePtrTexts;
    if (object.type == TP_NONE) {
        EngineLog("%s parameter is None", texts.name);
        tp_print_traceback(tp, true);
    }
    if (object.type != TP_DICT) tp_raise(tp, texts.notObject);
    const tp_obj cdata = ReadCData(tp, object);
    NativeHolder* holder = HolderOf(cdata);
    if (!holder) tp_raise(tp, texts.notHolder);
    if (cdata.magic != magic) tp_raise(tp, texts.wrongMagic);
    const NativeHolder::Kind kind = accessor == Accessor::kGetNative ? NativeHolder::kRaw : NativeHolder::kCounted;
    // CountedPointerOf reinterprets the counted bytes, which hold a pointer only in a counted
    // holder, so the kind must be settled here.
    if (holder->kind != kind) tp_raise(tp, texts.wrongKind);
    // A holder keeps its type when its object dies, so an empty one without a type was never filled.
    if (!holder->object) tp_raise(tp, holder->type ? texts.gone : texts.unbound);
    // The match is exact: a holder filled as a derived class is refused when its base is asked
    // for, since object is a void pointer and is cast straight back to T.
    if (!holder->type || *holder->type != type) tp_raise(tp, texts.wrongType);
    return holder;
}

// Neither magic nor fill state is checked, so an empty holder can be filled and a filled one
// refilled. Counted holders are refused because replacing object would leave it out of step with
// the counted pointer stored beside it.
NativeHolder* FindRawHolder(tp_machine* tp, const tp_obj& object)
{
    if (object.type == TP_NONE) {
        ReportNoneParameter(tp, "SetNativeInScript");
        tp_raise(tp, "(SetNativeInScript) TypeError: the value is not an object");
    }
    NativeHolder* holder = GetCDataHolder(tp, object);
    if (holder->kind != NativeHolder::kRaw)
        tp_raise(tp, "(SetNativeInScript) TypeError: the object's native object is counted, not raw");
    return holder;
}

tp_obj NewPlainDictWithCData(tp_machine* tp, const tp_obj& cdata)
{
    // Nothing else need refer to the new data value yet, so it stays rooted while the dict is made
    // and filled.
    TpRootGuard keepData(tp, cdata);
    tp_obj dict = tp_make_dict(tp);
    TpRootGuard keepDict(tp, dict);
    tp_set(tp, dict, tp_make_string("cdata"), cdata);
    return dict;
}

tp_obj CallClassWith(tp_machine* tp, const char* className, const tp_obj& cdata)
{
    TpRootGuard keepData(tp, cdata);
    // Classes are looked up by name among the builtins; the guard keeps cdata alive until
    // "__init__" has stored it.
    const tp_obj cls = tp_get(tp, tp_get_builtins(tp), tp_make_string(className));
    return tp_call(tp, cls, tp_params_from_args(tp, cdata));
}

}  // namespace detail

NativeHolder* GetCDataHolder(tp_machine* tp, tp_obj object)
{
    if (object.type == TP_NONE) ReportNoneParameter(tp, "GetCDataHolder");
    if (object.type != TP_DICT) tp_raise(tp, "(GetCDataHolder) TypeError: the value is not an object");
    NativeHolder* holder = HolderOf(ReadCData(tp, object));
    if (!holder) tp_raise(tp, "(GetCDataHolder) TypeError: the object's cdata holds no native object");
    return holder;
}

tp_obj InitEmptyCData(tp_machine* tp, int32_t magic)
{
    tp_obj self = tp_next_param(tp, TP_DICT);
    self.kind = TP_DICT_RAW;  // no "__set__" hook runs
    // Making the data value below allocates in the machine, so self is rooted first.
    TpRootGuard keepSelf(tp, self);
    const tp_obj cdata = MakeHolderData(tp, magic, NewRawHolder(tp), &ReleaseRawHolder);
    tp_set(tp, self, tp_make_string("cdata"), cdata);
    return tp_None;
}

tp_obj TakeSelfWithCData(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_DICT);
    const tp_obj cdata = tp_next_param(tp, TP_DATA);
    // The store goes through a raw copy so that self is returned with its original kind to the
    // completion step.
    tp_obj raw = self;
    raw.kind = TP_DICT_RAW;
    tp_set(tp, raw, tp_make_string("cdata"), cdata);
    return self;
}

tp_obj InitWithCData(tp_machine* tp)
{
    TakeSelfWithCData(tp);
    return tp_None;
}

}  // namespace Sexy
