/*
 * Checks the unit, bonus, competitor, time, face and workers' panels of the interface on the C++
 * side. A test either takes a panel from the world's interface or builds one itself, feeds it
 * through setters, the shared UserStat and EventsManager or a signal, and steps it with Ticks or
 * Update before reading it. Positions and drawing are compared as short strings, which recording
 * Graphics classes and small lambdas build. Images a panel measures or draws are added to the host
 * before that panel is made. Panels with saved state are also loaded into a second object.
 */
#include "HudSupport.h"

#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetMotion.h"
#include "game/hud/UnitPanels.h"
#include "game/level/LevelManagers.h"
#include "game/profile/UserStat.h"
#include "script/services/EventsManager.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

namespace {
using hudtest::Ticks;

using hudtest::HudWorld;

// The events manager is shared, so its queue may already hold events. Callers note the count first
// and compare differences, not absolute numbers.
int Pending()
{
    return Sexy::EventsManager::Instance()->GetPendingCount();
}

TEST(UnitPanelsTest, AUnitPanelAnnouncesItsFirstAvatarOnceAndAnEmptyOneTakesItsContent)
{
    HudWorld world;
    Sexy::UnitSlide& unit = *world.hud->GetUnitSlide(0);
    const int before = Pending();
    unit.SetUnitInfo("IMG_FACE", 1, true, "worker_1", u"Bob");
    unit.SetUnitInfo("IMG_FACE", 2, false, "worker_2", u"Ann");
    EXPECT_EQ(Pending(), before + 1) << "first_slide_avatar once per panel";
    EXPECT_TRUE(unit.HasContent());
    unit.SetUnitInfo("", 0, false, "", u"");
    EXPECT_FALSE(unit.HasContent());
    // Without content the panel must ignore the request to show itself.
    unit.SendEvent("show_event");
    unit.Update();
    EXPECT_TRUE(unit.IsTotalHidden());
}

TEST(UnitPanelsTest, BlinkCountGivesThatManyOneSecondFadesAndZeroStopsAtOnce)
{
    HudWorld world;
    Sexy::UnitSlide& unit = *world.hud->GetUnitSlide(0);
    // One fade lasts 100 ticks of 10 ms. After the first 100 ticks the count falls from 3 to 2 and
    // the next fade is running; 200 more ticks use up the other two.
    unit.Blink(3);
    EXPECT_EQ(unit.GetBlinkAlpha(), 255.0f);
    Ticks(unit, 100);
    EXPECT_EQ(unit.GetBlinkCount(), 2);
    EXPECT_GT(unit.GetBlinkAlpha(), 0.0f) << "the next fade started";
    Ticks(unit, 200);
    EXPECT_EQ(unit.GetBlinkCount(), 0);
    EXPECT_EQ(unit.GetBlinkAlpha(), 0.0f);
    // Here the blink is stopped 30 ticks into its first fade. The later check makes sure that no
    // remaining fade starts again.
    unit.Blink(3);
    Ticks(unit, 30);
    unit.Blink(0);
    EXPECT_EQ(unit.GetBlinkAlpha(), 0.0f);
    Ticks(unit, 100);
    EXPECT_EQ(unit.GetBlinkAlpha(), 0.0f);
}

// A panel hidden at once where it stands and placed again (a change of location) stays on its hidden
// place while it blinks: the blink's steps do not move it back to where its last slide left it.
TEST(UnitPanelsTest, APanelPlacedAgainStaysOnItsHiddenPlaceWhileItBlinks)
{
    HudWorld world;
    Sexy::SexyImage background;
    // The height of 66 sets the hidden place: the panel slides by its own height, so from 702 it
    // hides at 702 + 66 = 768.
    background.Create(76, 66);
    world.installed.host.AddImage(u"IMG_I_AVATARS_BG", &background);
    Sexy::UnitSlide unit("unit_2");  // made now, so it finds its background
    unit.InitSlide(490, 702, Sexy::SLIDE_UP, 400, "quart", "out");
    const int32_t hiddenY = unit.mY;
    ASSERT_EQ(hiddenY, 768);
    unit.SetUnitInfo("IMG_FACE", 1, false, "worker_2", u"");
    unit.SendEvent("show_event");
    Ticks(unit, 100);
    ASSERT_EQ(unit.mY, 702);
    // Three fades take 300 ticks, so the blink is still running during the 150 ticks at the end,
    // which is when its steps could move the panel.
    unit.Blink(3);
    unit.SendEvent("hide_fast_event");
    unit.Update();
    ASSERT_TRUE(unit.IsTotalHidden());
    EXPECT_EQ(unit.mY, 702) << "a fast hide leaves the panel where it stands";
    // Placing a hidden panel again puts it on its hidden place, so this call moves it from 702 to
    // 768.
    unit.InitSlide(490, 702, Sexy::SLIDE_UP, 400, "quart", "out");
    Ticks(unit, 150);
    EXPECT_EQ(unit.mY, hiddenY);
}

TEST(UnitPanelsTest, OnlyALeftClickInTheAvatarAreaReportsTheUnit)
{
    HudWorld world;
    world.Bind();
    Sexy::UnitSlide& unit = *world.hud->GetUnitSlide(0);
    unit.SetUnitInfo("IMG_FACE", 0, false, "worker_1", u"");
    const int before = Pending();
    // The rows probe the edges of the avatar area: x 20 and 74 still count, 19 and 75 do not. The
    // last two rows are inside the area but use another button or a double click.
    const struct {
        int x, y, button, clicks;
        bool reported;
    } clicks[] = {{19, 30, 0, 1, false}, {20, 30, 0, 1, true},  {74, 64, 0, 1, true},
                  {75, 30, 0, 1, false}, {30, 30, 1, 1, false}, {30, 30, 0, 2, false}};
    int expected = before;
    for (const auto& c : clicks) {
        unit.MouseDown(c.x, c.y, c.button, c.clicks);
        // The bool adds 1 for a reported click and 0 otherwise. Nothing empties the queue in this
        // loop, so the expected count keeps growing.
        expected += c.reported;
        EXPECT_EQ(Pending(), expected) << c.x << "," << c.y << " button " << c.button << " clicks " << c.clicks;
    }
}

TEST(UnitPanelsTest, ABonusBarShowsTheTimeLeftOfItsSignal)
{
    HudWorld world;
    world.Bind();
    Sexy::BonusSlide& bonus = *world.hud->GetBonusSlide(1);
    // The bar is the panel's child control: it draws the time left itself, filling upwards.
    auto* bar = dynamic_cast<Sexy::NProgressBar*>(bonus.FindWidget("idTimeLeftBar", false));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, bonus.GetTimeLeftBar());
    EXPECT_TRUE(bar->vertical);
    EXPECT_EQ(bar->mX, 6);
    EXPECT_EQ(bar->mY, 64);
    EXPECT_EQ(bar->progress, 1.0f);

