#pragma once
// How the bit matrices learn which mask belongs to a cel of a picture: the picture registered under the
// identifier maps the cel index to a position in its mask list (its cel-offset rule). The application's
// picture layer implements it; without one the index is the position.

#include <string>

namespace Sexy {

class IPictureCelOffsets {
public:
    virtual ~IPictureCelOffsets() = default;

    // The list position of cel `index` of the picture `imageId`; the index itself when the picture is
    // unknown.
    virtual int GetCelOffset(const std::string& imageId, int index) = 0;
};

}  // namespace Sexy
