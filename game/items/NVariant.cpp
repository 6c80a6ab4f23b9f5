/*
 * Holds one variant of an item: attributes, images, resource bags, effects and a footprint, read
 * from XML or from a save. A variant can start from a source whose records are copied and then
 * merged with its own element, or be cloned cheaply by sharing the source's dictionaries. Typed
 * attribute getters parse the text once and keep the result in caches that belong to the single
 * variant, so clones can differ in values while sharing records. ReadXml also derives the
 * footprint, click rectangle, image bounds and map-place flag, and Serialize saves these along
 * with the caches.
 */
#include "game/items/NVariant.h"

#include "core/CellText.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "game/draw/TemplateXmlReaders.h"
#include "game/items/GameKeys.h"
#include "script/bridge/IBridgeHost.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace Sexy {

namespace {

// Layer first, then z.
bool ImageLayerLess(const yasper::ptr<NImg>& a, const yasper::ptr<NImg>& b)
{
    if (a->layer != b->layer) return a->layer < b->layer;
    return a->z < b->z;
}

// Reads the children of one entry group ("images" or "effects") into the entries and disabled uids:
// an existing uid is merged and removed when it ends up disabled; a new one is added unless it is
// disabled or its uid was disabled before.
template <class Record, class Dict>
void ReadEntries(const pugi::xml_node& group, Dict& entries, NVariant::UidSet& disabled)
{
    for (const pugi::xml_node& element : group.children()) {
        const AvString uid = ReadUidAttribute(element);
        yasper::ptr<Record> existing;
        if (entries.TryGet(uid, &existing)) {
            // Merging changes the record in place, so the dictionary must own its records and not
            // share them with another variant.
            Record::ReadXml(element, *existing);
            if (existing->disabled) {
                entries.erase(uid);
                // The set remembers the uid, so a later element with it is not added again even
                // without a disabled flag. The stored 0 has no meaning; the key alone counts.
                disabled.Insert(uid, 0);
            }
            continue;
        }
        yasper::ptr<Record> entry(new Record());
        Record::ReadXml(element, *entry);
        if (entry->disabled) {
            disabled.Insert(uid, 0);
            continue;
        }
        int ignored = 0;
        if (!disabled.TryGet(uid, &ignored)) entries.Insert(uid, entry);
    }
}

}  // namespace

// ReadXml merges into existing records in place, so the records have to be copied here; shared
// ones would change the source as well. Index, name, footprint and rectangles are not taken over,
// because ReadXml sets them from the new element and the merged entries. The disabled uids are
// taken over, so entries the source has dropped stay out.
NVariant::NVariant(const NVariant* source)
    : attributes(new AttrDict()),
      images(new ImageDict()),
      resValues(new ResDict()),
      effects(new EffectDict()),
      tiles(new ItemTiles())
{
    if (!source) return;
    AttrDict::AssignDeep(*attributes, *source->attributes);
    ImageDict::AssignDeep(*images, *source->images);
    ResDict::AssignDeep(*resValues, *source->resValues);
    EffectDict::AssignDeep(*effects, *source->effects);
    disabledImages = source->disabledImages;
    disabledEffects = source->disabledEffects;
}

// The footprint pointer stays null here; Serialize fills it when reading.
NVariant::NVariant(BlankForRead)
    : attributes(new AttrDict()), images(new ImageDict()), resValues(new ResDict()), effects(new EffectDict())
{}

NVariant* NVariant::NewBlankForRead()
{
    return new NVariant(BlankForRead{});
}

NVariant::~NVariant() = default;

size_t NVariant::EntryCount() const
{
    return attributes->size() + images->size() + resValues->size() + effects->size();
}

