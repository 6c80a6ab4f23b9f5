#pragma once
// Answers the bit matrices' question which mask belongs to a cel of a picture: the image registered
// under the identifier (loaded through the resource getter when needed) applies its cel-offset rule.
// An identifier without image leaves the index as it is. The application installs one with
// BitMatrix::SetCelOffsets.

#include "script/services/IPictureCelOffsets.h"

namespace Sexy {

class ImageCelOffsets : public IPictureCelOffsets {
public:
    int GetCelOffset(const std::string& imageId, int index) override;
};

}  // namespace Sexy