    // The panel finds its signal by name among those of the board's buildings manager. Of 1000 ms,
    // 500 have passed when the info is set, which gives 0.5 at once. After 250 more the bar reads
    // 0.25, but only once the panel is updated.
    Sexy::NSignalsSystem& signals = world.world.board->GetBuildingsMgr()->GetSignals();
    signals.AddSignal("bonus_speed", 1000);
    signals.Update(500);
    bonus.SetBonusInfo(2, u"Speed", "bonus_speed");
    EXPECT_TRUE(bonus.HasContent());
    EXPECT_FLOAT_EQ(bar->progress, 0.5f);
    EXPECT_EQ(bar->fillCel, 2) << "the fill takes the icon's cel";
    signals.Update(250);
    bonus.Update();
    EXPECT_FLOAT_EQ(bar->progress, 0.25f);

    Sexy::BonusSlide loaded("bonus_loaded");
    hudtest::SaveAndLoad(bonus, loaded);
    EXPECT_EQ(loaded.GetTimeLeftBar()->fillCel, 2) << "a loaded panel's bar follows its icon";

    // Taking the content away also empties the bar, although the signal still has a quarter of its
    // time left.
    bonus.SetBonusInfo(-1, u"", "bonus_speed");
    EXPECT_FALSE(bonus.HasContent());
    EXPECT_EQ(bonus.GetIcon(), 2) << "-1 keeps the icon";
    EXPECT_EQ(bar->progress, 0.0f);
    EXPECT_EQ(bar->fillCel, 2);
    bonus.SetBonusInfo(0, u"", "no_such_signal");
    EXPECT_EQ(bar->progress, 1.0f) << "a missing signal shows a full bar";
    EXPECT_EQ(bonus.GetBarProgress(), 1.0f);
}

