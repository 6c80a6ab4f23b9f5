/*
 * Translates a cel index by the rule of the image found under an identifier.
 */
#include "framework/widgets/ImageCelOffsets.h"

#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

int ImageCelOffsets::GetCelOffset(const std::string& imageId, int index)
{
    try {
        SexyImage* image = GetGlobalImage(imageId, true);
        return image ? image->GetCelOffset(index) : index;
    } catch (const ResourceManagerException&) {
        // A lookup that raises ends like one that gives null: the caller gets its index back.
        return index;
    }
}

}  // namespace Sexy
