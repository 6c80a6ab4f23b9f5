#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/TestFiles.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/DistortionMesh.h"
#include "ui/NButton.h"
#include "ui/NColumnPanel.h"
#include "ui/NDialog.h"
#include "ui/NImage.h"
#include "ui/XmlValues.h"

using Sexy::NButton;
using Sexy::NColumnPanel;
using Sexy::NControlPtr;
using Sexy::NImage;
using Sexy::SexyImage;
using Sexy::TRect;
using Sexy::Widget;
using widgets_test::CallNumbers;

namespace {

// A dialog that loads itself when built and records the buttons released over it.
class PressDialog : public Sexy::NDialog {
public:
    explicit PressDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
    void ButtonDepress(Sexy::ButtonWidget* button) override { pressed.push_back(button->mName); }
    std::vector<std::string> pressed;
};

// Where a draw put a picture: the source cel and the destination box, and whether it was flipped.
struct Drawn {
    TRect<int32_t> source;
    TRect<int32_t> dest;
    bool mirrored = false;
};

class ImagePanelTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        mStrip = AddImage(u"STRIP", 40, 60, 3);
        mSingle = AddImage(u"SINGLE", 40, 20, 1);
        mWide = AddImage(u"WIDE", 200, 100, 1);
        mButton = AddImage(u"BTN", 100, 160, 4);
    }
    void TearDown() override
    {
        mManager.reset();
        FakeRenderTest::TearDown();
    }
    // An uploaded picture of the given size whose rows are its cels, one frame per cel.
    SexyImage* AddImage(const std::u16string& id, int32_t width, int32_t height, int32_t rows)
    {
        auto image = std::make_unique<SexyImage>();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
        image->SetPixels(pixels.data(), width, height);
        image->GetPicture();
        image->SetRows(rows);
        Sexy::ImageAnimInfo info;
        info.mCelCount = rows;
        image->SetAnimInfo(info);
        image->EnsureFrames();
        mHost.AddImage(id, image.get());
        mImages.push_back(std::move(image));
        return mImages.back().get();
    }
    yasper::ptr<Sexy::XmlStyle> Style(const std::string& body, const std::string& attributes = "")
    {
        mManager = ui_test::LoadManager("<root><styles><style name=\"S\" " + attributes + ">" + body +
                                        "</style></styles></root>");
        return mManager->GetStyle("S");
    }
    void LoadDialogs(const std::string& dialogs)
    {
        mManager = ui_test::LoadManager("<root><dialogs>" + dialogs + "</dialogs></root>");
    }
    // Draws the control and reads back the last quad its picture received.
    static Drawn DrawAndRead(NImage& control)
    {
        auto* fake = static_cast<fakes::FakeGraphic*>(control.image->PeekPicture());
        fake->log.clear();
        Sexy::Graphics g;
        control.Draw(&g);
        Drawn drawn;
        const std::vector<float> n = CallNumbers(fake->log.last("drawMappedQuad"));
        EXPECT_EQ(n.size(), 16u);
        if (n.size() != 16u) return drawn;
        const auto box = [&](size_t first) {
            const float left = std::min({n[first], n[first + 2], n[first + 4], n[first + 6]});
            const float top = std::min({n[first + 1], n[first + 3], n[first + 5], n[first + 7]});
            const float right = std::max({n[first], n[first + 2], n[first + 4], n[first + 6]});
            const float bottom = std::max({n[first + 1], n[first + 3], n[first + 5], n[first + 7]});
            return TRect<int32_t>(int32_t(std::lround(left)), int32_t(std::lround(top)),
                                  int32_t(std::lround(right - left)), int32_t(std::lround(bottom - top)));
        };
        drawn.source = box(0);
        drawn.dest = box(8);
        // The first corner is the source's top-left; flipped, it lands on the right of the box.
        drawn.mirrored = n[8] > n[10];
        return drawn;
    }
    static Widget* AsWidget(const NControlPtr& control) { return dynamic_cast<Widget*>(control.get()); }
    static TRect<int32_t> RectOf(const Widget* w) { return TRect<int32_t>(w->mX, w->mY, w->mWidth, w->mHeight); }

    std::vector<std::unique_ptr<SexyImage>> mImages;
    SexyImage* mStrip = nullptr;
    SexyImage* mSingle = nullptr;
    SexyImage* mWide = nullptr;
    SexyImage* mButton = nullptr;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