TEST(UnitPanelsTest, AHalfCompetitorPanelRestsHalfInViewAndTheRivalMovesEveryTenthTick)
{
    HudWorld world;
    Sexy::CompetitorSlide& rival = *world.hud->GetCompetitorSlide();
    // Folding halves the height of 120 to 60. The panel then rests at -60, with its upper half out
    // of view, and hides one content height further up, at -120.
    rival.SetBackgroundSize(200, 120);
    rival.SetHalf(true);
    EXPECT_EQ(rival.GetContentHeight(), 60);
    EXPECT_EQ(rival.GetShownY(), -60);
    EXPECT_EQ(rival.GetHiddenY(), -120);

    // The rival's progress is the part of the level time already used: 1 - 250 / 1000 = 0.75. It
    // is worked out on every tenth tick, so nine ticks leave it at 0.
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    stat.levelTime = 1000;
    stat.timeLeft = 250;
    Ticks(rival, 9);
    EXPECT_EQ(rival.GetRivalProgress(), 0.0f);
    Ticks(rival, 1);
    EXPECT_FLOAT_EQ(rival.GetRivalProgress(), 0.75f);
}

TEST(UnitPanelsTest, TheCompetitorPanelsTextsAreChildControlsAndItsSharesFollowTheRace)
{
    HudWorld world;
    Sexy::CompetitorSlide& rival = *world.hud->GetCompetitorSlide();
    for (const char* id : {"idEnemyNameText", "idOurNameText", "idProgressEnemyText", "idProgressOurText"})
        EXPECT_NE(dynamic_cast<Sexy::NText*>(rival.FindWidget(id, false)), nullptr) << id;
    // Joins the two share texts, the rival's first, so that one comparison covers both.
    const auto shares = [&] {
        return hudtest::Narrow(rival.GetEnemyProgressText()->text) + " " +
               hudtest::Narrow(rival.GetOurProgressText()->text);
    };
    EXPECT_EQ(shares(), "0% 0%");

    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    stat.levelTime = 1000;
    stat.timeLeft = 600;
    // Our share shows at once, with 0.333 written as 33%. The rival's follows on the tenth tick: 1
    // - 600 / 1000 = 40%.
    rival.SetOurProgress(0.333f);
    EXPECT_EQ(shares(), "0% 33%");
    Ticks(rival, 10);
    EXPECT_EQ(shares(), "40% 33%");

    Sexy::CompetitorSlide loaded;
    hudtest::SaveAndLoad(rival, loaded);
    // No tick has run on the loaded panel, so loading itself must write the texts from the saved
    // shares.
    EXPECT_EQ(hudtest::Narrow(loaded.GetEnemyProgressText()->text), "40%") << "a loaded panel shows its shares";
    EXPECT_EQ(hudtest::Narrow(loaded.GetOurProgressText()->text), "33%");
}

