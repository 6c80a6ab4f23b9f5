/*
 * Keeps resource amounts under the hash of their names and does the arithmetic on them. Names,
 * hashes and display keys come from one table set, built on the first call of Tables and constant
 * afterwards. Named access hashes the name first, while bag-to-bag operations work on the hashes
 * directly. Sums, differences and products go through U and Wrap, so overflow wraps instead of
 * being undefined.
 */
#include "game/items/NRes.h"

#include "core/SuperFastHash.h"
#include "framework/widgets/NumberText.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <cstring>

namespace Sexy {

namespace {

// The build order matters: allNames starts with the main names, and the hash tables are filled
// from the finished name lists. HashOfName does not call Tables, which would otherwise re-enter
// the static while it is being initialised.
struct ResourceTables {
    ResourceTables()
    {
        for (const char* n : {"food", "boards", "bricks", "coins", "gold", "gem_red", "gem_green", "gem_blue"})
            mainNames.Add(n);
        allNames.Append(mainNames);
        for (const char* n :
             {"_wood", "_stones", "_granite", "_flour", "_bread", "_ore", "_berries", "_fish", "_fish_sm"})
            allNames.Add(n);
        for (const char* n : {"_berries", "_bread", "_fish_sm"}) foodKindNames.Add(n);
        for (const AvString& n : allNames) {
            nameByHash.Insert(NRes::HashOfName(n), n);
            allHashes.Add(NRes::HashOfName(n));
        }
        for (const AvString& n : mainNames) mainHashes.Add(NRes::HashOfName(n));
        // Paired with mainNames by index, so "boards" shows as "WOOD" and "coins" as "SILVER". A
        // new main name needs a key at the same position, or the loop reads past this array.
        const char* keys[] = {"FOOD", "WOOD", "STONES", "SILVER", "GOLD", "GEM_RED", "GEM_GREEN", "GEM_BLUE"};
        for (int32_t i = 0; i < mainHashes.Count(); ++i) displayKeyByHash.Insert(mainHashes[size_t(i)], keys[i]);
    }

