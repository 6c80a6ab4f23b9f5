/*
 * Checks how buttons and checkboxes turn a style from a dialog file into images, cels, colours,
 * text and size. The fixture registers a fixed set of images with the fake host, and each test
 * writes a small file holding one style, loads it and builds a control straight from that style
 * without a dialog. Images therefore have to be registered before a control is built, since the
 * style only names them. The expected sizes follow from the image dimensions divided by their
 * rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NButton.h"
#include "ui/NCheckbox.h"

using Sexy::NButton;
using Sexy::NCheckbox;
using Sexy::SexyImage;

namespace {

class ControlStyleTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        // The order matters: Image() finds these by position, so TWO_ROWS is 0, FOUR_ROWS 1,
        // CHECKED 2, UNCHECKED 3, PLAIN 4 and OVER 5.
        AddImage(u"TWO_ROWS", 40, 60, 2);
        AddImage(u"FOUR_ROWS", 20, 80, 4);
        AddImage(u"CHECKED", 24, 18, 1);
        AddImage(u"UNCHECKED", 30, 30, 1);
        AddImage(u"PLAIN", 50, 20, 1);
        AddImage(u"OVER", 50, 20, 1);
    }
    void TearDown() override
    {
        mManager.reset();
        FakeRenderTest::TearDown();
    }
    // The host gets a plain pointer while mImages owns the image. Moving the unique_ptr, or
    // growing the vector, does not change the image's address, so the registered pointer stays
    // good.
    void AddImage(const std::u16string& id, int32_t width, int32_t height, int32_t rows)
    {
        auto image = std::make_unique<SexyImage>();
        image->Create(width, height);
        image->SetRows(rows);
        mHost.AddImage(id, image.get());
        mImages.push_back(std::move(image));
    }
    SexyImage* Image(size_t index) { return mImages[index].get(); }
    // A named style of the given attributes and child elements.
    yasper::ptr<Sexy::XmlStyle> Style(const std::string& body, const std::string& attributes = "")
    {
        // Each call writes the file anew and replaces the manager. The returned smart pointer
        // keeps its style alive, so an earlier control's style does not depend on the manager that
        // was replaced.
        mManager = ui_test::LoadManager("<root><styles><style name=\"S\" " + attributes + ">" + body +
                                        "</style></styles></root>");
        return mManager->GetStyle("S");
    }

    std::vector<std::unique_ptr<SexyImage>> mImages;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

TEST_F(ControlStyleTest, ButtonStateCelsFollowTheRowsOfItsMultiImage)
{
    NButton button("b", Style(R"(<images multi_image="TWO_ROWS"/><rect w="image" h="image"/>)"), nullptr);
    EXPECT_EQ(button.mButtonImage, Image(0));
    EXPECT_EQ(button.mOverImage, Image(0));
    EXPECT_EQ(button.mDownImage, Image(0));
    EXPECT_EQ(button.mDisabledImage, Image(0));
    // With two rows there is a cel for normal and one for over; down and disabled fall back to cel
    // 0. Four rows give each state its own cel, 0 to 3.
    EXPECT_EQ(button.mNormalCel, 0);
    EXPECT_EQ(button.mOverCel, 1);
    EXPECT_EQ(button.mDownCel, 0);
    EXPECT_EQ(button.mDisabledCel, 0);
    // The image keyword takes the size of one cel: 40 wide, and 60 / 2 = 30 high.
    EXPECT_EQ(button.mWidth, 40);
    EXPECT_EQ(button.mHeight, 30);

    NButton four("f", Style(R"(<images multi_image="FOUR_ROWS"/>)"), nullptr);
    EXPECT_EQ(four.mOverCel, 1);
    EXPECT_EQ(four.mDownCel, 2);
    EXPECT_EQ(four.mDisabledCel, 3);
}

TEST_F(ControlStyleTest, ButtonTakesItsSeparateImagesTextAndLook)
{
    NButton button("ok",
                   Style(R"(<images normal="PLAIN" over="OVER"/>
                            <font text_color="0xFF102030" text_over_color="0x00405060"/>
                            <rect x="center_parent" w="image" h="image"/>)",
                         R"(textid="ID_OK" nocrop_image="true" hor_text_shift="3" ver_text_shift="-2"
                            label_justify="1" hidden="yes" snd_click="NO_SUCH_SOUND")"),
                   nullptr);
    EXPECT_EQ(button.mName, "ok");
    EXPECT_EQ(button.textId, "ID_OK");
    // The test defines no language string for this identifier, so the identifier itself appears as
    // the label.
    EXPECT_EQ(button.mLabel, u"ID_OK");
    EXPECT_FALSE(button.mClips);
    EXPECT_EQ(button.mLabelOffsetX, 3);
    EXPECT_EQ(button.mLabelOffsetY, -2);
    EXPECT_EQ(button.mLabelJustification, 1);
    EXPECT_FALSE(button.mShowable);
    // A sound name that cannot be resolved ends as -1, just like the hover sound that the style
    // does not name.
    EXPECT_EQ(button.mClickSound, -1);
    EXPECT_EQ(button.mHoverSound, -1);
    EXPECT_EQ(button.mButtonImage, Image(4));
    EXPECT_EQ(button.mOverImage, Image(5));
    EXPECT_EQ(button.mDownImage, nullptr);
    // The top byte of a colour is not used as alpha: 0xFF102030 and 0x00405060 both come out
    // opaque.
    EXPECT_EQ(button.GetColor(0), Sexy::Color(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(button.GetColor(1), Sexy::Color(0x40, 0x50, 0x60, 0xFF));
    // Built from a style alone, the button has no parent, so "center_parent" places it at 0.
    EXPECT_EQ(button.parent, nullptr);
    EXPECT_FALSE(button.GetXmlControl());
    EXPECT_EQ(Sexy::TRect<int32_t>(button.mX, button.mY, button.mWidth, button.mHeight),
              Sexy::TRect<int32_t>(0, 0, 50, 20));

    // Without textid the label is the language string of the empty identifier, after every change too.
    NButton plain("p", Style(""), nullptr);
    EXPECT_TRUE(plain.mClips);
    EXPECT_TRUE(plain.mShowable);
    // Reloading the language sets the label again from the text identifier, so text assigned
    // directly to the label does not survive it.
    plain.mLabel = u"stale";
    plain.LanguageReloaded();
    EXPECT_EQ(plain.mLabel, u"");
}

TEST_F(ControlStyleTest, CheckboxImagesCelsAndColour)
{
    NCheckbox multi("m", Style(R"(<images multi_image="FOUR_ROWS"/><font header_color="0x010203"
                                  lines_color="0x040506"/><rect w="image" h="image"/>)"));
    EXPECT_EQ(multi.mCheckedImage, Image(1));
    EXPECT_EQ(multi.mUncheckedImage, Image(1));
    // The checked and unchecked looks share one image, so they differ by cel: 0 and 2 of the four
    // rows. Each rectangle covers one cel, 20 wide and 80 / 4 = 20 high.
    EXPECT_EQ(multi.mCheckedCel, 0);
    EXPECT_EQ(multi.mUncheckedCel, 2);
    EXPECT_EQ(multi.mCheckedRect, Sexy::TRect<int32_t>(0, 0, 20, 20));
    EXPECT_EQ(multi.mUncheckedRect, Sexy::TRect<int32_t>(0, 0, 20, 20));
    // The checkbox takes its first colour from lines_color; header_color is given as well to show
    // that it is not the one used.
    EXPECT_EQ(multi.GetColor(0), Sexy::Color(4, 5, 6, 255));
    EXPECT_EQ(multi.mWidth, 20);

    NCheckbox separate("s", Style(R"(<images checked="CHECKED" unchecked="UNCHECKED"/><rect w="image" h="image"/>)"));
    EXPECT_EQ(separate.mCheckedImage, Image(2));
    EXPECT_EQ(separate.mUncheckedImage, Image(3));
    // With separate images no part has to be cut out, so the rectangle stays empty. The size comes
    // from the checked image, 24 x 18, and not from the larger unchecked one.
    EXPECT_EQ(separate.mCheckedRect, Sexy::TRect<int32_t>());
    EXPECT_EQ(Sexy::TRect<int32_t>(separate.mX, separate.mY, separate.mWidth, separate.mHeight),
              Sexy::TRect<int32_t>(0, 0, 24, 18));
}

}  // namespace