TEST_F(ImagePanelTest, ImageTakesItsLookFromTheStyle)
{
    NImage image("pic", Style(R"(<images image="STRIP,2"/><rect x="center_parent" y="7" w="image" h="image"/>)",
                              R"(mirror="yes" halign="-1" valign="0x1" clip="0" hidden="1")"));
    EXPECT_EQ(image.mName, "pic");
    EXPECT_EQ(image.image, mStrip);
    EXPECT_EQ(image.cel, 2);
    EXPECT_TRUE(image.mirror);
    EXPECT_FALSE(image.animated);
    EXPECT_EQ(image.halign, -1);
    EXPECT_EQ(image.valign, 1);
    EXPECT_FALSE(image.mClips);
    EXPECT_FALSE(image.mShowable);
    EXPECT_FALSE(image.mHitTestable);
    EXPECT_FALSE(image.mesh);
    // Built from a style alone, the control has no dialog: "center_parent" places it at 0.
    EXPECT_EQ(image.parent, nullptr);
    EXPECT_EQ(RectOf(&image), TRect<int32_t>(0, 7, 40, 20));

    // Without the attributes: centred, not mirrored, shown, and clipping left at the widget's default.
    NImage plain("plain", Style(R"(<images image="SINGLE"/>)"));
    const Widget fresh;
    EXPECT_EQ(plain.image, mSingle);
    EXPECT_EQ(plain.cel, 0);
    EXPECT_FALSE(plain.mirror);
    EXPECT_EQ(plain.halign, 0);
    EXPECT_EQ(plain.valign, 0);
    EXPECT_EQ(plain.mClips, fresh.mClips);
    EXPECT_TRUE(plain.mShowable);

    NImage empty("none", Style(R"(<rect w="image" h="30"/>)", R"(clip="true")"));
    EXPECT_EQ(empty.image, nullptr);
    EXPECT_TRUE(empty.mClips);
    EXPECT_EQ(RectOf(&empty), TRect<int32_t>(0, 0, 0, 30));
}

TEST_F(ImagePanelTest, ImageDrawsItsCelAlignedInsideItsRectangle)
{
    struct Case {
        int32_t halign, valign;
        int32_t x, y;
    };
    // A 40 x 20 cel in a 100 x 50 control; odd spans halve towards zero.
    const Case cases[] = {{0, 0, 30, 15}, {-1, -1, 0, 0}, {-5, 3, 0, 30}, {1, 1, 60, 30}, {7, -2, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.halign) + "," + std::to_string(c.valign));
        NImage image("pic",
                     Style(R"(<images image="STRIP,1"/><rect w="100" h="50"/>)",
                           "halign=\"" + std::to_string(c.halign) + "\" valign=\"" + std::to_string(c.valign) + "\""));
        const Drawn drawn = DrawAndRead(image);
        EXPECT_EQ(drawn.dest, TRect<int32_t>(c.x, c.y, 40, 20));
        EXPECT_EQ(drawn.source, TRect<int32_t>(0, 20, 40, 20));
        EXPECT_FALSE(drawn.mirrored);
    }

    NImage odd("odd", Style(R"(<images image="SINGLE"/><rect w="31" h="9"/>)"));
    EXPECT_EQ(DrawAndRead(odd).dest, TRect<int32_t>(-4, -5, 40, 20));

    NImage mirrored("m", Style(R"(<images image="STRIP,2"/><rect w="40" h="20"/>)", R"(mirror="1")"));
    const Drawn flipped = DrawAndRead(mirrored);
    EXPECT_TRUE(flipped.mirrored);
    EXPECT_EQ(flipped.dest, TRect<int32_t>(0, 0, 40, 20));
    EXPECT_EQ(flipped.source, TRect<int32_t>(0, 40, 40, 20));

    // A cel the picture lacks draws nothing.
    NImage beyond("b", Style(R"(<images image="STRIP,9"/>)"));
    auto* fake = static_cast<fakes::FakeGraphic*>(mStrip->PeekPicture());
    fake->log.clear();
    Sexy::Graphics g;
    beyond.Draw(&g);
    EXPECT_EQ(fake->log.count("drawMappedQuad"), 0);
}