// What a panel draws of its background: where, and which rows of it.
class BackgroundRecorder : public Sexy::Graphics {
public:
    void DrawImageF(Sexy::SexyImage*, float x, float y) override { drawn += Place(x, y) + " whole;"; }
    void DrawImageF(Sexy::SexyImage*, float x, float y, const Sexy::TRect<int32_t>& src) override
    {
        // Writes the source rows as first row and count, so "rows 68+52" means rows 68 to 119 of
        // the picture.
        drawn += Place(x, y) + " rows " + std::to_string(src.y) + "+" + std::to_string(src.height) + ";";
    }
    std::string drawn;

private:
    static std::string Place(float x, float y)
    {
        // Whole numbers keep the expected strings free of decimals. The positions are the panel's
        // own: an unfolded panel draws at 0,0 wherever it stands on the screen.
        return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    }
};

// Folded in the cave, the rival's panel shows its lower half where the whole panel began, framed by the
// picture's own top edge, with one line a side in it (the name, and the share at its right): it moves up by
// its half at once and draws below its box; it slides out and in at that height, and unfolded it stands
// whole on its place again, each text back where its style puts it.
TEST(UnitPanelsTest, AFoldedRivalPanelShowsItsLowerHalfWhereTheWholeOneBegan)
{
    HudWorld world;
    Sexy::SexyImage picture;
    picture.Create(200, 120);
    world.installed.host.AddImage(u"IMG_I_COMPETITOR_BG", &picture);
    Sexy::CompetitorSlide rival;
    rival.InitSlide(724, 44, Sexy::SLIDE_LEFT, 100, "quart", "out");
    rival.SetHasContent(true);
    rival.SendEvent("show_event");
    // The panel must have finished sliding in before it is folded, or the positions below would be
    // those of a slide under way.
    Ticks(rival, 60);
    ASSERT_EQ(std::string(rival.GetState().c_str()), "shown");
    const auto drawn = [&rival] {
        BackgroundRecorder g;
        rival.Draw(&g);
        return g.drawn;
    };
    // Where the panel stands, its height, and where the rival's and our rows stand in it.
    const auto place = [&rival] {
        // Gives the y of a side's name and share, or "-" if either of the two is hidden, so a lost
        // text shows up in the comparison.
        const auto row = [](Sexy::NText* name, Sexy::NText* share) {
            if (!name->mVisible || !share->mVisible) return std::string("-");
            return std::to_string(name->mY) + "/" + std::to_string(share->mY);
        };
        // Adds " above" when the rival's name lies over the panel's top edge; the expected strings
        // never contain it.
        const int32_t nameY = rival.GetEnemyNameText()->mY;
        return std::to_string(rival.mX) + "," + std::to_string(rival.mY) + " " + std::to_string(rival.mHeight) +
               " rival " + row(rival.GetEnemyNameText(), rival.GetEnemyProgressText()) + " ours " +
               row(rival.GetOurNameText(), rival.GetOurProgressText()) + (nameY < 0 ? " above" : "");
    };
    EXPECT_EQ(place(), "724,44 120 rival 0/0 ours 0/0");
    EXPECT_EQ(drawn(), "0,0 whole;");

    // Folding moves the panel from 44 up to 44 - 60 = -16 and halves its height. It draws from its
    // own y 60, which is -16 + 60 = 44 on the screen. The first 8 rows are the picture's top edge,
    // and rows 68 to 119 fill the other 52 of the 60.
    rival.SetHalf(true);
    EXPECT_EQ(place(), "724,-16 60 rival 67/67 ours 91/91") << "a line a side, clear under the top edge";
    EXPECT_EQ(drawn(), "0,60 rows 0+8;0,68 rows 68+52;") << "the top edge, then the lower half from y 44 on";
    // The widths matter because name and share now stand on one line. The checks run along it: the
    // name ends before the share begins, and the share stays within the picture's 200 by 120.
    for (const auto& [name, share] : {std::pair{rival.GetEnemyNameText(), rival.GetEnemyProgressText()},
                                      {rival.GetOurNameText(), rival.GetOurProgressText()}}) {
        EXPECT_LE(name->mX + name->mWidth, share->mX) << "the name ends before its share";
        EXPECT_LE(share->mX + share->mWidth, 200);
        EXPECT_LE(share->mY + share->mHeight, 120) << "the line stands inside the drawn half";
    }
    // The hidden place lies one panel width to the side, at 724 + 200 = 924, and keeps the folded
    // y of -16.
    rival.SendEvent("hide_event");
    Ticks(rival, 60);
    EXPECT_EQ(place(), "924,-16 60 rival 67/67 ours 91/91") << "hidden beside its folded place";
    rival.SendEvent("show_event");
    // Two ticks leave the panel in the middle of its slide, where a jump back to the unfolded
    // height would show.
    Ticks(rival, 2);
    EXPECT_EQ(rival.mY, -16) << "sliding in at its folded height";
    Ticks(rival, 60);
    EXPECT_EQ(place(), "724,-16 60 rival 67/67 ours 91/91");

    rival.SetHalf(false);
    EXPECT_EQ(place(), "724,44 120 rival 0/0 ours 0/0");
    EXPECT_EQ(drawn(), "0,0 whole;");
}