    AvArray<AvString> mainNames;
    AvArray<AvString> allNames;
    AvArray<AvString> foodKindNames;
    AvHashDict<unsigned int, std::string> nameByHash;
    AvArray<unsigned int> allHashes;
    AvArray<unsigned int> mainHashes;
    AvAssocVector<unsigned int, AvString> displayKeyByHash;
};

const ResourceTables& Tables()
{
    static const ResourceTables tables;
    return tables;
}

int Wrap(unsigned int value)
{
    return static_cast<int>(value);
}

unsigned int U(int value)
{
    return static_cast<unsigned int>(value);
}

}  // namespace

const AvArray<AvString>& NRes::MainNames()
{
    return Tables().mainNames;
}

const AvArray<AvString>& NRes::AllNames()
{
    return Tables().allNames;
}

const AvArray<AvString>& NRes::FoodKindNames()
{
    return Tables().foodKindNames;
}

const AvHashDict<unsigned int, std::string>& NRes::NameByHash()
{
    return Tables().nameByHash;
}

const AvArray<unsigned int>& NRes::AllHashes()
{
    return Tables().allHashes;
}

const AvArray<unsigned int>& NRes::MainHashes()
{
    return Tables().mainHashes;
}

const AvAssocVector<unsigned int, AvString>& NRes::DisplayKeyByHash()
{
    return Tables().displayKeyByHash;
}

unsigned int NRes::HashOfName(const std::string& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

// Building the tables here means they are complete before a bag is, so a bag with static lifetime
// is destroyed before them.
NRes::NRes()
{
    Tables();
}

// The base is default-constructed, so base state of the source is not carried over.
NRes::NRes(const NRes& source) : NBaseAttr(), name(source.name), amounts(source.amounts)
{
    Tables();
}

NRes::~NRes() = default;

yasper::ptr<NRes> NRes::Clone() const
{
    return yasper::ptr<NRes>(new NRes(*this));
}

void NRes::AssignAmounts(const NRes& other)
{
    amounts.Assign(other.amounts);
}

int NRes::GetValue(const std::string& resource) const
{
    int value = 0;
    amounts.TryGet(HashOfName(resource), &value);
    return value;
}

// Names outside the tables are accepted too; their entry has a hash that NameByHash cannot turn
// back into a name.
void NRes::SetValue(const std::string& resource, int value)
{
    amounts[HashOfName(resource)] = value;
}

void NRes::AddValue(const std::string& resource, int value)
{
    int& amount = amounts[HashOfName(resource)];  // an absent entry starts at 0
    amount = Wrap(U(amount) + U(value));
}

// Resources that are missing here gain an entry. Adding a bag to itself doubles it: 3 becomes 6.
NRes& NRes::operator+=(const NRes& other)
{
    if (&other == this) {
        for (auto& entry : amounts) entry.second = Wrap(U(entry.second) * 2u);
        return *this;
    }
    for (const auto& entry : other.amounts) {
        int& amount = amounts[entry.first];
        amount = Wrap(U(amount) + U(entry.second));
    }
    return *this;
}

// Amounts may go negative: an absent resource minus 4 becomes -4. Subtracting a bag from itself
// keeps the entries at 0.
NRes& NRes::operator-=(const NRes& other)
{
    if (&other == this) {
        for (auto& entry : amounts) entry.second = 0;
        return *this;
    }
    for (const auto& entry : other.amounts) {
        int& amount = amounts[entry.first];
        amount = Wrap(U(amount) - U(entry.second));
    }
    return *this;
}

// Own 5 minus 7 gives -2, while an own amount of 0 or less stays as it is and no entry is created.
void NRes::SubtractWherePositive(const NRes& other)
{
    const NRes copy(other);  // the other bag may be this one
    for (auto& entry : amounts) {
        int theirs = 0;
        if (entry.second >= 1 && copy.amounts.TryGet(entry.first, &theirs))
            entry.second = Wrap(U(entry.second) - U(theirs));
    }
}

// Absent entries compare as 0 on both sides. Raw materials and food kinds are not looked at, so a
// lack of "_wood" does not matter here.
bool NRes::IsEnough(const NRes& other) const
{
    for (unsigned int hash : MainHashes()) {
        int own = 0;
        int theirs = 0;
        amounts.TryGet(hash, &own);
        other.amounts.TryGet(hash, &theirs);
        if (own < theirs) return false;
    }
    return true;
}

bool NRes::IsMainEmpty() const
{
    for (unsigned int hash : MainHashes()) {
        int own = 0;
        if (amounts.TryGet(hash, &own) && own > 0) return false;
    }
    return true;
}

// Key order is hash order, not the order of the name tables. The search ends at the first positive
// amount, even if its hash has no known name.
AvString NRes::GetSingleName() const
{
    for (const auto& entry : amounts) {
        if (entry.second <= 0) continue;
        std::string known;
        NameByHash().TryGet(entry.first, &known);
        return known;
    }
    return AvString();
}

// With "food" 2, "_bread" 3 and "_berries" 1, "food" becomes 6. The kinds are zeroed after being
// added, so a second call changes nothing.
void NRes::FixFood()
{
    for (const AvString& kind : FoodKindNames()) {
        AddValue("food", GetValue(kind));
        SetValue(kind, 0);
    }
}

void NRes::MultiplyValues(int factor)
{
    for (auto& entry : amounts) entry.second = Wrap(U(entry.second) * U(factor));
}

int64_t NRes::SumOfValues() const
{
    int64_t sum = 0;
    for (const auto& entry : amounts) sum += entry.second;
    return sum;
}

bool NRes::ReadXml(const pugi::xml_node& element)
{
    name.clear();
    // Insert leaves an amount that is already there untouched, which is what makes reading into a
    // filled bag a merge.
    for (unsigned int hash : AllHashes()) amounts.Insert(hash, 0);
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        if (name.empty() && std::strcmp(attribute.name(), "name") == 0) {
            name = attribute.value();
            continue;
        }
        const unsigned int hash = HashOfName(attribute.name());
        const auto found = amounts.find(hash);
        // Both tests are needed: an entry made by SetValue under an unknown name must not be
        // filled from the file.
        if (found == amounts.end() || NameByHash().count(hash) == 0) continue;
        int32_t value = 0;
        ParseDecimal(attribute.value(), value);
        found->second = value;
    }
    return true;
}

AvString NRes::ReadName(const pugi::xml_node& element)
{
    return AvString(element.attribute("name").value());
}

void NRes::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    // Amounts are saved by hash, so renaming a resource would orphan the amounts saved under its
    // old name.
    SerializeOrderedDict(*container, amounts);
}

}  // namespace Sexy
