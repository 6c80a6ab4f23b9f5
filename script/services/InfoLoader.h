#pragma once
// Named groups of typed values read from an XML file. Under the root element each child is one group
// named by its attribute "name"; each child of a group is one value: element name = type ("Boolean",
// "Integer", "Float", "String", "Point" "x;y", "Cell" "col;row"), attribute "id" = key, attribute
// "value" = the text. Within a group the later value of an id wins. A group whose name is already
// loaded is skipped (the first group of a name wins, also across loads).

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "core/VariantType.h"

namespace Sexy {

class InfoLoader {
public:
    using Group = AvDictionary<AvString, VariantType>;

    InfoLoader() = default;
    InfoLoader(const InfoLoader&) = delete;
    InfoLoader& operator=(const InfoLoader&) = delete;
    virtual ~InfoLoader();

    // Reads the file through the resource layer and adds its groups. A file that cannot be read adds
    // nothing.
    void Load(const AvString& path, const AvString& rootName);
    // The group of that name (still the loader's), or null.
    Group* GetGroup(const AvString& name) const;

    int GetGroupCount() const { return static_cast<int>(mGroups.size()); }

private:
    AvDictionary<AvString, Group*> mGroups;
    AvString mPath;
    AvString mRootName;
};

}  // namespace Sexy