// The rows at which a panel draws part of a picture (its bars), and the boxes it fills (their tracks).
class BarRecorder : public Sexy::Graphics {
public:
    // The background comes through the two DrawImageF calls, which are left empty so that only
    // bars and tracks are recorded.
    void DrawImageF(Sexy::SexyImage*, float, float) override {}
    void DrawImageF(Sexy::SexyImage*, float, float, const Sexy::TRect<int32_t>&) override {}
    void DrawImage(Sexy::SexyImage*, int32_t, int32_t y, const Sexy::TRect<int32_t>& part) override
    {
        // Records where the bar stands and how wide its drawn part is; that width is what the
        // share decides.
        rows += std::to_string(y) + " w" + std::to_string(part.width) + " ";
    }
    using Sexy::Graphics::FillRect;
    // Overriding one FillRect would hide the base class's other overloads, which the using line
    // above keeps visible.
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // A fill with a fully transparent colour cannot be seen, so it does not count as a track.
        if (GetColor().mAlpha > 0)
            rows += "track " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " ";
    }
    std::string rows;
};

// Whole, each side's bar stands under its name, ours just under the rival's (no empty middle), over its
// empty track, which shows at a share of 0 too (the tip speaks of the bar beside each share); folded, the
// lines of names and shares say the race without bars.
TEST(UnitPanelsTest, EachBarOfTheWholeRivalPanelStandsUnderItsNameAndTheFoldedOneHasNone)
{
    HudWorld world;
    Sexy::SexyImage picture;
    picture.Create(300, 124);
    Sexy::SexyImage bar;
    bar.Create(160, 16);
    world.installed.host.AddImage(u"IMG_I_COMPETITOR_BG", &picture);
    world.installed.host.AddImage(u"IMG_I_COMPETITOR_PROGRESS", &bar);
    Sexy::CompetitorSlide rival;
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    // With all the time left the rival's share is 1 - 1000 / 1000 = 0, so after ten ticks both
    // bars are empty.
    stat.levelTime = 1000;
    stat.timeLeft = 1000;
    Ticks(rival, 10);
    const auto bars = [&rival] {
        BarRecorder g;
        rival.Draw(&g);
        return g.rows;
    };
    EXPECT_EQ(bars(), "track 130,36 160x16 track 130,92 160x16 ") << "no share yet: the empty tracks alone";
    // Each bar is cut to its share of the 160 pixels: ours to 0.5 * 160 = 80, the rival's to 0.25
    // * 160 = 40, since a quarter of the time is used. Each track is drawn before the bar that
    // lies on it.
    rival.SetOurProgress(0.5f);
    stat.timeLeft = 750;
    Ticks(rival, 10);
    EXPECT_EQ(bars(), "track 130,36 160x16 36 w40 track 130,92 160x16 92 w80 ");
    rival.SetHalf(true);
    EXPECT_EQ(bars(), "");
}

