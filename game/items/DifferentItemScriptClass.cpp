// The script class "DifferentItem": the map items' "__init__" (self.cdata = the item's data value, then
// the binding of self to the item), the base element's methods, the core item's methods.

#include "game/items/DifferentItem.h"

#include "game/items/BaseElementScriptClass.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"

namespace Sexy {

using namespace tinypy;

tp_obj DifferentItem::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpRootGuard keep(tp, cls);
    TpSetFunc(tp, cls, "__init__", &InitWithCDataThen<&BindOtherItemScriptObject>);
    AddBaseElementMethods(tp, cls);
    CoreItem::RegisterScriptMethods(tp, cls);
    return cls;
}

}  // namespace Sexy