TEST_F(ImagePanelTest, AnimatedImageFollowsThePicturesOwnAnimation)
{
    Sexy::ImageAnimInfo info;
    info.mType = Sexy::kAnimLoop;
    info.mFrameDelay = 100;
    info.mCelCount = 3;
    info.mTotalTime = 300;
    // One frame per sequence, so that a sequence other than the first would shift the frame drawn.
    info.mFramesPerSequence = 1;
    mStrip->SetAnimInfo(info);

    NImage image("anim", Style(R"(<images image="STRIP,2"/><rect w="image" h="image"/>)", R"(animated="true")"));
    EXPECT_TRUE(image.animated);
    EXPECT_EQ(image.cel, 2);
    // The picture's sequence is put back to its first before each draw, so another user's sequence
    // does not shift the frames.
    mStrip->SetSequence(2);
    EXPECT_EQ(DrawAndRead(image).source, TRect<int32_t>(0, 0, 40, 20));
    EXPECT_EQ(mStrip->GetAnimInfo().mCurrentSequence, 0);
    for (int i = 0; i < 25; i++) image.Update();
    EXPECT_EQ(image.animTime, 250);
    EXPECT_EQ(DrawAndRead(image).source, TRect<int32_t>(0, 40, 40, 20));
    for (int i = 0; i < 10; i++) image.Update();
    EXPECT_EQ(DrawAndRead(image).source, TRect<int32_t>(0, 0, 40, 20));

    // Not animated, the clock stands still and the given cel is drawn.
    NImage still("still", Style(R"(<images image="STRIP,2"/>)"));
    still.Update();
    EXPECT_EQ(still.animTime, 0);
    EXPECT_EQ(DrawAndRead(still).source, TRect<int32_t>(0, 40, 40, 20));
}

TEST_F(ImagePanelTest, WavesMakeAMeshOfTheControlsSizeAtLeastOneCell)
{
    struct Case {
        const char* w;
        const char* h;
        uint32_t columns, rows;
    };
    // One column per 50 pixels, one row per 25; too small or negative sizes still give one cell.
    const Case cases[] = {{"200", "100", 4, 4}, {"120", "60", 2, 2},   {"49", "24", 2, 2},
                          {"0", "0", 2, 2},     {"-500", "-80", 2, 2}, {"100", "10", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.w) + "x" + c.h);
        NImage image("w", Style(std::string(R"(<images image="WIDE"/><rect w=")") + c.w + "\" h=\"" + c.h + "\"/>",
                                R"(waves="1")"));
        ASSERT_TRUE(image.mesh);
        EXPECT_EQ(image.mesh->GetColumns(), c.columns);
        EXPECT_EQ(image.mesh->GetRows(), c.rows);
        EXPECT_EQ(image.mesh->GetImage(), mWide);
        // Drawing and stepping a one-cell mesh stays inside its grid.
        image.Update();
        Sexy::Graphics g;
        image.Draw(&g);
    }
    NImage flat("flat", Style(R"(<images image="WIDE"/><rect w="200" h="100"/>)", R"(waves="no")"));
    EXPECT_FALSE(flat.mesh);
    // A rippling control without a picture draws nothing and does not fail.
    NImage bare("bare", Style(R"(<rect w="200" h="100"/>)", R"(waves="1")"));
    ASSERT_TRUE(bare.mesh);
    bare.Update();
    Sexy::Graphics g;
    bare.Draw(&g);
}