// A game saved in the cave holds the folded panel's half box but not its fold; the panel it loads into,
// fresh or folded, comes back unfolded with its whole box (the level's script folds it again), so its lower
// texts stand inside it.
TEST(UnitPanelsTest, ARivalPanelSavedFoldedLoadsUnfoldedWithItsWholeBox)
{
    HudWorld world;
    Sexy::CompetitorSlide& rival = *world.hud->GetCompetitorSlide();
    rival.SetBackgroundSize(200, 120);
    rival.InitSlide(724, 44, Sexy::SLIDE_LEFT, 100, "quart", "out");
    // The panel stands on its shown place before it folds, so what is saved is the folded box: 60
    // high, with its y moved up by 60.
    rival.Move(724, 44);
    rival.SetHalf(true);
    ASSERT_EQ(rival.mHeight, 60);

    // Both kinds of target must end up alike. The folded one has already moved and halved its own
    // box, which must not be taken off or added a second time.
    for (const bool loadedFolded : {false, true}) {
        SCOPED_TRACE(loadedFolded ? "loaded into a folded panel" : "loaded into a fresh panel");
        Sexy::CompetitorSlide loaded;
        loaded.SetBackgroundSize(200, 120);
        if (loadedFolded) loaded.SetHalf(true);
        hudtest::SaveAndLoad(rival, loaded);
        EXPECT_FALSE(loaded.IsHalf());
        EXPECT_EQ(loaded.mHeight, 120) << "the whole box, not the folded half";
        EXPECT_EQ(loaded.mY, 44);
        EXPECT_FALSE(Sexy::WidgetMotion::IsAway(&loaded)) << "unfolded on its shown place";
    }
}

TEST(UnitPanelsTest, TheTimeBarFollowsTheLevelTimerAndTurnsGoldWithATimeBonus)
{
    HudWorld world;
    // The picture stays empty, because the test only compares the address of the image the bar
    // uses.
    Sexy::SexyImage goldFill;
    world.installed.host.AddImage(u"IMG_I_TIMEBAR_BAR_GOLD", &goldFill);
    Sexy::RealTimeBar bar;
    Sexy::NProgressBar* fill = bar.GetBar();
    ASSERT_EQ(bar.FindWidget("idRTimeBar", false), fill) << "the bar is a child control of the panel";
    // The usual fill is remembered now, to recognise it later when the gold one is taken off
    // again.
    Sexy::SexyImage* const normalFill = fill->fillImage;
    world.manager.AddWidget(&bar);
    EXPECT_EQ(fill->mX, 48);
    EXPECT_EQ(fill->mY, 7);
    Sexy::UserStat& stat = *Sexy::UserStat::Instance();
    Ticks(bar, 3);
    EXPECT_FALSE(bar.HasContent()) << "no time limit, no bar";

    stat.levelTime = 1000;
    stat.timeLeft = 400;
    const int before = Pending();
    // The first update with a time limit gives the panel its content and queues the event. The
    // progress is the time left over the whole time: 400 / 1000 = 0.4.
    bar.Update();
    EXPECT_TRUE(bar.HasContent());
    EXPECT_FLOAT_EQ(bar.GetProgress(), 0.4f);
    EXPECT_FLOAT_EQ(fill->progress, 0.4f);
    EXPECT_EQ(Pending(), before + 1) << "first_slide_timebar";
    // The time left stands on the bar in minutes and seconds.
    for (const auto& [left, text] :
         {std::pair<int, std::u16string>{400, u"0:00"}, {61999, u"1:01"}, {600000, u"10:00"}}) {
        // The milliseconds are cut, not rounded: 61999 is 61 full seconds and reads 1:01, and 400
        // reads 0:00. Seconds take two digits, minutes as many as they need.
        stat.levelTime = 600000;
        stat.timeLeft = left;
        bar.Update();
        EXPECT_TRUE(fill->label->text == text) << left;
    }
    // While the bar fills at the level's start the text says the whole time, not the part filled so far.
    stat.timeRefilling = true;
    // The level time is still 600000 from the loop above. Without the refilling flag 12000 would
    // read 0:12, but the text has to stay at 10:00.
    stat.timeLeft = 12000;
    bar.Update();
    EXPECT_TRUE(fill->label->text == u"10:00") << "refilling";
    stat.timeRefilling = false;
    stat.levelTime = 1000;
    // With no time left the content goes and the bar empties, even though the level still has a
    // time limit.
    stat.timeLeft = 0;
    bar.Update();
    EXPECT_FALSE(bar.HasContent());
    EXPECT_EQ(fill->progress, 0.0f);

    Sexy::EventsManager& events = *Sexy::EventsManager::Instance();
    // The rows build on each other. A speed bonus does not turn the bar gold, a time bonus does,
    // the end of the speed bonus leaves it gold, and only the end of the time bonus brings the
    // usual fill back.
    for (const auto& [name, param, gold] : {std::tuple<const char*, const char*, bool>{"bonus_start", "speed", false},
                                            {"bonus_start", "time", true},
                                            {"bonus_stop", "speed", true},
                                            {"bonus_stop", "time", false}}) {
        events.AddEvent(name, param, "", nullptr);
        // The events manager hands out queued events in its own update, so it has to run before
        // the bar is checked.
        events.Update(10);
        bar.Update();
        EXPECT_EQ(bar.IsGold(), gold) << name << " " << param;
        EXPECT_EQ(fill->fillImage, gold ? &goldFill : normalFill) << name << " " << param;
    }
    // The bar is a local object and is destroyed before the world. It has to leave the manager
    // first, or the manager would keep a pointer to a widget that is gone.
    world.manager.RemoveWidget(&bar);
}

