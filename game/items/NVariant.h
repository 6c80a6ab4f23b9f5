#pragma once
// One numbered variant of an item template: its typed attributes, image and effect entries, resource
// amounts and footprint, with caches of the attribute values parsed so far. Variants read after a
// template's variant 0 start as deep copies of it, so they inherit every entry they do not redefine
// and their changes never reach variant 0. Each map item works on its own clone, which shares the
// entries but caches (and sets) values of its own. Variants come from a pool of their own (3072 per
// slab) and are shared by yasper::ptr.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/Pooled.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"
#include "game/items/ItemTiles.h"
#include "game/items/NAttr.h"
#include "game/items/NRes.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeFactories.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class NVariant : public ISerializeItem, public Pooled<NVariant, 3072> {
public:
    using Pooled<NVariant, 3072>::operator new;
    using Pooled<NVariant, 3072>::operator delete;

    using AttrDict = AvHashDict<std::string, yasper::ptr<NAttr>>;
    using ImageDict = AvDictionary<AvString, yasper::ptr<NImg>>;
    using ResDict = AvHashDict<std::string, yasper::ptr<NRes>>;
    using EffectDict = AvDictionary<AvString, yasper::ptr<NEff>>;
    using UidSet = AvHashDict<AvString, int>;

    // An empty variant; with a source, its attributes, images, amounts and effects are fresh copies of
    // the source's records and its disabled uids are copied. Index, name, footprint, caches and
    // rectangles keep their initial values.
    explicit NVariant(const NVariant* source = nullptr);
    NVariant(const NVariant&) = delete;
    NVariant& operator=(const NVariant&) = delete;
    ~NVariant() override;

    // Reads a "variant" element into this variant, merging into what it inherited. Always true.
    bool ReadXml(const pugi::xml_node& element);
    // The attributes, images, amounts and effects held (what a variant made from this one copies).
    size_t EntryCount() const;

    // A variant for one item: index, name and rectangles copied, entries and footprint shared, the
    // disabled uids and the caches empty.
    yasper::ptr<NVariant> Clone() const;

    // The blank variant a saved game's record is read into: empty entries and no footprint, since the
    // record brings its own (Serialize makes an empty one only when the record has none).
    static NVariant* NewBlankForRead();

    bool HasAttr(const std::string& name) const;
    // The text cache, else the attribute's text, else empty. Not cached.
    AvString GetAttrStr(const std::string& name) const;
    // The typed getters answer from their cache, else parse the text and cache the value.
    int32_t GetAttrInt(const std::string& name);
    void SetAttrInt(const std::string& name, int32_t value);
    bool GetAttrBool(const std::string& name);
    NCell GetAttrCell(const std::string& name);
    TPoint<int> GetAttrPoint(const std::string& name);
    TRect<int> GetAttrRect(const std::string& name);
    // Converts the text by the attribute's type into the matching cache unless that cache already holds
    // the name. An attribute the variant does not declare ends the program ("Wrong attribute").
    void SetAttrFromText(const std::string& name, const AvString& text);

    // The image entries of that name, by layer, then z.
    void GetImagesByName(const std::string& name, AvArray<yasper::ptr<NImg>>& out) const;
    // The clickable image entries, by uid.
    void GetClickableImages(AvArray<yasper::ptr<NImg>>& out) const;
    // The named amounts, or null.
    yasper::ptr<NRes> GetRes(const std::string& name) const;
    // The box around every pictured image entry (at its scale, centred on its position), always
    // containing (0, 0). Pictures are looked up by identifier; one the application lacks counts as
    // empty.
    TRect<int> ComputeImagesRect() const;

    void Serialize(SerializeContainer* container) override;

    int32_t index = -1;
    AvString name;
    yasper::ptr<AttrDict> attributes;
    yasper::ptr<ImageDict> images;
    UidSet disabledImages;
    yasper::ptr<ResDict> resValues;
    yasper::ptr<EffectDict> effects;
    UidSet disabledEffects;
    yasper::ptr<ItemTiles> tiles;
    AvHashDict<std::string, AvString> strCache;
    AvHashDict<std::string, NCell> cellCache;
    AvHashDict<std::string, TRect<int>> rectCache;
    AvHashDict<std::string, TPoint<int>> pointCache;
    AvHashDict<std::string, int> intCache;
    AvHashDict<std::string, bool> boolCache;
    TRect<int> clickRect;
    TRect<int> imagesRect;
    bool mapPlace = false;

private:
    // A clone's start: the source's entries and footprint shared from the outset, so no empty containers
    // are made only to be dropped (a level clones a variant for each of its thousands of items).
    struct SharedWith {
        const NVariant& source;
    };
    explicit NVariant(SharedWith shared);
    struct BlankForRead {};
    explicit NVariant(BlankForRead);
};

template <>
inline NVariant* NewBlankSerializedObject<NVariant>()
{
    return NVariant::NewBlankForRead();
}

}  // namespace Sexy
