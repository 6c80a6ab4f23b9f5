/*
 * Reads a condition from XML, splits its first text into a target uid and location, and compares
 * numbers by the condition's code. OpFromText turns the operator text into a code at reading time;
 * Compare later hands that code and i1 to CompareByOp, which also works without a record. The
 * derived target is saved beside t1, so loading a saved record does not run DeriveTarget.
 */
#include "game/items/NGCondition.h"

#include "core/AvArray.h"
#include "framework/widgets/NumberText.h"
#include "serialize/SerializeContainer.h"

#include <cstring>

namespace Sexy {

int32_t NGCondition::OpFromText(const char* text)
{
    const struct {
        const char* text;
        int32_t code;
    } table[] = {{"=", kEqual},        {"==", kEqual},      {"!=", kNotEqual},       {"<>", kNotEqual},
                 {">", kGreater},      {"<", kLess},        {">=", kGreaterOrEqual}, {"=>", kGreaterOrEqual},
                 {"<=", kLessOrEqual}, {"=<", kLessOrEqual}};
    for (const auto& entry : table)
        if (std::strcmp(text, entry.text) == 0) return entry.code;
    // An unknown operator text makes Compare fail for every value instead of falling back to the
    // default kEqual.
    return kNever;
}

bool CompareByOp(int32_t op, int32_t value, int32_t reference)
{
    switch (op) {
    case NGCondition::kEqual: return value == reference;
    case NGCondition::kNotEqual: return value != reference;
    case NGCondition::kGreater: return value > reference;
    case NGCondition::kLess: return value < reference;
    case NGCondition::kGreaterOrEqual: return value >= reference;
    case NGCondition::kLessOrEqual: return value <= reference;
    default: return false;
    }
}

// The given value is the left operand: with op ">" and i1 = 5, a value of 7 passes and 5 does not.
bool NGCondition::Compare(int32_t value) const
{
    return CompareByOp(op, value, i1);
}

bool NGCondition::ReadXml(const pugi::xml_node& element)
{
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* key = attribute.name();
        if (std::strcmp(key, "id") == 0)
            id = attribute.value();
        else if (std::strcmp(key, "op") == 0)
            op = OpFromText(attribute.value());
        else if (std::strcmp(key, "t1") == 0)
            t1 = attribute.value();
        else if (std::strcmp(key, "t2") == 0)
            t2 = attribute.value();
        else if (std::strcmp(key, "i1") == 0)
            ParseDecimal(attribute.value(), i1);
        else if (std::strcmp(key, "i2") == 0)
            ParseDecimal(attribute.value(), i2);
        // Running after each attribute lets t1 stand anywhere in the element; the last pass works
        // on the final t1.
        DeriveTarget();
    }
    return true;
}

// "door:3" gives uid "door" and location 3, while "door" alone gives uid "door" and location -1.
// Parts after the second are ignored.
void NGCondition::DeriveTarget()
{
    if (!t1.Contains(":")) {
        targetUid = t1;
        targetLocation = -1;
        return;
    }
    AvArray<AvString> parts;
    t1.Split(':', parts);
    targetUid = parts[0];
    if (parts.Count() < 2) return;
    if (parts[1].empty()) {
        targetLocation = -1;
        return;
    }
    ParseDecimal(parts[1], targetLocation);
}

// Saving and loading share these calls, so their order is the record layout.
void NGCondition::Serialize(SerializeContainer* container)
{
    container->SerializeString(&id);
    container->SerializeInt(&op);
    container->SerializeString(&t1);
    container->SerializeString(&t2);
    container->SerializeInt(&i1);
    container->SerializeInt(&i2);
    container->SerializeString(&targetUid);
    container->SerializeInt(&targetLocation);
}

}  // namespace Sexy
