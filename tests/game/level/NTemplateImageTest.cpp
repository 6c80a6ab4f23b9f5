// The "template_image" control: made by a dialog for its descriptions of that type, it shows a
// template's variant with only the named image groups, aligned and scaled inside its rectangle, and
// shows nothing for an empty or unknown template name.

#include "game/level/NTemplateImage.h"

#include "engine/TestFiles.h"
#include "fakes/render/FakeGraphic.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "game/draw/ImageMember.h"
#include "game/items/TemplatesReader.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using widgets_test::CallNumbers;

namespace {

// A dialog that makes its "template_image" controls, as the script dialogs do.
class PictureDialog : public NDialog {
public:
    explicit PictureDialog(const std::string& id) : NDialog(id) { loaded = LoadFromXml(); }
    NControlPtr CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget*) override
    {
        return NTemplateImage::Create(description, this);
    }
    bool loaded = false;
};

const char* const kDialogs = R"(<root><styles/><dialogs>
  <dialog id="Info"><rect x="100" y="50" w="400" h="300"/>
    <controls>
      <control id="left" type="template_image" halign="-1" valign="-1"><rect x="10" y="20" w="200" h="100"/></control>
      <control id="centre" type="template_image" clip="1"><rect x="0" y="0" w="200" h="100"/></control>
      <control id="small" type="template_image"><rect x="0" y="0" w="20" h="10"/></control>
      <control id="other" type="unknown_kind"/>
    </controls>
  </dialog></dialogs></root>)";

const char* const kImageTemplates = R"(<root><templates><buildings>
  <template type='building' subtype='house' name='hut'>
    <variant index='0' name='level_1'>
      <attributes><a dlg_shift='3;-2' t='pnt'/></attributes>
      <images>
        <img uid='a' name='body' image='IMG_40'/>
        <img uid='b' name='flag' image='IMG_8' pos='30;0'/>
        <img uid='c' name='click_only' image='IMG_8'/>
      </images>
    </variant>
    <variant index='1' name='half'>
      <attributes><a dlg_scale100='50' t='int'/></attributes>
    </variant>
  </template>
  <template type='building' subtype='mill' name='tower'>
    <variant index='0' name='level_1'>
      <attributes><a dlg_scale100='150' t='int'/></attributes>
      <images><img uid='a' name='body' image='IMG_40' pos='0;-10'/></images>
    </variant>
  </template>
</buildings></templates></root>)";

class NTemplateImageTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        Image("IMG_40", 40, 20);
        Image("IMG_8", 8, 8);
        mFolder.write("templates.xml", kImageTemplates);
        reader = TemplatesReader::CreateInstance();
        ASSERT_TRUE(reader->LoadFolder(mFolder.path().substr(8)));
        manager = ui_test::LoadManager(kDialogs);
        dialog = std::make_unique<PictureDialog>("Info");
        ASSERT_TRUE(dialog->loaded);
    }
    void TearDown() override
    {
        dialog.reset();
        manager.reset();
        TemplatesReader::ReleaseInstance();
        FakeRenderTest::TearDown();
    }
    SexyImage* Image(const std::string& id, int32_t width, int32_t height)
    {
        images.push_back(std::make_unique<SexyImage>());
        SexyImage* image = images.back().get();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
        image->SetPixels(pixels.data(), width, height);
        image->SetColumns(1);
        image->EnsureFrames();
        image->GetPicture();
        mHost.AddImage(std::u16string(id.begin(), id.end()), image);
        return image;
    }
    NTemplateImage* Control(const char* id) { return dynamic_cast<NTemplateImage*>(dialog->FindControl(id).get()); }
    // The quads drawn since the last call, as (centre x, centre y, width), in drawing order.
    std::vector<std::vector<float>> Quads()
    {
        std::vector<std::vector<float>> quads;
        for (const auto& image : images) {
            auto* fake = static_cast<fakes::FakeGraphic*>(image->PeekPicture());
            for (const std::string& call : fake->log.calls) {
                if (call.rfind("drawMappedQuad(", 0) != 0) continue;
                const std::vector<float> n = CallNumbers(call);
                quads.push_back({(n[8] + n[12]) / 2, (n[9] + n[13]) / 2, n[10] - n[8]});
            }
            fake->log.clear();
        }
        return quads;
    }

    enginetest::ScratchFolder mFolder{"res/xml/templateimage"};
    std::vector<std::unique_ptr<SexyImage>> images;
    yasper::ptr<TemplatesReader> reader;
    std::unique_ptr<XmlDialogManager> manager;
    std::unique_ptr<PictureDialog> dialog;
};

