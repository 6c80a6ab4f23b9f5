/*
 * Converts the message once at construction, so that what() can return a stored narrow string.
 */
#include "framework/widgets/ResourceManagerException.h"

#include "framework/widgets/TextConversion.h"

namespace Sexy {

ResourceManagerException::ResourceManagerException(const std::u16string& message)
    : mMessage(message), mNarrow(WStringToString(message))
{}

}  // namespace Sexy
