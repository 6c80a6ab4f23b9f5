/*
 * Builds both shared objects on first use as function-local statics, whose initialisation C++
 * makes safe between threads.
 */
#include "framework/widgets/ImageLoading.h"

#include "engine/KSysLock.h"

namespace Sexy {

const std::vector<std::string>& GetImageExtensions()
{
    static const std::vector<std::string> extensions = {".dds", ".png", ".jpg"};
    return extensions;
}

KSysLock& GetImageLoadLock()
{
    static KSysLock lock;
    return lock;
}

}  // namespace Sexy
