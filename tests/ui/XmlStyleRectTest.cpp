/*
 * Turns short strings of rect attributes into parsed styles and compares the rectangle each style
 * computes with an expected one. The attributes go through a real XML parse first, so a case
 * covers reading and arithmetic together. The parent rectangle and the image are handed over only
 * at the GetRect call, which lets one style text be tried with and without them.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <string>

#include "framework/widgets/SexyImage.h"
#include "ui/XmlStyle.h"

using Sexy::TRect;
using Sexy::XmlStyle;

namespace {

// A style read from `<style name="s"><rect .../></style>` with the given rect attributes.
class RectStyle {
public:
    // The attribute text is pasted into the element as it stands, so it must bring its own quotes.
    // A failed parse is reported without ending the test, and the printed XML shows which text
    // caused it.
    explicit RectStyle(const std::string& rectAttributes) : mStyle(nullptr)
    {
        const std::string xml = "<style name=\"s\"><rect " + rectAttributes + "/></style>";
        EXPECT_TRUE(mDoc.load_string(xml.c_str())) << xml;
        EXPECT_TRUE(mStyle.Parse(mDoc.child("style")));
    }
    const XmlStyle& Get() const { return mStyle; }

private:
    pugi::xml_document mDoc;
    XmlStyle mStyle;
};

}  // namespace

// The screen is the default widgets host's 1024 x 768; the parent 300 x 200; the image 80 x 60 in two
// rows and two columns, so its cel is 40 x 30.
TEST(XmlStyleRectTest, RectangleTable)
{
    Sexy::SexyImage image;
    image.Create(80, 60);
    image.SetRows(2);
    image.SetColumns(2);
    // The parent's own position of 500, 400 appears in no expected value: a width of 100 centred
    // in it gives (300 - 100) / 2 = 100, so results are relative to the parent's corner.
    const TRect<int32_t> parent(500, 400, 300, 200);
    // Halves are dropped when centring: a width of 101 on the screen gives (1024 - 101) / 2 = 461,
    // and 1025 gives 0, not -1. The self_center anchor rounds half the size down instead, so 100 -
    // 21 / 2 is 90 while a width of -21 moves x from 0 to 11. An offset after center_parent counts
    // only in the accepted forms; "+1a" leaves the plain centre of 100.
    const struct {
        const char* rect;
        bool withParent;
        bool withImage;
        TRect<int32_t> expected;
    } cases[] = {
        // Sizes.
        {"w=\"image\" h=\"image\"", false, true, {0, 0, 40, 30}},
        {"w=\"image\" h=\"image\"", false, false, {0, 0, 0, 0}},
        {"w=\"0x20\" h=\"010\"", false, false, {0, 0, 32, 8}},
        {"w=\"screen\" h=\"screen\"", false, false, {0, 0, 1024, 768}},
        {"w=\"parent\" h=\"parent\"", true, false, {0, 0, 300, 200}},
        {"w=\"parent\" h=\"parent\"", false, false, {0, 0, 0, 0}},
        {"", true, true, {0, 0, 0, 0}},
        // Positions.
        {"x=\"center_parent-8\" w=\"100\"", true, false, {92, 0, 100, 0}},
        {"x=\"center_parent+12\" w=\"100\"", true, false, {112, 0, 100, 0}},
        {"x=\"center_parent+0x10\" w=\"100\"", true, false, {116, 0, 100, 0}},
        {"x=\"center_parent-0x10\" w=\"100\"", true, false, {100, 0, 100, 0}},
        {"x=\"center_parent+1a\" w=\"100\"", true, false, {100, 0, 100, 0}},
        {"x=\"center_parentX\" w=\"100\"", true, false, {100, 0, 100, 0}},
        {"x=\"center_parent\" w=\"100\"", false, false, {0, 0, 100, 0}},
        {"x=\"center_parent+12\" w=\"100\"", false, false, {0, 0, 100, 0}},
        {"x=\"xcenter_parent\" w=\"100\"", true, false, {0, 0, 100, 0}},
        {"y=\"center_parent\" h=\"image\"", true, true, {0, 85, 0, 30}},
        {"x=\"center_screen\" w=\"101\"", false, false, {461, 0, 101, 0}},
        {"x=\"center_screen\" w=\"1025\"", false, false, {0, 0, 1025, 0}},
        {"y=\"center_screen\" h=\"101\"", false, false, {0, 333, 0, 101}},
        {"x=\"parent\" y=\"parent\"", true, false, {300, 200, 0, 0}},
        {"x=\"screen\" y=\"screen\"", false, false, {1024, 768, 0, 0}},
        {"x=\"-15\" y=\"0x10\"", false, false, {-15, 16, 0, 0}},
        // Anchors.
        {"anchor=\"self_center\" x=\"100\" y=\"50\" w=\"21\" h=\"11\"", false, false, {90, 45, 21, 11}},
        {"anchor=\"self_center\" x=\"0\" y=\"0\" w=\"-21\" h=\"-11\"", false, false, {11, 6, -21, -11}},
        {"anchor=\"bottom\" y=\"600\" h=\"40\"", false, false, {0, 560, 0, 40}},
        {"anchor=\"top_right\" x=\"500\" w=\"100\"", false, false, {400, 0, 100, 0}},
        {"anchor=\"top\" x=\"5\" y=\"6\"", false, false, {5, 6, 0, 0}},
        {"anchor=\"middle\" x=\"5\" y=\"6\"", false, false, {5, 6, 0, 0}},
        {"anchor=\"Bottom\" y=\"600\" h=\"40\"", false, false, {0, 600, 0, 40}},
        // Numbers at their limits are held, never wrapped.
        {"anchor=\"top_right\" x=\"-2147483648\" w=\"100\"", false, false, {INT32_MIN, 0, 100, 0}},
        {"x=\"center_screen\" w=\"-2147483648\"", false, false, {1073742336, 0, INT32_MIN, 0}},
    };
    for (const auto& c : cases) {
        RectStyle style(c.rect);
        // Some texts occur twice with different inputs, so the message also names the parent and
        // the image.
        EXPECT_EQ(style.Get().GetRect(c.withParent ? &parent : nullptr, c.withImage ? &image : nullptr), c.expected)
            << c.rect << (c.withParent ? " with parent" : "") << (c.withImage ? " with image" : "");
    }
}

// The cel comes from the 90 x 60 sub-rectangle, not the 200 x 100 picture: 90 / 3 columns and 60 /
// 2 rows give 30 x 30.
TEST(XmlStyleRectTest, ImageSizeIsTheSubRectanglesCel)
{
    Sexy::SexyImage image;
    image.Create(200, 100);
    image.SetSubRect(TRect<int32_t>(10, 10, 90, 60));
    image.SetColumns(3);
    image.SetRows(2);
    RectStyle style("w=\"image\" h=\"image\"");
    EXPECT_EQ(style.Get().GetRect(nullptr, &image), TRect<int32_t>(0, 0, 30, 30));
    // Zero rows must give a height of 0 rather than a division by zero, and the same style must
    // follow the image's changed grid.
    image.SetRows(0);
    EXPECT_EQ(style.Get().GetRect(nullptr, &image), TRect<int32_t>(0, 0, 30, 0));
}
