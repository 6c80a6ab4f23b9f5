// The record base's refusal to save an unknown class, and the shared XML reading helpers of the
// template records.

#include "game/draw/TemplateXmlReaders.h"
#include "game/draw/NBaseAttr.h"

#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Sexy;

namespace {

// A record that forgot to write its own body.
class ForgetfulRecord : public NBaseAttr {};

}  // namespace

TEST(NBaseAttrDeathTest, ARecordWithoutItsOwnBodyEndsTheProgram)
{
    ForgetfulRecord record;
    SerializeContainer container;
    EXPECT_DEATH(record.Serialize(&container), "Wrong deserialization class!");
}

TEST(TemplateXmlReaders, CollectKeepsTheFirstOfEachName)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<i uid='a' pos='1;2' uid='b'/>", pugi::parse_default));
    XmlAttributeDict attributes;
    CollectXmlAttributes(doc.first_child(), attributes);
    EXPECT_EQ(attributes.size(), 2u);
    EXPECT_STREQ(attributes.at("uid").value(), "a");
    EXPECT_EQ(ReadUidAttribute(doc.first_child()), "a");
    EXPECT_EQ(ReadUidAttribute(doc.append_child("none")), "");
}

TEST(TemplateXmlReaders, FloatsAndPointsOnlyWhenGiven)
{
    const struct {
        const char* xml;
        float scale;
        TPoint<int> pos;
    } cases[] = {
        {"<i scale_x='1.5' pos='3;-4'/>", 1.5f, {3, -4}},
        {"<i scale_x='1,5' pos='0x10;0x10'/>", 0.0f, {16, 0}},  // a decimal comma reads 0
        {"<i/>", 1.0f, {7, 7}},                                 // absent keys keep the field
        {"<i scale_x='' pos=''/>", 1.0f, {7, 7}},               // and so do empty values
        {"<i scale_x='-0.25' pos='5'/>", -0.25f, {0, 0}},
        {"<i scale_x='9999999999999999999999999999999999999999999'/>", 3.4028235e38f, {7, 7}},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml)) << c.xml;
        XmlAttributeDict attributes;
        CollectXmlAttributes(doc.first_child(), attributes);
        float scale = 1.0f;
        TPoint<int> pos(7, 7);
        ReadFloatAttribute(attributes, "scale_x", scale);
        ReadPointAttribute(attributes, "pos", pos);
        EXPECT_FLOAT_EQ(scale, c.scale) << c.xml;
        EXPECT_EQ(pos, c.pos) << c.xml;
    }
}
