#include "framework/ArchivePassword.h"

#include "framework/ArchivePasswordDefault.h"  // made by the build from the CMake cache variable

#include <cstdlib>

namespace Sexy {

const char* ArchivePassword::BuiltIn()
{
    return kArchivePasswordDefault;
}

std::string ArchivePassword::Get()
{
    const char* fromEnvironment = std::getenv(kEnvironmentName);
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return BuiltIn();
}

}  // namespace Sexy
