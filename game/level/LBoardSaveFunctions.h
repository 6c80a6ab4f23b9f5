#pragma once
// The functions of the script module "LBoard" through which the level's script serializer writes and
// reads its part of a saved game: simple values (None, numbers as single-precision floats, strings and
// dictionaries of them), raw ints and bytes, string records, the cursor, back-patching, resource bags
// ("DoRes") and the script data of objects the serializer registered ("GetCDataByUIID").
//
// Every function works on the script-stream container of the save or load in progress, which the board
// hands in; without one it does nothing and returns None. A saved game is outside input: a damaged
// stream (a read past the end, a cursor or WriteIntAt outside the buffer, a wrong record, a count above
// the bytes left, dictionaries nested deeper than kMaxDictDepth) raises a script error that fails the
// load instead of ending the program. A value that has no simple form raises "Unknown save type...".
//
// Register binds the 21 script names to a module, each finding its container through the board's
// accessor given as template arguments.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class SerializeContainer;

class LBoardSaveFunctions {
public:
    // The board's accessors: the current script-stream container (null outside a save or load) and
    // whether a serializer context (the object table of the save or load) is installed.
    using StreamFn = SerializeContainer* (*)(tinypy::tp_machine* tp);
    using HasContextFn = bool (*)(tinypy::tp_machine* tp);

    static constexpr int32_t kMaxDictDepth = 32;

    static tinypy::tp_obj SaveSimple(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj LoadSimple(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj AppendInt(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj ReadInt(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj WriteStr(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj ReadStr(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj AppendSTINT(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj AppendSTSPECIAL(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj AppendByte(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj ReadByte(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj GetAppendPos(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj GetReadPos(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj SetOffset(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj MovePos(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj WriteIntAt(tinypy::tp_machine* tp, SerializeContainer* c);
    static tinypy::tp_obj DoRes(tinypy::tp_machine* tp, SerializeContainer* c);
    // The script data of the object the load registries hold under the id (a shared object with its
    // shared reference, one made through a plain record with an empty one); None for id 0, without a
    // serializer context, and for an id they do not hold.
    static tinypy::tp_obj GetCDataByUIID(tinypy::tp_machine* tp, bool hasContext);

    // Sets the 21 names into the module (a dict).
    template <StreamFn Stream, HasContextFn HasContext>
    static void Register(tinypy::tp_machine* tp, tinypy::tp_obj module);

private:
    using Fn = tinypy::tp_obj (*)(tinypy::tp_machine*, SerializeContainer*);
    template <StreamFn Stream, Fn Body>
    static tinypy::tp_obj Bound(tinypy::tp_machine* tp)
    {
        return Body(tp, Stream(tp));
    }
    static void Set(tinypy::tp_machine* tp, tinypy::tp_obj module, const char* name, tinypy::tp_native_fn fn);
};

template <LBoardSaveFunctions::StreamFn Stream, LBoardSaveFunctions::HasContextFn HasContext>
void LBoardSaveFunctions::Register(tinypy::tp_machine* tp, tinypy::tp_obj module)
{
    Set(tp, module, "SaveSimple", &Bound<Stream, &SaveSimple>);
    Set(tp, module, "LoadSimple", &Bound<Stream, &LoadSimple>);
    Set(tp, module, "SaveCount", &Bound<Stream, &AppendInt>);
    Set(tp, module, "AppendInt", &Bound<Stream, &AppendInt>);
    Set(tp, module, "LoadCount", &Bound<Stream, &ReadInt>);
    Set(tp, module, "ReadInt", &Bound<Stream, &ReadInt>);
    Set(tp, module, "SaveClassname", &Bound<Stream, &WriteStr>);
    Set(tp, module, "WriteStr", &Bound<Stream, &WriteStr>);
    Set(tp, module, "LoadClassname", &Bound<Stream, &ReadStr>);
    Set(tp, module, "ReadStr", &Bound<Stream, &ReadStr>);
    Set(tp, module, "AppendSTINT", &Bound<Stream, &AppendSTINT>);
    Set(tp, module, "AppendSTSPECIAL", &Bound<Stream, &AppendSTSPECIAL>);
    Set(tp, module, "AppendByte", &Bound<Stream, &AppendByte>);
    Set(tp, module, "ReadByte", &Bound<Stream, &ReadByte>);
    Set(tp, module, "GetAppendPos", &Bound<Stream, &GetAppendPos>);
    Set(tp, module, "GetReadPos", &Bound<Stream, &GetReadPos>);
    Set(tp, module, "SetOffset", &Bound<Stream, &SetOffset>);
    Set(tp, module, "MovePos", &Bound<Stream, &MovePos>);
    Set(tp, module, "WriteIntAt", &Bound<Stream, &WriteIntAt>);
    Set(tp, module, "DoRes", &Bound<Stream, &DoRes>);
    Set(tp, module, "GetCDataByUIID",
        [](tinypy::tp_machine* machine) { return GetCDataByUIID(machine, HasContext(machine)); });
}

}  // namespace Sexy