// The steps depend on each other: the footprint, click rectangle and map-place flag are looked up
// in the attributes, and the image bounds need the final set of images. Entries whose key already
// exists are merged, and others are added.
bool NVariant::ReadXml(const pugi::xml_node& element)
{
    index = ParseXmlInteger(element.attribute("index").value());
    name = element.attribute("name").value();

    for (const pugi::xml_node& a : element.child("attributes").children()) {
        yasper::ptr<NAttr> existing;
        if (attributes->TryGet(NAttr::ReadName(a), &existing)) {
            NAttr::ReadXml(a, *existing);
            continue;
        }
        yasper::ptr<NAttr> attr(new NAttr());
        NAttr::ReadXml(a, *attr);
        attributes->Insert(attr->name, attr);
    }

    const GameKeys::VariantKeys& keys = GameKeys::Variant();
    yasper::ptr<NAttr> passMap;
    // Without the footprint attribute, the default text from the keys is parsed instead.
    tiles->Parse(attributes->TryGet(keys.passMap, &passMap) ? AvString(passMap->value) : keys.noFootprint);

    ReadEntries<NImg>(element.child("images"), *images, disabledImages);

    for (const pugi::xml_node& r : element.child("res_values").children()) {
        const AvString resName = NRes::ReadName(r);
        yasper::ptr<NRes> existing;
        if (resValues->TryGet(resName, &existing)) {
            // NRes::ReadXml merges, so amounts the element does not give keep the inherited
            // values.
            existing->ReadXml(r);
            continue;
        }
        yasper::ptr<NRes> res(new NRes());
        res->ReadXml(r);
        resValues->Insert(resName, res);
    }

    ReadEntries<NEff>(element.child("effects"), *effects, disabledEffects);

    // GetAttrRect caches its result, so the attributes must be complete before this line.
    clickRect = GetAttrRect(keys.clickRect);
    imagesRect = ComputeImagesRect();
    mapPlace = GetAttrStr(keys.status) == keys.mapPlace;
    return true;
}

// Copies the pointers, not the dictionaries, so a change to a record or the footprint shows in the
// source and its clones alike. Caches and disabled uids are not passed on: a clone starts from the
// attribute texts, without the values set on the source at run time.
NVariant::NVariant(SharedWith shared)
    : index(shared.source.index),
      name(shared.source.name),
      attributes(shared.source.attributes),
      images(shared.source.images),
      resValues(shared.source.resValues),
      effects(shared.source.effects),
      tiles(shared.source.tiles),
      clickRect(shared.source.clickRect),
      imagesRect(shared.source.imagesRect),
      mapPlace(shared.source.mapPlace)
{}

yasper::ptr<NVariant> NVariant::Clone() const
{
    return yasper::ptr<NVariant>(new NVariant(SharedWith{*this}));
}

// The number cache is searched too, so a value stored by SetAttrInt is found even when no
// attribute record has that name.
bool NVariant::HasAttr(const std::string& attrName) const
{
    yasper::ptr<NAttr> attr;
    int cached = 0;
    return attributes->TryGet(attrName, &attr) || intCache.TryGet(attrName, &cached);
}

// Text set by SetAttrFromText comes before the attribute's own text; an unknown name gives an
// empty string.
AvString NVariant::GetAttrStr(const std::string& attrName) const
{
    AvString text;
    if (strCache.TryGet(attrName, &text)) return text;
    yasper::ptr<NAttr> attr;
    if (attributes->TryGet(attrName, &attr)) return AvString(attr->value);
    return AvString();
}

// The text is parsed on the first call and the result cached, so later calls do not look at the
// attribute again.
int32_t NVariant::GetAttrInt(const std::string& attrName)
{
    int value = 0;
    if (intCache.TryGet(attrName, &value)) return value;
    value = StringToInt(GetAttrStr(attrName));
    intCache.Insert(attrName, value);
    return value;
}

// Overrides the number for this variant alone. With the attribute text "5", SetAttrInt to 8 makes
// GetAttrInt return 8, while GetAttrStr still returns "5".
void NVariant::SetAttrInt(const std::string& attrName, int32_t value)
{
    intCache[attrName] = value;
}

bool NVariant::GetAttrBool(const std::string& attrName)
{
    bool value = false;
    if (boolCache.TryGet(attrName, &value)) return value;
    value = StringToBool(GetAttrStr(attrName));
    boolCache.Insert(attrName, value);
    return value;
}

