#pragma once
// The interface of every object that can be written into a saved game and read back.
//
// A class lists its fields once, in Serialize, through the container's record, pointer and container
// operations; the same function writes while the container is writing and reads while it is reading.
// Objects are always destroyed through their own class's destructor, also when the last reference is a
// counted pointer to this interface (the load registries hold such references).

#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

class SerializeContainer;

class ISerializeItem {
public:
    virtual ~ISerializeItem();

    // Writes or reads the object's own fields, in one fixed order.
    virtual void Serialize(SerializeContainer* container) = 0;
    // Second pass, after the object table exists: the object's script part. Does nothing by default.
    virtual void DoPythonPart(SerializeContainer* container);
    // The entry for every object body: writing runs Serialize; reading runs OnBeforeLoad, Serialize and
    // OnAfterLoad; with both modes off it does nothing.
    virtual void SerializeWrapper(SerializeContainer* container);
    virtual void OnBeforeLoad();
    // Rebuilds state derived from the fields just read.
    virtual void OnAfterLoad();
    // The script value that stands for the object (the loading scripts ask for it by object id). The
    // default is the script None value; the reference to the object is released on return.
    virtual tinypy::tp_obj ToScriptValue(yasper::ptr<ISerializeItem> self);
};

}  // namespace Sexy
