#pragma once
// An item template of the templates file: its name, type, subtype and numbered variants. Variant 0 is
// the default that the template's own getters read; a template that lacks one answers those getters as
// for a missing attribute (empty, 0, false, null) and says so in the log once. Templates come from a
// pool of their own (512 per slab) and are shared by yasper::ptr.

#include "core/AvArray.h"
#include "core/AvAssocVector.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"
#include "game/items/NVariant.h"
#include "platform/yasper.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <string>

namespace Sexy {

class ItemTemplate : public NBaseAttr, public Pooled<ItemTemplate, 512> {
public:
    using Pooled<ItemTemplate, 512>::operator new;
    using Pooled<ItemTemplate, 512>::operator delete;

    ItemTemplate() = default;
    ItemTemplate(const ItemTemplate&) = delete;
    ItemTemplate& operator=(const ItemTemplate&) = delete;
    ~ItemTemplate() override;

    // Reads a "template" element: its keys, then every "variant" child, each after a variant 0 starting
    // as a deep copy of it. An index or a name met twice keeps its first variant. Always true.
    // Each variant after variant 0 starts as a copy of variant 0's entries; with `copyBudget`, the copies
    // are counted against it, and once a variant's copy would exceed it, that variant and the later ones
    // are left out with a log line (so a file cannot make memory grow with the square of its size).
    bool ReadXml(const pugi::xml_node& element, size_t* copyBudget = nullptr);

    // The variant of index 0, or null.
    yasper::ptr<NVariant> GetDefaultVariant() const;
    // Null for an empty name or one no variant has.
    yasper::ptr<NVariant> GetVariantByName(const AvString& variantName) const;

    // The default variant's values; without a variant 0 the empty text, 0, false, the zero cell, no
    // images and null.
    AvString GetAttrStr(const std::string& attrName) const;
    int32_t GetAttrInt(const std::string& attrName) const;
    bool GetAttrBool(const std::string& attrName) const;
    NCell GetAttrCell(const std::string& attrName) const;
    void GetImagesByName(const std::string& imageName, AvArray<yasper::ptr<NImg>>& out) const;
    yasper::ptr<NRes> GetRes(const std::string& resName) const;
    // GetAttrStr of the named variant; empty when there is no such variant.
    AvString GetVariantAttrStr(const AvString& variantName, const std::string& attrName) const;

    void Serialize(SerializeContainer* container) override;

    int32_t variantsCount = 0;
    AvString type;
    AvString subtype;
    AvString name;
    AvAssocVector<int, yasper::ptr<NVariant>> variantsByIndex;
    AvHashDict<AvString, yasper::ptr<NVariant>> variantsByName;

private:
    // The default variant, or null after logging (once per template) that there is none.
    NVariant* DefaultOrLog() const;

    mutable std::atomic<bool> mLoggedNoDefault{false};
};

}  // namespace Sexy
