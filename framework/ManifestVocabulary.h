#pragma once
// The attribute names of each element kind of the resource manifest, in the order the manifest's
// documentation lists them. The parsers read attributes by name and keep every attribute in the record's
// map whether or not it is listed here; the lists serve tools and diagnostics that want to know which
// names a kind is documented to take ("alias", "sx" and "sy" are listed but no parser reads them).

#include <string>
#include <vector>

namespace Sexy {

// The names of "SetDefaults", "Image", "Font", "Sound", "Music" or "Movie"; an empty list for any other
// element name.
const std::vector<std::u16string>& ManifestAttributeNames(const std::string& element);

}  // namespace Sexy
