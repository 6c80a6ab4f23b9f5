// Typed template attributes: reading, type names, script values and their saved bodies, with records
// shared by several dictionaries stored once.

#include "game/items/NAttr.h"

#include "WorldSaveSupport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"
#include "serialize/SerializeContainers.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Sexy;

namespace {

// Checks how a typed attribute is read from an XML element, turned into a script value by its
// type, and saved when several dictionaries share it. This helper parses one element and hands
// back the filled record, and the tests for reading and for saving both build on it. The start
// type is put in before ReadXml runs, so a test can tell a type that was overwritten from one that
// was left alone.
NAttr Read(const char* xml, int32_t startType = 0)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    NAttr attr;
    attr.type = startType;
    EXPECT_TRUE(NAttr::ReadXml(doc.first_child(), attr));
    return attr;
}

}  // namespace

TEST(NAttr, ReadsNameTypeAndTrimmedValue)
{
    // Each row gives the XML, the type set beforehand and the expected result. The start type of 4
    // matters in two rows: an unknown type name must replace it with 0, while a missing "t" must
    // leave it.
    const struct {
        const char* xml;
        int32_t startType;
        const char* name;
        int32_t type;
        const char* value;
    } cases[] = {
        {"<a hp='120' t='int'/>", 0, "hp", 1, "120"},
        {"<a hp=' \t120 ' t='int'/>", 0, "hp", 1, "120"},
        {"<a t='bool' open='yes'/>", 0, "open", 2, "yes"},
        {"<a c='1;2' t='cell'/>", 0, "c", 3, "1;2"},
        {"<a s='x' t='str'/>", 0, "s", 4, "x"},
        {"<a s='x' t='str_ex'/>", 0, "s", 4, "x"},
        {"<a s='x' t='enum'/>", 0, "s", 4, "x"},
        {"<a p='1;2' t='pnt'/>", 0, "p", 5, "1;2"},
        {"<a r='1;2;3;4' t='rect'/>", 0, "r", 6, "1;2;3;4"},
        {"<a s='x' t='float'/>", 4, "s", 0, "x"},  // a type name not in the table gives 0
        {"<a s='x'/>", 4, "s", 4, "x"},            // no "t" keeps the type
        {"<a first='1' second='2'/>", 0, "second", 0, "2"},
    };
    for (const auto& c : cases) {
        const NAttr attr = Read(c.xml, c.startType);
        EXPECT_EQ(attr.name, c.name) << c.xml;
        EXPECT_EQ(attr.type, c.type) << c.xml;
        EXPECT_EQ(attr.value, c.value) << c.xml;
    }

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<r><a t='int' first='1' second='2'/><a t='int'/></r>"));
    // With two candidates ReadName returns the first, whereas ReadXml in the table above ends with
    // the last one, "second". An element with nothing but "t" has an empty name.
    EXPECT_EQ(NAttr::ReadName(doc.first_child().first_child()), "first");
    EXPECT_EQ(NAttr::ReadName(doc.first_child().last_child()), "");
    // Eight names but fewer types, as "str", "str_ex" and "enum" all give type 4.
    EXPECT_EQ(NAttr::TypeNames().size(), 8u);
}

TEST(NAttr, ScriptValuesByType)
{
    tinypy::tp_machine* tp = tinypy::tp_setup_machine(0, nullptr);
    // Integer text may be hexadecimal, so "0x10" gives 16, and "12a" gives 0 rather than 12.
    // Untyped, cell, point and rectangle attributes have no script value and give TP_NONE.
    const struct {
        int32_t type;
        const char* value;
        int32_t kind;
        double number;
    } cases[] = {
        {NAttr::kInt, "0x10", tinypy::TP_NUMBER, 16},  {NAttr::kInt, "-7", tinypy::TP_NUMBER, -7},
        {NAttr::kInt, "A", tinypy::TP_NUMBER, 17},     {NAttr::kInt, "12a", tinypy::TP_NUMBER, 0},
        {NAttr::kBool, "yes", tinypy::TP_NUMBER, 1},   {NAttr::kBool, "0", tinypy::TP_NUMBER, 0},
        {NAttr::kString, "hut", tinypy::TP_STRING, 0}, {NAttr::kUntyped, "5", tinypy::TP_NONE, 0},
        {NAttr::kCell, "1;2", tinypy::TP_NONE, 0},     {NAttr::kPoint, "1;2", tinypy::TP_NONE, 0},
        {NAttr::kRect, "1;2;3;4", tinypy::TP_NONE, 0},
    };
    for (const auto& c : cases) {
        NAttr attr;
        attr.type = c.type;
        attr.value = c.value;
        const tinypy::tp_obj value = NAttr::GetScriptValue(attr, tp);
        EXPECT_EQ(value.type, c.kind) << c.value;
        // The number is compared just for numeric results; in the other rows the 0 is a filler.
        if (c.kind == tinypy::TP_NUMBER) {
            EXPECT_EQ(value.num, c.number) << c.value;
        }
        if (c.kind == tinypy::TP_STRING) {
            // Built from pointer and length, so the check does not rely on a terminating zero.
            EXPECT_EQ(std::string(value.chars, size_t(value.len)), c.value);
        }
    }
    // The machine goes last, after the loop has finished with the values made through it.
    tinypy::tp_deinit(tp);
}

TEST(NAttr, SharedRecordsRoundTripOnce)
{
    using Table = AvHashDict<std::string, yasper::ptr<NAttr>>;
    yasper::ptr<NAttr> hp(new NAttr(Read("<a hp=' 120 ' t='int'/>")));
    yasper::ptr<NAttr> label(new NAttr(Read("<a label='Old mill' t='str'/>")));
    Table first;
    Table second;
    first.Insert("hp", hp);
    first.Insert("label", label);
    // The same record as in the first dictionary, not an equal copy; this is the sharing under
    // test.
    second.Insert("hp", hp);

    // Both dictionaries go into one container, which lets the second refer to the record already
    // written with the first.
    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) {
        SerializeDict(main, first);
        SerializeDict(main, second);
    });
    Table readFirst;
    Table readSecond;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeDict(main, readFirst);
        SerializeDict(main, readSecond);
    });
    ASSERT_EQ(readFirst.size(), 2u);
    ASSERT_EQ(readSecond.size(), 1u);
    EXPECT_EQ(readFirst.at("hp").get(), readSecond.at("hp").get()) << "a shared record is stored once";
    EXPECT_EQ(readFirst.at("hp")->value, "120");
    EXPECT_EQ(readFirst.at("hp")->type, NAttr::kInt);
    EXPECT_EQ(readFirst.at("label")->name, "label");
    EXPECT_EQ(readFirst.at("label")->value, "Old mill");
    // One reference from each dictionary makes 2; a higher count would mean that something from
    // the load still holds the record.
    EXPECT_EQ(readFirst.at("hp").GetCount(), 2) << "only the two dictionaries hold it after the load";
}