NCell NVariant::GetAttrCell(const std::string& attrName)
{
    NCell cell;
    if (cellCache.TryGet(attrName, &cell)) return cell;
    cell = NCell();
    // The reset gives a default cell for text that does not parse, whatever the parser has written
    // by then.
    if (!ParseCellText(GetAttrStr(attrName), cell)) cell = NCell();
    cellCache.Insert(attrName, cell);
    return cell;
}

TPoint<int> NVariant::GetAttrPoint(const std::string& attrName)
{
    TPoint<int> point;
    if (pointCache.TryGet(attrName, &point)) return point;
    point = StringToPoint(GetAttrStr(attrName));
    pointCache.Insert(attrName, point);
    return point;
}

TRect<int> NVariant::GetAttrRect(const std::string& attrName)
{
    TRect<int> rect;
    if (rectCache.TryGet(attrName, &rect)) return rect;
    rect = TRect<int>();
    StringToRect(GetAttrStr(attrName), rect);
    rectCache.Insert(attrName, rect);
    return rect;
}

// Stores a parsed value in the cache chosen by the attribute's type and leaves the attribute
// record alone, since clones share it. A value already cached wins: if 3 is cached, the text "9"
// changes nothing. The call therefore has to come before the first matching getter or SetAttrInt
// for that name.
void NVariant::SetAttrFromText(const std::string& attrName, const AvString& text)
{
    yasper::ptr<NAttr> attr;
    if (!attributes->TryGet(attrName, &attr)) {
        GetBridgeHost()->ShowFatalError("Wrong attribute");
        // Execution must not go on, as the switch below would use a null record.
        std::abort();
    }
    switch (attr->type) {
    case NAttr::kInt: {
        int cached = 0;
        if (!intCache.TryGet(attrName, &cached)) intCache.Insert(attrName, StringToInt(text));
        break;
    }
    case NAttr::kBool: {
        bool cached = false;
        if (!boolCache.TryGet(attrName, &cached)) boolCache.Insert(attrName, StringToBool(text));
        break;
    }
    case NAttr::kCell: {
        NCell cell;
        if (!cellCache.TryGet(attrName, &cell)) {
            cell = NCell();
            if (!ParseCellText(text, cell)) cell = NCell();
            cellCache.Insert(attrName, cell);
        }
        break;
    }
    case NAttr::kPoint: {
        TPoint<int> point;
        if (!pointCache.TryGet(attrName, &point)) pointCache.Insert(attrName, StringToPoint(text));
        break;
    }
    case NAttr::kRect: {
        TRect<int> rect;
        if (!rectCache.TryGet(attrName, &rect)) {
            rect = TRect<int>();
            StringToRect(text, rect);
            rectCache.Insert(attrName, rect);
        }
        break;
    }
    // This is the one type whose new text GetAttrStr returns; for the others it still gives the
    // attribute's own text.
    case NAttr::kString: {
        AvString cached;
        if (!strCache.TryGet(attrName, &cached)) strCache.Insert(attrName, text);
        break;
    }
    default: break;
    }
}

void NVariant::GetImagesByName(const std::string& imageName, AvArray<yasper::ptr<NImg>>& out) const
{
    for (const auto& entry : *images)
        if (entry.second->name == imageName) out.Add(entry.second);
    // Sorts the whole output list, including images the caller had put there before. Images with
    // equal layer and z come in no fixed order.
    std::sort(out.begin(), out.end(), ImageLayerLess);
}

// Appends in dictionary order, without sorting by layer.
void NVariant::GetClickableImages(AvArray<yasper::ptr<NImg>>& out) const
{
    for (const auto& entry : *images)
        if (entry.second->clickable) out.Add(entry.second);
}

// Null when the name is unknown. The bag is shared with the variant and its clones, so a caller
// that wants to change amounts should clone it first.
yasper::ptr<NRes> NVariant::GetRes(const std::string& resName) const
{
    yasper::ptr<NRes> res;
    resValues->TryGet(resName, &res);
    return res;
}