TEST(UnitPanelsTest, AFaceBarKeepsItsUidForSkip)
{
    HudWorld world;
    Sexy::FaceBar& face = *world.hud->GetFaceBar();
    face.SetFaceBarInfo("IMG_FACE_PLAYER", 1, "general", false);
    // The word __skip__ in place of a uid leaves the stored one alone, while the cel still changes
    // from 1 to 2.
    face.SetFaceBarInfo("IMG_FACE_PLAYER", 2, "__skip__", false);
    EXPECT_EQ(face.GetUid(), "general");
    EXPECT_EQ(face.GetCel(), 2);
}

}  // namespace

namespace {

TEST(UnitPanelsTest, TheWorkersDialAsksForItsCountEvery500MsAndBlinksWhileItIsCritical)
{
    HudWorld world;
    world.Bind();
    Sexy::TimeBar& dial = *world.hud->GetWorkersBar();
    world.TakeLog();
    // Ticks 1 to 24 pass in silence and the 25th asks the script for the count. From then on a
    // poll comes every 50 ticks.
    Ticks(dial, 24);
    EXPECT_TRUE(world.TakeLog().empty());
    Sexy::NText* count = dial.GetCountTextControl();
    ASSERT_EQ(dial.FindWidget("idUnitsCountText", false), count) << "the count is a child text control";
    EXPECT_TRUE(count->text.empty());
    Ticks(dial, 1);
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"units_text:0"}) << "the first poll after 250 ms";
    EXPECT_EQ(hudtest::Narrow(count->text), "2/5");
    // The script value changes just before the 50th tick after the first poll. The dial learns of
    // it only from that poll, which starts a blink of three flashes.
    Ticks(dial, 49);
    EXPECT_TRUE(world.TakeLog().empty());
    world.SetScriptValue("CRITICAL", tinypy::tp_number(1));
    Ticks(dial, 1);
    EXPECT_EQ(world.TakeLog().size(), 1u);
    EXPECT_TRUE(dial.IsCritical());
    EXPECT_EQ(dial.GetBlinkCount(), 3);
    Ticks(dial, 101);
    EXPECT_EQ(dial.GetBlinkCount(), 2) << "one flash faded in";
    EXPECT_GT(dial.GetBlinkAlpha(), 200.0f);

    world.SetScriptValue("CRITICAL", tinypy::tp_number(0));
    // These 50 ticks include exactly one poll. It brings the value 0 and ends the critical state,
    // after which the alpha must stay where it was.
    Ticks(dial, 50);
    EXPECT_FALSE(dial.IsCritical());
    const float frozen = dial.GetBlinkAlpha();
    Ticks(dial, 30);
    EXPECT_EQ(dial.GetBlinkAlpha(), frozen) << "the blink stops with the critical count";
}