TEST_F(NTemplateImageTest, DialogsMakeTheControlFromItsStyle)
{
    NTemplateImage* left = Control("left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->type, "template_image");
    EXPECT_EQ(left->mName, "left");
    EXPECT_EQ(left->halign, -1);
    EXPECT_EQ(left->valign, -1);
    EXPECT_FALSE(left->mHitTestable);
    EXPECT_TRUE(left->fit);
    EXPECT_EQ(TRect<int32_t>(left->mX, left->mY, left->mWidth, left->mHeight), TRect<int32_t>(110, 70, 200, 100));
    ASSERT_NE(Control("centre"), nullptr);
    EXPECT_TRUE(Control("centre")->mClips);
    EXPECT_FALSE(Control("left")->mClips);
    EXPECT_FALSE(dialog->FindControl("other"));
    EXPECT_FALSE(NTemplateImage::Create(yasper::ptr<XmlControl>(), dialog.get()));
}

TEST_F(NTemplateImageTest, OnlyTheNamedGroupsShowAndTheyAlignInTheRectangle)
{
    NTemplateImage* left = Control("left");
    left->SetTemplate("hut", "", {"body"});
    EXPECT_TRUE(left->HasTemplate());
    EXPECT_EQ(left->GetShift(), TPoint<float>(3.0f, -2.0f));
    EXPECT_EQ(left->GetScale(), 0.0f);
    EXPECT_TRUE(left->GetDrawer().IsImageVisible("body"));
    EXPECT_FALSE(left->GetDrawer().IsImageVisible("flag"));
    EXPECT_TRUE(left->GetDrawer().IsImageVisible("click_only"));  // never drawn
    EXPECT_EQ(left->GetImagesRect(), TRect<int>(-20, -10, 40, 20));

    // Left and top: the origin half the picture from the edges, plus the variant's shift.
    Graphics g;
    Quads();
    left->Draw(&g);
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{20.0f + 3.0f, 10.0f - 2.0f, 40.0f}}));
    // Centred, and right and bottom.
    left->halign = 0;
    left->valign = 0;
    left->Draw(&g);
    left->halign = 1;
    left->valign = 1;
    left->Draw(&g);
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{100.0f + 3.0f, 50.0f - 2.0f, 40.0f},
                                                        {180.0f + 3.0f, 90.0f - 2.0f, 40.0f}}));
    // A widget between whole pixels carries its fraction into the picture.
    left->mSubPixelX = 0.5f;
    left->mSubPixelY = 0.25f;
    left->Draw(&g);
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{180.5f + 3.0f, 90.25f - 2.0f, 40.0f}}));
    left->mSubPixelX = left->mSubPixelY = 0.0f;

    // Both groups: the rectangle grows to hold the flag, and the picture animates with its updates.
    left->SetTemplate("hut", "level_1", {"body", "flag"}, {"body"}, 50);
    EXPECT_EQ(left->GetImagesRect(), TRect<int>(-20, -10, 54, 20));
    const int32_t count = left->GetDrawer().GetUpdateCount();
    left->Update();
    EXPECT_EQ(left->GetDrawer().GetUpdateCount(), count + 1);
}

TEST_F(NTemplateImageTest, TheVariantScaleOrTheFitSwitchSizeThePicture)
{
    // "dlg_scale100" 50: half size whatever the control's size (the variant keeps variant 0's shift).
    NTemplateImage* centre = Control("centre");
    centre->SetTemplate("hut", "half", {"body"});
    EXPECT_EQ(centre->GetScale(), 0.5f);
    Graphics g;
    Quads();
    centre->Draw(&g);
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{100.0f + 3.0f, 50.0f - 2.0f, 20.0f}}));

    // A picture larger than the control is fitted to it, unless the switch is off.
    NTemplateImage* small = Control("small");
    small->SetTemplate("hut", "nosuchvariant", {"body"});
    EXPECT_EQ(small->GetScale(), 0.0f);
    small->Draw(&g);
    small->fit = false;
    small->Draw(&g);
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{10.0f + 3.0f, 5.0f - 2.0f, 20.0f},
                                                        {10.0f + 3.0f, 5.0f - 2.0f, 40.0f}}));
}

// A building stands above its origin: its rectangle, not its origin, is aligned, and a variant's scale
// that would make it larger than the control gives way to the fit.
TEST_F(NTemplateImageTest, APictureAboveItsOriginIsSeenWholeInTheControl)
{
    NTemplateImage* small = Control("small");
    small->SetTemplate("tower", "", {"body"});
    EXPECT_EQ(small->GetScale(), 1.5f);
    EXPECT_EQ(small->GetImagesRect(), TRect<int>(-20, -20, 40, 20));
    Graphics g;
    Quads();
    small->Draw(&g);
    // Fitted to 20 by 10 (half size): the picture's centre at the control's, (10, 5).
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{10.0f, 5.0f, 20.0f}}));
    NTemplateImage* left = Control("left");
    left->SetTemplate("tower", "", {"body"});
    left->Draw(&g);
    left->valign = 1;
    left->Draw(&g);
    // At 1.5 times (60 by 30), at the top left corner and then on the bottom edge of the 200 by 100 box.
    EXPECT_EQ(Quads(), (std::vector<std::vector<float>>{{30.0f, 15.0f, 60.0f}, {30.0f, 85.0f, 60.0f}}));
}

TEST_F(NTemplateImageTest, AnEmptyOrUnknownNameShowsNothing)
{
    NTemplateImage* left = Control("left");
    left->SetTemplate("hut", "", {"body"});
    left->SetTemplate("", "");
    EXPECT_FALSE(left->HasTemplate());
    EXPECT_TRUE(left->GetDrawer().GetMembers().empty());
    Graphics g;
    Quads();
    left->Draw(&g);
    EXPECT_TRUE(Quads().empty());

    enginetest::LogCapture log;
    left->SetTemplate("hut", "", {"body"});
    left->SetTemplate("castle", "", {"body"});
    EXPECT_TRUE(log.contains("Template 'castle' for NTemplateImage was not found"));
    EXPECT_FALSE(left->HasTemplate());
    EXPECT_TRUE(left->GetDrawer().GetMembers().empty());
    EXPECT_EQ(left->GetImagesRect(), TRect<int>(0, 0, 0, 0));
    left->Draw(&g);
    EXPECT_TRUE(Quads().empty());
}

}  // namespace