namespace {

// A picture side times a scale of the templates file, held to the int range (NaN gives 0).
int64_t ScaledSide(float scale, int side)
{
    const double scaled = double(scale) * double(side);
    // NaN is the one value unequal to itself; clamp would let it through, and casting it to an
    // integer is undefined.
    if (!(scaled == scaled)) return 0;
    return int64_t(std::clamp(scaled, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

// The bounds start at 0, so the origin always lies within them. One unscaled 40 by 20 frame
// centred at (100, 50) spans 80 to 120 and 40 to 60, and the result is x 0, y 0, width 120, height
// 60.
TRect<int> NVariant::ComputeImagesRect() const
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    for (const auto& entry : *images) {
        const NImg& img = *entry.second;
        if (img.image.empty()) continue;
        SexyImage* picture = nullptr;
        try {
            picture = GetGlobalImage(img.image, true);
        } catch (const ResourceManagerException&) {
            // The resource manager has logged the unknown identifier; the entry adds an empty frame.
        }
        int frameWidth = 0;
        int frameHeight = 0;
        if (picture) {
            // The size is that of one frame of the sheet: a width of 256 with 4 columns gives 64.
            // A count of 0 gives 0 instead of a division by zero.
            frameWidth = picture->GetColumns() ? picture->GetWidth() / picture->GetColumns() : 0;
            frameHeight = picture->GetRows() ? picture->GetHeight() / picture->GetRows() : 0;
        }
        // Positions and scales come from the templates file: the bounds are summed in 64 bits and the
        // rectangle held to the int range, so that no value of the file can wrap it.
        const int64_t w = ScaledSide(img.scale_x, frameWidth);
        const int64_t h = ScaledSide(img.scale_y, frameHeight);
        // Halving rounds down and the far edge is x0 + w, so an odd width loses nothing: 5 at
        // position 10 spans 8 to 13.
        const int64_t x0 = int64_t(img.pos.x) - (w >> 1);
        const int64_t y0 = int64_t(img.pos.y) - (h >> 1);
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x0 + w);
        bottom = std::max(bottom, y0 + h);
    }
    // The corner is clamped first, so the width and height are measured from the corner that is
    // stored.
    left = std::clamp<int64_t>(left, INT_MIN, INT_MAX);
    top = std::clamp<int64_t>(top, INT_MIN, INT_MAX);
    return TRect<int>(int(left), int(top), int(std::clamp<int64_t>(right - left, 0, INT_MAX)),
                      int(std::clamp<int64_t>(bottom - top, 0, INT_MAX)));
}

// The order of the calls is the saved layout. The caches are saved because they hold values set at
// run time that the attribute texts do not show. The rectangles and the map-place flag are saved
// as well, so loading does not need the pictures to work out the bounds.
void NVariant::Serialize(SerializeContainer* container)
{
    container->SerializeInt(&index);
    container->SerializeString(&name);
    SerializeDict(*container, *attributes);
    SerializeOrderedDict(*container, *images);
    SerializeDict(*container, disabledImages);
    SerializeDict(*container, *resValues);
    SerializeOrderedDict(*container, *effects);
    SerializeDict(*container, disabledEffects);
    SerializeDict(*container, strCache);
    SerializeCellDict(*container, cellCache);
    SerializeRectDict(*container, rectCache);
    SerializeDict(*container, pointCache);
    SerializeDict(*container, intCache);
    SerializeDict(*container, boolCache);
    container->SerializeRect(&clickRect);
    container->SerializeRect(&imagesRect);
    container->SerializeBool(&mapPlace);
    // Clones point to the same footprint, so it is saved through the shared-pointer call and not
    // inline.
    SerializeSharedPtr(container, &tiles);
    // A record without a footprint (id 0) leaves the variant with an empty one, as a blank variant has.
    if (container->IsReading() && !tiles.IsValid()) tiles = yasper::ptr<ItemTiles>(new ItemTiles());
}

}  // namespace Sexy