TEST(UnitPanelsTest, TheWorkersDialHoverAndNightPicture)
{
    HudWorld world;
    Sexy::TimeBar& dial = *world.hud->GetWorkersBar();
    // The point lies on the dial and on the count at once, so both flags are set; the next move
    // leaves only the dial's.
    dial.MouseMove(44, 70);
    EXPECT_TRUE(dial.IsDialHovered());
    EXPECT_TRUE(dial.IsCountHovered());
    dial.MouseMove(44, 40);
    EXPECT_TRUE(dial.IsDialHovered());
    EXPECT_FALSE(dial.IsCountHovered()) << "30 pixels from the count";
    dial.MouseLeave();
    EXPECT_FALSE(dial.IsDialHovered());

    Sexy::LevelBoard& board = *world.world.board;
    // These two values make it night for the dial, which reads them from the board it was bound
    // to.
    board.night.dayValue = 0.0f;
    board.night.nightLevel = 100.0f;
    world.Bind();
    EXPECT_TRUE(dial.IsNight());
    EXPECT_FALSE(dial.IsNightPictureOff());
    board.night.disabled = true;
    EXPECT_FALSE(dial.IsNight()) << "a disabled overlay is never night";
    // IsNight follows the disabled flag at once. The picture's state is checked only after this
    // second Bind.
    world.Bind();
    EXPECT_TRUE(dial.IsNightPictureOff());
}

TEST(UnitPanelsTest, AHiddenWorkersCountIsNeitherAskedForNorHoveredAndALoadedCountIsAskedForAtOnce)
{
    HudWorld world;
    world.Bind();
    Sexy::TimeBar& dial = *world.hud->GetWorkersBar();
    dial.GetCountTextControl()->SetVisible(false);
    world.TakeLog();
    // In 60 ticks a visible count would have been asked for, since its first poll comes on the
    // 25th.
    Ticks(dial, 60);
    EXPECT_TRUE(world.TakeLog().empty());
    dial.MouseMove(44, 70);
    EXPECT_FALSE(dial.IsDialHovered());

    Sexy::TimeBar loaded;
    // The same object is loaded twice, first from a hidden and then from a visible count, so
    // loading must be able to change the flag both ways.
    hudtest::SaveAndLoad(dial, loaded);
    EXPECT_FALSE(loaded.GetCountTextControl()->mVisible);
    dial.GetCountTextControl()->SetVisible(true);
    hudtest::SaveAndLoad(dial, loaded);
    EXPECT_TRUE(loaded.GetCountTextControl()->mVisible);

    // The count itself is not saved: the loaded dial asks for it at its first update, not half a second on.
    loaded.SetBoard(world.world.board);
    world.TakeLog();
    // A single tick is enough here, while a dial that was not loaded waits for its 25th.
    Ticks(loaded, 1);
    EXPECT_EQ(world.TakeLog(), std::vector<std::string>{"units_text:0"});
    EXPECT_EQ(hudtest::Narrow(loaded.GetCountText()), "2/5");
}

}  // namespace
