/*
 * Holds the out-of-line definition of the listener interface's virtual destructor.
 */
#include "ui/IXmlEffectListener.h"

namespace Sexy {

IXmlEffectListener::~IXmlEffectListener() = default;

}  // namespace Sexy