TEST_F(ImagePanelTest, WavesRippleTheInnerPointsAndDrawOnlyTheMesh)
{
    NImage image("w", Style(R"(<images image="WIDE"/><rect w="200" h="100"/>)", R"(waves="1")"));
    ASSERT_TRUE(image.mesh);
    Sexy::DistortionMesh& mesh = *image.mesh;
    const float cellWidth = 200.0f / 3.0f, cellHeight = 100.0f / 3.0f;
    EXPECT_FLOAT_EQ(mesh.GetCellWidth(), cellWidth);

    const auto expectPlaced = [&](float phase) {
        const float s = phase * 0.00312f;
        for (uint32_t row = 0; row < 4; row++) {
            for (uint32_t column = 0; column < 4; column++) {
                const bool inner = row >= 1 && row <= 2 && column >= 1 && column <= 2;
                const float u = float(column) + s + float(row);
                const Sexy::DistortionMesh::Point& p = mesh.GetPoint(column, row);
                EXPECT_NEAR(p.x, float(column) * cellWidth + (inner ? std::sin(u) : 0.0f), 1e-3f)
                    << column << "," << row;
                EXPECT_NEAR(p.y, float(row) * cellHeight + (inner ? 0.5f * std::cos(u) : 0.0f), 1e-3f)
                    << column << "," << row;
            }
        }
    };
    image.Update();
    EXPECT_FLOAT_EQ(image.wavePhase, 10.0f);
    expectPlaced(10.0f);

    // The phase stays within half a period of zero: past it, one period is taken off.
    image.wavePhase = 1000.0f;
    image.Update();
    const float period = 6.2831855f * 320.51282f;
    EXPECT_NEAR(image.wavePhase, 1010.0f - period, 1e-2f);
    expectPlaced(image.wavePhase);
    image.wavePhase = -1020.0f;
    image.Update();
    EXPECT_NEAR(image.wavePhase, -1010.0f + period, 1e-2f);

    // Drawn through the mesh's triangles; no plain quad.
    auto* fake = static_cast<fakes::FakeGraphic*>(mWide->PeekPicture());
    fake->log.clear();
    Sexy::Graphics g;
    image.Draw(&g);
    EXPECT_EQ(fake->log.count("drawMappedQuad"), 0);
    ASSERT_FALSE(mBackends.batches.empty());
    int triangles = 0;
    for (const std::string& call : mBackends.batches.back()->log.calls)
        triangles += call.rfind("addColouredTriangle(", 0) == 0 ? 1 : 0;
    EXPECT_EQ(triangles, 3 * 3 * 2);
}

const char* kPanelDialog = R"(
    <dialog id="Stack"><rect x="100" y="50" w="500" h="400"/>
      <controls>
        <control id="pic" type="image"><images image="SINGLE"/><rect x="10" y="20" w="image" h="image"/></control>
        <control id="column" type="vpanel" gap="10" valign="%V" halign="%H">
          <rect x="30" y="40" w="300" h="200"/>
          <controls>
            <control id="first" type="button"><images multi_image="BTN"/><rect x="5" y="6" w="image" h="image"/></control>
            <control id="second" type="button"><images multi_image="BTN"/><rect x="7" w="60" h="image"/></control>
            <control id="third" type="image"><images image="SINGLE"/><rect x="9" w="100" h="40"/></control>
            <button id="skipped"/>
          </controls>
        </control>
      </controls>
    </dialog>)";

std::string PanelDialog(const std::string& valign, const std::string& halign)
{
    std::string text = kPanelDialog;
    text.replace(text.find("%V"), 2, valign);
    text.replace(text.find("%H"), 2, halign);
    return text;
}

