/*
 * Checks NDialog from loading to removal: building controls from a description, moving and hiding
 * them with the dialog, fitting the box to its contents, and passing keys, releases and clicks on.
 * The fixture loads one file of dialogs before each test, and a dialog then finds its description
 * by id alone, so that manager has to exist before a dialog is constructed. Controls get screen
 * coordinates, not ones relative to the dialog, and become children of the widget manager beside
 * it. Dialogs on the stack are taken out of the widget manager before they go, while the one made
 * with new is left for the manager to delete.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NButton.h"
#include "ui/NCheckbox.h"
#include "ui/NDialog.h"

using Sexy::NButton;
using Sexy::NCheckbox;
using Sexy::NControlPtr;
using Sexy::Widget;

namespace {

// A dialog that loads itself at the end of its construction, as the game's dialogs do, and records
// every command it receives.
class RecordingDialog : public Sexy::NDialog {
public:
    explicit RecordingDialog(const std::string& id) : NDialog(id) { loaded = LoadFromXml(); }
    void OnCommand(Sexy::NControl* sender, const std::string& command, const std::string& parameter) override
    {
        // A command without a sender, such as a key press, is recorded with an empty id. Command
        // and parameter are joined with a colon, so an empty parameter leaves a trailing one, as
        // in "mouse_up:".
        commands.emplace_back(sender ? sender->GetXmlControl()->GetId() : "", command + ":" + parameter);
    }
    bool loaded = false;
    std::vector<std::pair<std::string, std::string>> commands;
};

std::string Document(const std::string& styles, const std::string& dialogs)
{
    return "<root><styles>" + styles + "</styles><dialogs>" + dialogs + "</dialogs></root>";
}

// "Menu" holds two controls with the same id and two with types that are not recognised. "Fitted"
// has a text of height 60 that can collapse, one control beside it and two below; "Start" has
// neither a fitted control nor a foot.
const char* kDialogs = R"(
    <dialog id="Menu" modal="1"><rect x="100" y="50" w="400" h="300"/>
      <controls>
        <control id="ok" type="button" textid="ID_OK"><rect x="10" y="20" w="80" h="30"/></control>
        <control id="ok" type="checkbox"><rect x="5" y="5" w="16" h="16"/></control>
        <control id="odd" type="Button"/>
        <control id="none" type="unknown"/>
      </controls>
    </dialog>
    <dialog id="Mover" movable="true"><rect w="50" h="40"/></dialog>
    <dialog id="Start"><rect x="200" y="100" w="400" h="300"/>
      <controls>
        <control id="title" type="text"><rect x="20" y="20" w="360" h="40"/></control>
        <control id="goal" type="text"><rect x="20" y="70" w="360" h="84"/></control>
        <control id="aside" type="text"><rect x="0" y="100" w="10" h="10"/></control>
        <control id="limit" type="text"><rect x="20" y="154" w="360" h="28"/></control>
        <control id="ok" type="button"><rect x="150" y="200" w="100" h="40"/></control>
      </controls>
    </dialog>
    <dialog id="Fitted" fit_bottom="20"><rect x="center_screen" y="center_screen" w="400" h="300"/>
      <controls>
        <control id="title" type="text"><rect x="20" y="20" w="360" h="40"/></control>
        <control id="note" type="text" fit="1"><rect x="20" y="70" w="360" h="60"/></control>
        <control id="aside" type="button"><rect x="300" y="90" w="40" h="10"/></control>
        <control id="ok" type="button"><rect x="150" y="140" w="100" h="40"/></control>
        <control id="more" type="button"><rect x="150" y="190" w="100" h="40"/></control>
      </controls>
    </dialog>
    <dialog id="BuildingsMenu"><rect w="200" h="100"/>
      <controls><control id="b" type="button"><rect w="10" h="10"/></control></controls>
    </dialog>)";

class NDialogTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        mManager = ui_test::LoadManager(Document("", kDialogs));
    }
    void TearDown() override
    {
        mManager.reset();
        FakeRenderTest::TearDown();
    }
    // A cross cast from the control side of an object to its widget side. It gives null for an
    // empty pointer or a control that is not a widget.
    static Widget* AsWidget(const NControlPtr& control) { return dynamic_cast<Widget*>(control.get()); }

    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

TEST_F(NDialogTest, BuildsTheKnownTypesAtScreenPlacesAndKeepsTheFirstOfAnId)
{
    RecordingDialog dialog("Menu");
    ASSERT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.mName, "Menu");
    EXPECT_TRUE(dialog.mIsModal);
    EXPECT_FALSE(dialog.mHitTestable);
    EXPECT_EQ(Sexy::TRect<int32_t>(dialog.mX, dialog.mY, dialog.mWidth, dialog.mHeight),
              Sexy::TRect<int32_t>(100, 50, 400, 300));

    // "Button" (another case) and unknown types are left out.
    ASSERT_EQ(dialog.controlList.size(), 2u);
    // Both controls called "ok" are in the list, but the map has one entry for the id. A lookup
    // gives the first, so the checkbox can be reached only through the list.
    ASSERT_EQ(dialog.controlMap.size(), 1u);
    auto* button = dynamic_cast<NButton*>(dialog.controlList[0].get());
    auto* checkbox = dynamic_cast<NCheckbox*>(dialog.controlList[1].get());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(checkbox, nullptr);
    EXPECT_EQ(button->type, "button");
    EXPECT_EQ(checkbox->type, "checkbox");
    EXPECT_EQ(button->parent, &dialog);
    EXPECT_EQ(button->mLabel, u"ID_OK");
    // The dialog's place is added to the control's own: 100 + 10 = 110 and 50 + 20 = 70. The
    // checkbox likewise lands at 100 + 5.
    EXPECT_EQ(Sexy::TRect<int32_t>(button->mX, button->mY, button->mWidth, button->mHeight),
              Sexy::TRect<int32_t>(110, 70, 80, 30));
    EXPECT_EQ(checkbox->mX, 105);

    EXPECT_EQ(dialog.FindControl("ok"), dialog.controlList[0]);
    EXPECT_FALSE(dialog.FindControl("odd"));
    EXPECT_FALSE(dialog.FindControl("missing"));

    RecordingDialog mover("Mover");
    // Being movable is what makes a dialog take the mouse itself; "Menu" is not, so only its
    // controls do.
    EXPECT_TRUE(mover.mHitTestable);
    EXPECT_FALSE(mover.mIsModal);
}

TEST_F(NDialogTest, ADialogTheFileDoesNotHoldStaysEmptyAndReportsIt)
{
    RecordingDialog dialog("Nowhere");
    EXPECT_FALSE(dialog.loaded);
    EXPECT_TRUE(dialog.controlList.empty());
    // No description means no rectangle either, so the size stays at zero.
    EXPECT_EQ(dialog.mWidth, 0);
    EXPECT_EQ(dialog.mHeight, 0);
}

TEST_F(NDialogTest, ControlsJoinMoveHideAndLeaveWithTheDialog)
{
    Sexy::WidgetManager manager(&mHost);
    for (const char* id : {"Menu", "BuildingsMenu"}) {
        SCOPED_TRACE(id);
        RecordingDialog dialog(id);
        // Of the two dialogs only "BuildingsMenu" brings a dimming layer into the widget manager;
        // for "Menu" the layer exists but is never added.
        const bool dims = std::string(id) == "BuildingsMenu";
        manager.AddWidget(&dialog);
        for (const NControlPtr& control : dialog.controlList) EXPECT_EQ(AsWidget(control)->mParent, &manager);
        EXPECT_EQ(dialog.blackWidget->mParent != nullptr, dims);

        // Places are saved before the move so that each control can be compared with its own old
        // one.
        std::vector<Sexy::TRect<int32_t>> before;
        for (const NControlPtr& control : dialog.controlList) {
            Widget* w = AsWidget(control);
            before.emplace_back(w->mX, w->mY, w->mWidth, w->mHeight);
        }
        // The dialog is moved by 10 and -5 with its size unchanged. Controls must shift by the
        // same amount and keep their sizes, since they hold screen coordinates and would otherwise
        // stay behind.
        dialog.Resize(dialog.mX + 10, dialog.mY - 5, dialog.mWidth, dialog.mHeight);
        for (size_t i = 0; i < before.size(); ++i) {
            Widget* w = AsWidget(dialog.controlList[i]);
            EXPECT_EQ(Sexy::TRect<int32_t>(w->mX, w->mY, w->mWidth, w->mHeight),
                      Sexy::TRect<int32_t>(before[i].x + 10, before[i].y - 5, before[i].width, before[i].height));
        }

        dialog.SetVisible(false);
        for (const NControlPtr& control : dialog.controlList) EXPECT_FALSE(AsWidget(control)->mVisible);
        // The layer is hidden with a dialog that uses it. Where it was never added, hiding the
        // dialog leaves its flag as it was, still visible.
        EXPECT_EQ(dialog.blackWidget->mVisible, !dims);

        manager.RemoveWidget(&dialog);
        // Removing the dialog has to take its controls along, as they are separate children of the
        // widget manager and would stay on the screen without it.
        for (const NControlPtr& control : dialog.controlList) EXPECT_EQ(AsWidget(control)->mParent, nullptr);
        EXPECT_EQ(dialog.blackWidget->mParent, nullptr);
    }
}

// A box fits what it holds: a fitted text with nothing to show gives up its height and the controls under
// it (not one beside it) move up by as much; a dialog with a foot ends that far under its lowest shown
// control, centred on the screen when its description centres it; a control a script moves keeps the move.
TEST_F(NDialogTest, FittedControlsAndTheFootFollowWhatTheDialogHolds)
{
    Sexy::WidgetManager manager(&mHost);
    RecordingDialog dialog("Fitted");
    manager.AddWidget(&dialog);
    // The place is measured from the dialog's top, so the checks on controls do not depend on
    // where centring puts the box.
    const auto place = [&dialog](const char* id) {
        const Widget* w = AsWidget(dialog.FindControl(id));
        return std::to_string(w->mY - dialog.mY) + "+" + std::to_string(w->mHeight);
    };
    const auto box = [&dialog] { return std::to_string(dialog.mY) + "+" + std::to_string(dialog.mHeight); };
    dialog.FitToContents();
    // The text drops from 60 to 0. The buttons below it move up by 60, from 140 to 80 and from 190
    // to 130, while the one at 90 started within the text's height and stays.
    EXPECT_EQ(place("note"), "70+0");
    EXPECT_EQ(place("aside"), "90+10") << "beside the text, not under it";
    EXPECT_EQ(place("ok"), "80+40");
    EXPECT_EQ(place("more"), "130+40");
    // The lowest control ends at 130 + 40 = 170 and the foot adds 20, so the height is 190 and the
    // top on a screen of 768 is 289.
    EXPECT_EQ(box(), std::to_string((768 - 190) / 2) + "+190") << "20 under the lowest control, centred";

    // The lowest control hidden: the foot follows the one above it.
    AsWidget(dialog.FindControl("more"))->SetShowable(false);
    // Fitting again must not subtract the 60 a second time: the button stays at 80, so the box is
    // 80 + 40 + 20 = 140 high.
    dialog.FitToContents();
    EXPECT_EQ(box(), std::to_string((768 - 140) / 2) + "+140");
    // A control moved (as a script moves one) keeps its move under the fit.
    Widget* ok = AsWidget(dialog.FindControl("ok"));
    // The script's move of 30 is added to the fitted place, 80 + 30 = 110, and the box grows to
    // 110 + 40 + 20 = 170. Had the fit started from the description alone, the move would be lost.
    ok->Resize(ok->mX, ok->mY + 30, ok->mWidth, ok->mHeight);
    dialog.FitToContents();
    EXPECT_EQ(place("ok"), "110+40");
    EXPECT_EQ(box(), std::to_string((768 - 170) / 2) + "+170");
    // A dialog without a foot keeps its description's height.
    RecordingDialog start("Start");
    start.FitToContents();
    // Its lowest control ends at 240, but without fit_bottom the height is not worked out from the
    // contents.
    EXPECT_EQ(start.mHeight, 300);
    manager.RemoveWidget(&dialog);
}

// At the program's end the widget manager deletes every widget it holds, the shop's dimming layer (which
// stands behind the shop) before the shop itself, when the window is closed with the shop open.
TEST_F(NDialogTest, TheManagerDeletingTheDimmingLayerFirstLeavesTheDialogNothingFreedToTouch)
{
    Sexy::WidgetManager manager(&mHost);
    // Allocated with new because the widget manager deletes it below; a dialog on the stack would
    // be destroyed twice.
    auto* dialog = new RecordingDialog("BuildingsMenu");
    manager.AddWidget(dialog);
    ASSERT_EQ(dialog->blackWidget->mParent, &manager);
    // The dimming layer is a child of the manager in its own right and is deleted before the
    // dialog. The dialog's destructor then runs with that layer already gone and must not reach
    // for it. The local pointer is not used after this call.
    manager.RemoveAllWidgets(true, false);
    EXPECT_TRUE(manager.mChildren.empty());
}

TEST_F(NDialogTest, KeysAndReleasesBecomeCommands)
{
    RecordingDialog dialog("Mover");
    // Keys without a name of their own, here 5 and the invalid -1, are passed on under one common
    // name, so a handler still receives a command for them.
    const std::vector<std::pair<int32_t, std::string>> keys = {
        {0, "left"},        {1, "up"},    {2, "down"},  {3, "right"},       {4, "space"},
        {5, "__another__"}, {7, "enter"}, {10, "f1"},   {22, "backspace"},  {23, "tab"},
        {24, "escape"},     {93, "end"},  {94, "home"}, {-1, "__another__"}};
    for (const auto& [key, name] : keys) {
        dialog.commands.clear();
        dialog.KeyDown(key);
        // Checked with ASSERT because the next line reads the first element.
        ASSERT_EQ(dialog.commands.size(), 1u) << key;
        EXPECT_EQ(dialog.commands[0].second, "keycode:" + name) << key;
    }

    // One release through the widget manager gives one command.
    Sexy::WidgetManager manager(&mHost);
    manager.AddWidget(&dialog);
    // The point lies within the dialog's 50 x 40 box, and the dialog takes the mouse because it is
    // movable. The move comes first so that the widget manager knows which widget is under the
    // pointer when the button goes down.
    manager.MouseMove(10, 10);
    manager.MouseDown(10, 10, 1);
    // Cleared after the press, so that only what the release causes is counted.
    dialog.commands.clear();
    manager.MouseUp(10, 10, 1);
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0], std::make_pair(std::string(), std::string("mouse_up:")));
    manager.RemoveWidget(&dialog);
}

TEST_F(NDialogTest, ClicksOnItsControlsReachTheDialogAsTheirListener)
{
    class CheckDialog : public RecordingDialog {
    public:
        CheckDialog() : RecordingDialog("Menu") {}
        // Overrides the listener method directly, which records the change before it could be
        // turned into anything else.
        void CheckboxChecked(Sexy::Checkbox* box, bool checked) override { changes.emplace_back(box->mName, checked); }
        std::vector<std::pair<std::string, bool>> changes;
    };
    CheckDialog dialog;
    Sexy::WidgetManager manager(&mHost);
    manager.AddWidget(&dialog);
    auto* button = dynamic_cast<NButton*>(dialog.controlList[0].get());
    auto* checkbox = dynamic_cast<NCheckbox*>(dialog.controlList[1].get());
    // The cast selects the listener part of the dialog, whose address may differ from that of the
    // dialog itself under multiple inheritance.
    EXPECT_EQ(button->mListener, static_cast<Sexy::ButtonListener*>(&dialog));
    EXPECT_EQ(checkbox->mListener, static_cast<Sexy::CheckboxListener*>(&dialog));
    // Two pixels in from the corner lies well inside the 16 x 16 box at (105, 55). The full
    // sequence of move, press and release goes through the widget manager, so hit testing is
    // covered too.
    manager.MouseMove(checkbox->mX + 2, checkbox->mY + 2);
    manager.MouseDown(checkbox->mX + 2, checkbox->mY + 2, 1);
    manager.MouseUp(checkbox->mX + 2, checkbox->mY + 2, 1);
    ASSERT_EQ(dialog.changes.size(), 1u);
    // The box starts unchecked, so one click reports true, and exactly one change is expected.
    EXPECT_EQ(dialog.changes[0], std::make_pair(std::string("ok"), true));
    manager.RemoveWidget(&dialog);
}

}  // namespace
