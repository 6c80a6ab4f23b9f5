#pragma once
// A bag of resource amounts: prices, stocks, rewards, costs and shortfalls. Amounts are signed 32-bit
// integers keyed by the SuperFastHash of the resource name and kept in ascending key order; a resource
// without an entry counts as 0, and arithmetic wraps on overflow (it is done on unsigned values).
//
// The resource names form fixed tables that the whole program shares (MainNames, AllNames, ...). They
// are built once, on first use, under the guard of a function-local static, so they are complete before
// any thread reads them. Bags come from a pool of their own (4096 per slab) and are shared by yasper::ptr.
// Scripts reach bags through the class "NRes_class" (RegisterScriptClass).

#include "core/AvArray.h"
#include "core/AvAssocVector.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class NVm;

class NRes : public NBaseAttr, public Pooled<NRes, 4096> {
public:
    using Pooled<NRes, 4096>::operator new;
    using Pooled<NRes, 4096>::operator delete;

    // The eight main resources: the ones IsEnough compares and that have display keys.
    static const AvArray<AvString>& MainNames();
    // The main names, then the raw materials and food kinds (17 in all).
    static const AvArray<AvString>& AllNames();
    // The food kinds that FixFood moves into "food".
    static const AvArray<AvString>& FoodKindNames();
    static const AvHashDict<unsigned int, std::string>& NameByHash();
    static const AvArray<unsigned int>& AllHashes();   // in AllNames order
    static const AvArray<unsigned int>& MainHashes();  // in MainNames order
    // Hash of each main name -> the language-string key of its shown name.
    static const AvAssocVector<unsigned int, AvString>& DisplayKeyByHash();

    static unsigned int HashOfName(const std::string& name);

    NRes();
    NRes(const NRes& source);
    NRes& operator=(const NRes&) = delete;
    ~NRes() override;

    // A new pooled bag with the same name and amounts.
    yasper::ptr<NRes> Clone() const;
    // Own amounts replaced by a copy of the other's; the name stays.
    void AssignAmounts(const NRes& other);

    int GetValue(const std::string& name) const;
    void SetValue(const std::string& name, int value);
    // Adds to an existing amount; an absent one is set to the value.
    void AddValue(const std::string& name, int value);

    NRes& operator+=(const NRes& other);
    NRes& operator-=(const NRes& other);
    // For every own amount of 1 or more whose resource the other has: own -= other's.
    void SubtractWherePositive(const NRes& other);
    // False as soon as one of the main resources is below the other's amount.
    bool IsEnough(const NRes& other) const;
    // True when no main resource has an amount above 0.
    bool IsMainEmpty() const;
    // The name of the first resource in key order with an amount above 0; empty when there is none or
    // when that hash is not a known resource.
    AvString GetSingleName() const;
    // Moves every food kind's amount into "food", leaving the kind's entry at 0.
    void FixFood();
    // Every amount multiplied by the factor (wrapping).
    void MultiplyValues(int factor);
    // The sum of all amounts, without wrapping.
    int64_t SumOfValues() const;

    // Reads an element whose attributes are the bag's "name" and one amount per known resource. Every
    // known resource gets an entry (0 when absent); existing amounts that the element does not give stay,
    // so reading into an existing bag merges. Always true.
    bool ReadXml(const pugi::xml_node& element);
    // The element's "name", empty when absent.
    static AvString ReadName(const pugi::xml_node& element);

    // name as a string record, then the amounts as an ordered dictionary of (hash, amount) records.
    void Serialize(SerializeContainer* container) override;

    // A new script class object holding the methods of "NRes_class"; the caller registers it under that
    // name in the machine's builtins.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
    static tinypy::tp_obj RegisterScriptClass(NVm* vm);

    AvString name;
    AvDictionary<unsigned int, int> amounts;
};

}  // namespace Sexy
