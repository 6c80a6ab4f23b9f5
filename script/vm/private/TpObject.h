#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Instances of classes. A class is a plain dict whose meta chain reaches the object base; calling it runs the
// "__new__" found there. The object base's "__new__" makes an instance (a dict of the object kind whose meta
// is the class) and runs the class's "__init__" on it with the rest of the call's arguments.

#include "script/vm/private/TpValue.h"

namespace tinypy {

struct tp_frame_record;

// How _tp_call_class handled a call.
enum tp_class_call {
    TP_CLASS_CALL_GENERAL,  // not handled: the call must go through tp_call
    TP_CLASS_CALL_DONE,     // the instance is in the result place
    TP_CLASS_CALL_FRAME,    // the frame of the class's script "__init__" was pushed; it delivers the instance
};

// For the CALL instruction: calling a class (a plain dict) with a parameter list, when its "__new__" is the
// object base's, without a native call and a nested run loop in between. A script "__init__" is not bound
// to the instance (nothing but the call itself could see the bound value): its frame is pushed with the
// instance in front of the parameters and the result place given, which receives the instance (not what
// "__init__" returns) when the frame returns. Raises what tp_call would raise on the way. pos is the CALL
// instruction, whose lookup sites remember where "__new__" and "__init__" were found.
tp_class_call _tp_call_class(tp_machine* tp, const void* pos, const tp_obj& cls, const tp_obj& params, tp_obj* result);

// For PARAMS right before the CALL (at call) of a class with n arguments: when _tp_call_class would push the
// frame of a script "__init__" whose entry takes exactly the instance and the n arguments, makes the instance
// and pushes that frame at start with the arguments straight in its registers, as the entry would leave them
// (the caller then empties the parameter list, which the entry would have taken them from). Null, with
// nothing changed, for every other call, which goes the usual way.
tp_frame_record* _tp_call_class_with_args(tp_machine* tp, const void* call, const tp_obj& cls, const tp_obj* args,
                                          int32_t n, tp_obj* start, tp_obj* result);

}  // namespace tinypy
