#include "ui/IMoveItem.h"

namespace Sexy {

IMoveItem::~IMoveItem() = default;

}  // namespace Sexy