TEST_F(ImagePanelTest, ColumnPanelStacksItsChildrenInsideItsDialog)
{
    struct Case {
        const char* valign;
        const char* halign;
        int32_t firstTop;
        // x of the three children (100, 60 and 100 wide); built x values are screen places.
        int32_t x[3];
    };
    // Three children 40 high with a gap of 10 (140 in all) in a panel 200 high at (30, 40) of the
    // dialog: centred, the stack starts 30 down.
    const Case cases[] = {
        {"0", "0", 30, {130, 150, 130}}, {"1", "1", 60, {230, 270, 230}}, {"5", "-1", 0, {30, 30, 30}},
        {"-1", "2", 0, {105, 107, 109}}, {"", "", 30, {130, 150, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("valign ") + c.valign + " halign " + c.halign);
        LoadDialogs(PanelDialog(c.valign, c.halign));
        PressDialog dialog("Stack");
        ASSERT_EQ(dialog.controlList.size(), 2u);
        auto* panel = dynamic_cast<NColumnPanel*>(dialog.controlList[1].get());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->type, "vpanel");
        EXPECT_EQ(dialog.controlList[0]->type, "image");
        EXPECT_EQ(panel->parent, &dialog);
        EXPECT_FALSE(panel->mHitTestable);
        EXPECT_EQ(panel->gap, 10);
        EXPECT_EQ(RectOf(panel), TRect<int32_t>(130, 90, 300, 200));
        EXPECT_EQ(panel->relX, 30);
        EXPECT_EQ(panel->relY, 40);

        ASSERT_EQ(panel->controlList.size(), 3u);
        for (size_t i = 0; i < 3; i++) {
            const Widget* child = AsWidget(panel->controlList[i]);
            EXPECT_EQ(panel->controlList[i]->parent, &dialog);
            EXPECT_EQ(child->mY, 40 + c.firstTop + int32_t(i) * 50) << i;
            EXPECT_EQ(child->mX, c.x[i]) << i;
            EXPECT_EQ(child->mHeight, 40) << i;
        }
        // The dialog finds the panel's children; the panel its own.
        EXPECT_EQ(dialog.FindControl("second"), panel->controlList[1]);
        EXPECT_EQ(panel->FindControl("third"), panel->controlList[2]);
        EXPECT_FALSE(dialog.FindControl("skipped"));

        // Placing the panel again does not lay the stack out again.
        const TRect<int32_t> second = RectOf(AsWidget(panel->controlList[1]));
        panel->Resize(0, 0, 10, 10);
        EXPECT_EQ(RectOf(panel), TRect<int32_t>(0, 0, 10, 10));
        EXPECT_EQ(RectOf(AsWidget(panel->controlList[1])), second);
    }
}

