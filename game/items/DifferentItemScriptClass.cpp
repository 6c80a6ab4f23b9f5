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
    return MakeItemScriptClass(tp, &InitWithCDataThen<&BindOtherItemScriptObject>, nullptr);
}

}  // namespace Sexy
