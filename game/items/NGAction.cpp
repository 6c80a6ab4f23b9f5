/*
 * Fills an action record from XML attributes and saves it field by field. Attribute order does not
 * matter, unknown names are ignored, and a field whose attribute is absent keeps its value.
 */
#include "game/items/NGAction.h"

#include "framework/widgets/NumberText.h"
#include "serialize/SerializeContainer.h"

#include <cstring>

namespace Sexy {

namespace {

// Seconds to milliseconds; a time beyond the int32 range saturates rather than wrapping to a wrong sign.
int32_t SecondsToMilliseconds(int32_t seconds)
{
    // Widened before multiplying so the product cannot overflow: 2147483 seconds still fits as
    // 2147483000, while 2147484 gives 2147484000 and is cut to INT32_MAX.
    const int64_t ms = int64_t(seconds) * 1000;
    if (ms > INT32_MAX) return INT32_MAX;
    if (ms < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(ms);
}

}  // namespace

bool NGAction::ReadXml(const pugi::xml_node& element)
{
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* key = attribute.name();
        const char* value = attribute.value();
        if (std::strcmp(key, "id") == 0) {
            id = value;
        } else if (std::strcmp(key, "t1") == 0) {
            t1 = value;
        } else if (std::strcmp(key, "t2") == 0) {
            t2 = value;
        } else if (std::strcmp(key, "t3") == 0) {
            t3 = value;
        } else if (std::strcmp(key, "i1") == 0) {
            ParseDecimal(value, i1);
        } else if (std::strcmp(key, "i2") == 0) {
            ParseDecimal(value, i2);
        } else if (std::strcmp(key, "oa") == 0) {
            ParseDecimal(value, oa);
        } else if (std::strcmp(key, "ts") == 0) {
            // Parsed into a local first, so that ts only ever receives milliseconds here.
            int32_t seconds = 0;
            ParseDecimal(value, seconds);
            ts = SecondsToMilliseconds(seconds);
        }
    }
    return true;
}

void NGAction::Serialize(SerializeContainer* container)
{
    // The order of these calls is the record layout for both reading and writing. The stored ts is
    // already in milliseconds, so loading must not convert it again.
    container->SerializeString(&id);
    container->SerializeString(&t1);
    container->SerializeString(&t2);
    container->SerializeString(&t3);
    container->SerializeInt(&i1);
    container->SerializeInt(&i2);
    container->SerializeInt(&oa);
    container->SerializeInt(&ts);
}

}  // namespace Sexy