TEST_F(ImagePanelTest, DialogControlsAreTopLevelAndPanelChildrenBelongToTheDialog)
{
    LoadDialogs(PanelDialog("0", "0"));
    Sexy::WidgetManager manager(&mHost);
    PressDialog dialog("Stack");
    Widget* image = AsWidget(dialog.controlList[0]);
    auto* panel = dynamic_cast<NColumnPanel*>(dialog.controlList[1].get());
    ASSERT_NE(panel, nullptr);
    auto* first = dynamic_cast<NButton*>(panel->controlList[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RectOf(image), TRect<int32_t>(110, 70, 40, 20));

    manager.AddWidget(&dialog);
    EXPECT_EQ(image->mParent, &manager);
    EXPECT_EQ(panel->mParent, &manager);
    for (const NControlPtr& child : panel->controlList) {
        EXPECT_EQ(AsWidget(child)->mParent, &dialog);
        EXPECT_EQ(AsWidget(child)->mManager, &manager);
    }

    // A click at the button's screen place reaches it through the dialog, and the dialog hears it.
    const auto click = [&](int32_t x, int32_t y) {
        manager.MouseMove(x, y);
        manager.MouseDown(x, y, 1);
        manager.MouseUp(x, y, 1);
    };
    const auto firstOnScreen = [&]() { return first->GetAbsPos(); };
    EXPECT_EQ(firstOnScreen().x, 100 + 130);
    EXPECT_EQ(firstOnScreen().y, 50 + 70);
    EXPECT_EQ(manager.GetWidgetAt(firstOnScreen().x + 3, firstOnScreen().y + 3, nullptr, nullptr), first);
    click(firstOnScreen().x + 3, firstOnScreen().y + 3);
    EXPECT_EQ(dialog.pressed, std::vector<std::string>{"first"});
    // The image and the panel take no input: a click on them finds neither.
    EXPECT_NE(manager.GetWidgetAt(image->mX + 2, image->mY + 2, nullptr, nullptr), image);
    EXPECT_NE(manager.GetWidgetAt(panel->mX + 2, panel->mY + 2, nullptr, nullptr), panel);

    // Moving the dialog: its own controls move in screen coordinates, the panel's children stay at
    // their places in the dialog and so move on screen with it.
    const TRect<int32_t> inDialog = RectOf(first);
    dialog.Resize(dialog.mX + 40, dialog.mY - 20, dialog.mWidth, dialog.mHeight);
    EXPECT_EQ(RectOf(image), TRect<int32_t>(150, 50, 40, 20));
    EXPECT_EQ(RectOf(panel), TRect<int32_t>(170, 70, 300, 200));
    EXPECT_EQ(RectOf(first), inDialog);
    EXPECT_EQ(firstOnScreen().x, 140 + 130);
    EXPECT_EQ(firstOnScreen().y, 30 + 70);
    dialog.pressed.clear();
    click(firstOnScreen().x + 3, firstOnScreen().y + 3);
    EXPECT_EQ(dialog.pressed, std::vector<std::string>{"first"});

    // Hiding the dialog hides its controls, and the panel's children go with the dialog widget.
    dialog.SetVisible(false);
    EXPECT_FALSE(image->mVisible);
    EXPECT_FALSE(panel->mVisible);
    EXPECT_NE(manager.GetWidgetAt(firstOnScreen().x + 3, firstOnScreen().y + 3, nullptr, nullptr), first);
    dialog.pressed.clear();
    click(firstOnScreen().x + 3, firstOnScreen().y + 3);
    EXPECT_TRUE(dialog.pressed.empty());
    dialog.SetVisible(true);
    click(firstOnScreen().x + 3, firstOnScreen().y + 3);
    EXPECT_EQ(dialog.pressed, std::vector<std::string>{"first"});

    manager.RemoveWidget(&dialog);
    EXPECT_EQ(image->mParent, nullptr);
    EXPECT_EQ(panel->mParent, nullptr);
    EXPECT_TRUE(dialog.mChildren.empty());
    for (const NControlPtr& child : panel->controlList) {
        EXPECT_EQ(AsWidget(child)->mParent, nullptr);
        EXPECT_EQ(AsWidget(child)->mManager, nullptr);
    }

    // Added again, everything is back in its place.
    manager.AddWidget(&dialog);
    EXPECT_EQ(first->mParent, &dialog);
    manager.RemoveWidget(&dialog);
}

TEST_F(ImagePanelTest, PanelsInsidePanelsBuildDownToTheNestingBound)
{
    // Far deeper than the file reader keeps: the controls below its bound are left out.
    std::string nested = R"(<control id="leaf" type="image"><images image="SINGLE"/></control>)";
    for (int depth = 40; depth > 0; depth--) {
        nested = "<control id=\"p" + std::to_string(depth) + "\" type=\"vpanel\"><rect w=\"50\" h=\"50\"/><controls>" +
                 nested + "</controls></control>";
    }
    LoadDialogs("<dialog id=\"Deep\"><rect x=\"10\" y=\"10\" w=\"100\" h=\"100\"/><controls>" + nested +
                "</controls></dialog>");
    Sexy::WidgetManager manager(&mHost);
    PressDialog dialog("Deep");
    int32_t depth = 0;
    const Sexy::NControl* at = &dialog;
    while (!at->controlList.empty()) {
        at = at->controlList[0].get();
        depth++;
    }
    EXPECT_EQ(depth, Sexy::XmlControl::kMaxNesting);
    EXPECT_FALSE(dialog.FindControl("leaf"));
    ASSERT_TRUE(dialog.FindControl("p2"));

    // Every inner panel's children join the dialog widget too.
    manager.AddWidget(&dialog);
    EXPECT_EQ(AsWidget(dialog.FindControl("p2"))->mParent, &dialog);
    EXPECT_EQ(AsWidget(dialog.FindControl("p16"))->mParent, &dialog);
    manager.RemoveWidget(&dialog);
    EXPECT_TRUE(dialog.mChildren.empty());
}

TEST_F(ImagePanelTest, PlacesFromTheFileStayWithinTheBoundsAndAddUpExactly)
{
    // Places at the integer limits are refused where the file is read, so no sum of them can wrap.
    LoadDialogs(R"(<dialog id="Far"><rect x="100" y="-100" w="50" h="50"/><controls>
        <control id="right" type="image"><rect x="2147483647" y="-2147483648" w="5" h="5"/></control>
        <control id="column" type="vpanel"><rect x="2147483647" y="-2147483648" w="5" h="5"/></control>
        <control id="kept" type="image"><rect x="1" y="2" w="5" h="5"/></control>
      </controls></dialog>)");
    {
        PressDialog dialog("Far");
        ASSERT_EQ(dialog.controlList.size(), 1u);
        EXPECT_EQ(AsWidget(dialog.controlList[0])->mX, 101);
    }
    // At the bounds, a control of a dialog at the bounds lies at the sum of both.
    LoadDialogs(R"(<dialog id="Edge"><rect x="100000" y="-100000" w="50" h="50"/><controls>
        <control id="right" type="image"><rect x="100000" y="-100000" w="5" h="5"/></control>
        <control id="column" type="vpanel"><rect x="100000" y="-100000" w="5" h="5"/></control>
      </controls></dialog>)");
    PressDialog dialog("Edge");
    ASSERT_EQ(dialog.controlList.size(), 2u);
    for (const NControlPtr& control : dialog.controlList) {
        EXPECT_EQ(AsWidget(control)->mX, 200000);
        EXPECT_EQ(AsWidget(control)->mY, -200000);
    }
    const auto* panel = dynamic_cast<const NColumnPanel*>(dialog.controlList[1].get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->relX, 100000);
}

// The sample file's image and column-panel controls, built in a dialog placed where the file puts it.
// Every image of the file is stood in for by one picture, and fonts by none.
TEST_F(ImagePanelTest, TheSampleFilesImagesAndPanelsBuild)
{
    class FontlessHost : public widgets_test::FakeWidgetsHost {
    public:
        Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override { return {}; }
    };
    FontlessHost host;
    Sexy::SetWidgetsHost(&host);
    struct Restore {
        widgets_test::FakeWidgetsHost* host;
        ~Restore() { Sexy::SetWidgetsHost(host); }
    } restore{&mHost};
    mManager =
        ui_test::LoadManager(enginetest::readText(std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/dialogs.xml"));
    std::set<std::string> ids;
    const std::function<void(const Sexy::XmlControl&)> collect = [&](const Sexy::XmlControl& control) {
        for (const auto& image : control.GetStyle()->GetImages()) {
            std::string id;
            int32_t cel = 0;
            Sexy::SplitImageWithCel(image.second, id, cel);
            ids.insert(id);
        }
        for (const auto& child : control.GetChildren()) collect(*child);
    };
    for (const auto& entry : mManager->GetDialogs()) collect(*entry.second);
    for (const std::string& id : ids) host.AddImage(std::u16string(id.begin(), id.end()), mButton);

    size_t images = 0, panels = 0, waves = 0;
    for (const auto& entry : mManager->GetDialogs()) {
        SCOPED_TRACE(std::string(entry.first));
        Sexy::NDialog dialog(std::string(entry.first));
        const TRect<int32_t> place = entry.second->GetStyle()->GetRect(nullptr, mButton);
        dialog.Resize(place.x, place.y, place.width, place.height);
        for (const auto& child : entry.second->GetChildren()) {
            if (child->GetType() != "image" && child->GetType() != "vpanel") continue;
            const NControlPtr control = Sexy::CreateNControl(child, &dialog);
            ASSERT_TRUE(control) << child->GetId();
            if (auto* image = dynamic_cast<NImage*>(control.get())) {
                images++;
                EXPECT_EQ(image->image, mButton) << child->GetId();
                waves += image->mesh ? 1 : 0;
                continue;
            }
            auto* panel = dynamic_cast<NColumnPanel*>(control.get());
            ASSERT_NE(panel, nullptr);
            panels++;
            ASSERT_EQ(panel->controlList.size(), child->GetChildren().size()) << child->GetId();
            for (size_t i = 1; i < panel->controlList.size(); i++) {
                const Widget* above = AsWidget(panel->controlList[i - 1]);
                EXPECT_EQ(AsWidget(panel->controlList[i])->mY, above->mY + above->mHeight + panel->gap);
            }
        }
    }
    EXPECT_GE(images, 5u);
    EXPECT_EQ(panels, 3u);
    EXPECT_EQ(waves, 1u);
    mManager.reset();
}

}  // namespace
