/*
 * Builds an item template from XML and answers attribute queries from its variants. ReadXml enters
 * the same shared variant objects in two tables, one by index and one by name. The plain getters
 * go through DefaultOrLog to variant 0, while GetVariantAttrStr looks in the name table. Serialize
 * carries the header fields and both tables.
 */
#include "game/items/ItemTemplate.h"

#include "engine/EngineLog.h"
#include "game/draw/TemplateXmlReaders.h"
#include "game/items/GameKeys.h"
#include "script/services/XmlResource.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

ItemTemplate::~ItemTemplate() = default;

bool ItemTemplate::ReadXml(const pugi::xml_node& element, size_t* copyBudget)
{
    XmlAttributeDict attributes;
    CollectXmlAttributes(element, attributes);
    pugi::xml_attribute found;
    auto text = [&](const std::string& key, AvString& field) {
        // An attribute that is absent or empty leaves the field as it was.
        if (attributes.TryGet(key, &found) && *found.value()) field = found.value();
    };
    const GameKeys::TemplateKeys& keys = GameKeys::Template();
    text(keys.type, type);
    text(keys.subtype, subtype);
    text(keys.name, name);
    // This is the count the file states; the loop below neither uses it nor compares it with the
    // variants read.
    if (attributes.TryGet(keys.variantsCount, &found)) variantsCount = ParseXmlInteger(found.value());

    for (const pugi::xml_node& child : element.children("variant")) {
        // Looked up again for each child, because variant 0 may come at any position; children
        // ahead of it start blank.
        const yasper::ptr<NVariant> base = GetDefaultVariant();
        if (base.IsValid() && copyBudget) {
            const size_t copies = base->EntryCount();
            // With a budget of 100 and 40 entries in variant 0, the next two variants leave 60 and
            // then 20; the third needs 40 and ends the loop. The test comes before the
            // subtraction, so the unsigned budget cannot wrap.
            if (copies > *copyBudget) {
                EngineLog("ItemTemplate: template '%s': variant '%s' and the later ones are left out; the "
                          "copies of variant 0 exceed the bound of the file",
                          name.c_str(), child.attribute("index").value());
                break;
            }
            *copyBudget -= copies;
        }
        yasper::ptr<NVariant> variant(new NVariant(base.IsValid() ? base.GetRawPointer() : nullptr));
        variant->ReadXml(child);
        // Index and name are tested separately: a second variant of index 2 with a new name is
        // missing from the index table but can still be found by name.
        if (variantsByIndex.find(variant->index) == variantsByIndex.end())
            variantsByIndex.insert(std::make_pair(variant->index, variant));
        yasper::ptr<NVariant> named;
        if (!variant->name.empty() && !variantsByName.TryGet(variant->name, &named))
            variantsByName.Insert(variant->name, variant);
    }
    return true;
}

yasper::ptr<NVariant> ItemTemplate::GetDefaultVariant() const
{
    const auto found = variantsByIndex.find(0);
    return found == variantsByIndex.end() ? yasper::ptr<NVariant>() : found->second;
}

yasper::ptr<NVariant> ItemTemplate::GetVariantByName(const AvString& variantName) const
{
    yasper::ptr<NVariant> variant;
    if (!variantName.empty()) variantsByName.TryGet(variantName, &variant);
    return variant;
}

NVariant* ItemTemplate::DefaultOrLog() const
{
    const auto found = variantsByIndex.find(0);
    // The raw pointer is borrowed from the table's shared pointer, so it must not outlive the
    // table entry.
    if (found != variantsByIndex.end() && found->second.IsValid()) return found->second.GetRawPointer();
    // The exchange returns the old flag, so even with several threads calling just one of them
    // logs.
    if (!mLoggedNoDefault.exchange(true))
        EngineLog("ItemTemplate: template '%s' has no variant 0; its values read as empty", name.c_str());
    return nullptr;
}

AvString ItemTemplate::GetAttrStr(const std::string& attrName) const
{
    NVariant* variant = DefaultOrLog();
    return variant ? variant->GetAttrStr(attrName) : AvString();
}

int32_t ItemTemplate::GetAttrInt(const std::string& attrName) const
{
    NVariant* variant = DefaultOrLog();
    return variant ? variant->GetAttrInt(attrName) : 0;
}

bool ItemTemplate::GetAttrBool(const std::string& attrName) const
{
    NVariant* variant = DefaultOrLog();
    return variant ? variant->GetAttrBool(attrName) : false;
}

NCell ItemTemplate::GetAttrCell(const std::string& attrName) const
{
    NVariant* variant = DefaultOrLog();
    return variant ? variant->GetAttrCell(attrName) : NCell();
}

void ItemTemplate::GetImagesByName(const std::string& imageName, AvArray<yasper::ptr<NImg>>& out) const
{
    if (NVariant* variant = DefaultOrLog()) variant->GetImagesByName(imageName, out);
}

yasper::ptr<NRes> ItemTemplate::GetRes(const std::string& resName) const
{
    NVariant* variant = DefaultOrLog();
    return variant ? variant->GetRes(resName) : yasper::ptr<NRes>();
}

AvString ItemTemplate::GetVariantAttrStr(const AvString& variantName, const std::string& attrName) const
{
    const yasper::ptr<NVariant> variant = GetVariantByName(variantName);
    return variant.IsValid() ? variant->GetAttrStr(attrName) : AvString();
}

void ItemTemplate::Serialize(SerializeContainer* container)
{
    // Reading and writing share this sequence, so changing it changes the saved layout.
    container->SerializeInt(&variantsCount);
    container->SerializeString(&type);
    container->SerializeString(&subtype);
    container->SerializeString(&name);
    SerializeAssocVector(*container, variantsByIndex);
    SerializeDict(*container, variantsByName);
}

}  // namespace Sexy
