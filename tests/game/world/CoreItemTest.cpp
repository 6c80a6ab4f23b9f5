// The core item made from real templates: the variant an item's attributes choose, its cell, names and
// classification, overrides private to one item, game actions, failures for missing templates and
// variants, the board's uid, variant switches on a map, on-screen signals, its script parameter, and
// saving and loading each kind.

#include "CoreItemSupport.h"
#include "WorldSaveSupport.h"

#include "core/SuperFastHash.h"
#include "game/items/CheckActions.h"
#include "game/items/GameKeys.h"
#include "game/items/NGameAction.h"
#include "game/items/SerializeCoreItemPtr.h"
#include "script/bridge/NVm.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

using namespace Sexy;
using namespace worldtest;

namespace {

using CoreItemInit = CoreItemWorld;
using CoreItemSwitch = CoreItemWorld;
using CoreItemSave = CoreItemWorld;

// An item picks its variant by "variant" (an index), then by "variant_name", and falls back to
// index 0 when neither is given or the name is empty. The item keeps a clone of what was picked,
// while the template keeps the original.
TEST_F(CoreItemInit, TheAttributesChooseTheVariant)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        const char* variant;
    } cases[] = {
        {{}, "small"},
        {{{"variant", "1"}}, "large"},
        {{{"variant", "1"}, {"variant_name", "ruin"}}, "large"},  // the index wins
        {{{"variant_name", "ruin"}}, "ruin"},
        {{{"variant_name", ""}}, "small"},
    };
    for (const auto& c : cases) {
        // The table is const, so each row is copied before the template name, which all the rows
        // share, is added.
        auto attributes = c.attributes;
        attributes.emplace_back("name", "hut");
        const yasper::ptr<Building> item = FromTemplate<Building>(attributes);
        ASSERT_TRUE(item->variant.IsValid()) << c.variant;
        EXPECT_EQ(item->variant->name, c.variant);
        // A clone of the template's variant: its own caches, the template's entries and footprint.
        const yasper::ptr<NVariant> own = Hut()->GetVariantByName(c.variant);
        EXPECT_NE(item->variant.get(), own.get());
        // The clone is shallow: with no overrides the item and the template hold the same
        // attribute and footprint objects. Code that writes an attribute must copy the set first,
        // or it would change the template.
        EXPECT_EQ(item->variant->attributes.get(), own->attributes.get());
        EXPECT_EQ(item->variant->tiles.get(), own->tiles.get());
        EXPECT_EQ(item->GetVariant(), item->variant);
        // This lookup hands out the template's own object, not a clone, so what it returns is
        // shared.
        EXPECT_EQ(item->GetTemplateVariant(c.variant), own);
        // The starting variant already counts as visited. The set holds hashes of variant names,
        // which is why Visited hashes the name before it looks.
        EXPECT_EQ(item->visitedVariants.size(), 1u);
        EXPECT_TRUE(Visited(*item, c.variant));
    }
    EXPECT_FALSE(FromTemplate<Building>({{"name", "hut"}})->GetTemplateVariant("gone").IsValid());
}

TEST_F(CoreItemInit, NamesCellFlagsAndDrawerFromTheTemplate)
{
    // "pos" is column first, then row, the reverse of the argument order of board.Cell(row, col)
    // further down.
    const yasper::ptr<Building> hut = FromTemplate<Building>({{"name", "hut"}, {"pos", "5;12"}, {"uid", "u7"}});
    EXPECT_EQ(hut->itemTemplate, Hut());
    EXPECT_EQ(hut->name, "hut");
    EXPECT_EQ(hut->type, "building");
    EXPECT_EQ(hut->subtype, "house");
    EXPECT_EQ(hut->subtypeHash, Hash("house"));
    EXPECT_EQ(hut->uid, "u7");
    EXPECT_EQ(hut->col, 5);
    EXPECT_EQ(hut->row, 12);
    // The pixel position is x = 11 * (2 * col + 1) and y = 7 * (row + 1). For "5;12" that gives
    // 121 and 91.
    EXPECT_EQ(hut->x, 11.0f * (2 * 5 + 1));
    EXPECT_EQ(hut->y, 7.0f * 13);
    EXPECT_TRUE(hut->roadThrough);
    EXPECT_FALSE(hut->invisible);
    EXPECT_FALSE(hut->accessible);
    ASSERT_TRUE(hut->sortOutline.IsValid());
    EXPECT_TRUE(hut->sortOutline->empty());  // built when the item joins a board
    EXPECT_EQ(hut->drawer.GetOwner(), hut.get());
    // The checks object exists even for an item without actions. It is then disabled and has no
    // owner, so callers test its flag and not the pointer.
    EXPECT_FALSE(hut->checkActions->enabled);
    EXPECT_EQ(hut->checkActions->owner, nullptr);

    // "pos" without ';' is the cell (0, 0); an invisible variant hides the item.
    const yasper::ptr<Unit> ruin = FromTemplate<Unit>({{"name", "hut"}, {"pos", "7"}, {"variant", "2"}});
    // The Unit here is made from a template of type "building": the C++ class comes from the
    // caller's choice of T, not from the template.
    EXPECT_EQ(ruin->col, 0);
    EXPECT_EQ(ruin->row, 0);
    EXPECT_TRUE(ruin->invisible);
    EXPECT_TRUE(ruin->uid.empty());

    // Game actions enable the item's checks, owned by the item.
    CoreItem::Attributes attributes;
    // FromTemplate passes an empty action list, so an item with actions has to be initialised by
    // hand.
    attributes.Insert("name", "hut");
    AvArray<yasper::ptr<NGameAction>> actions;
    actions.push_back(yasper::ptr<NGameAction>(new NGameAction()));
    actions.push_back(yasper::ptr<NGameAction>(new NGameAction()));
    yasper::ptr<DifferentItem> checked(new DifferentItem());
    ASSERT_TRUE(checked->InitFromTemplate(attributes, CoreItem::Attributes(), actions));
    EXPECT_TRUE(checked->checkActions->enabled);
    EXPECT_EQ(checked->checkActions->owner, checked.get());
    ASSERT_EQ(checked->checkActions->actions.size(), 2u);
    // The very same action objects are kept, in the order given; they are not copied.
    EXPECT_EQ(checked->checkActions->actions[1], actions[1]);
}

TEST_F(CoreItemInit, OverridesStayWithTheirItem)
{
    // The changed item is made before the plain one. If an override were written into the shared
    // attributes, the plain hut would read 99 for "hp" where it must read 10.
    const yasper::ptr<Building> changed =
        FromTemplate<Building>({{"name", "hut"}}, {{"hp", "99"}, {"label", "stone"}, {"undeclared", "5"}});
    const yasper::ptr<Building> plain = FromTemplate<Building>({{"name", "hut"}});
    EXPECT_EQ(changed->variant->GetAttrInt("hp"), 99);
    EXPECT_EQ(changed->variant->GetAttrStr("label"), "stone");
    // An override can only replace an attribute the template declares; any other name is dropped
    // without failing the call.
    EXPECT_FALSE(changed->variant->HasAttr("undeclared"));
    EXPECT_EQ(plain->variant->GetAttrInt("hp"), 10);
    EXPECT_EQ(plain->variant->GetAttrStr("label"), "wood");
    EXPECT_EQ(Hut()->GetDefaultVariant()->GetAttrInt("hp"), 10);
}

// InitFromTemplate is called directly here, because FromTemplate expects success. A failure is
// reported by the return value and a log line, and leaves the item's variant and name unset.
TEST_F(CoreItemInit, AMissingTemplateOrVariantFailsTheCall)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        const char* message;
    } cases[] = {
        {{{"pos", "1;1"}}, "CoreItem: template name not defined"},
        {{{"name", "castle"}}, "CoreItem: template 'castle' not found"},
        {{{"name", "hut"}, {"variant", "7"}}, "CoreItem: in template 'hut' variant index '7' not found"},
        {{{"name", "hut"}, {"variant_name", "gone"}}, "CoreItem: in template 'hut' variant name 'gone' not found"},
        {{{"name", "annex"}}, "CoreItem: in template 'annex' variant index '0' not found"},
    };
    for (const auto& c : cases) {
        CoreItem::Attributes attributes;
        for (const auto& a : c.attributes) attributes.Insert(a.first, a.second);
        Building item;
        EXPECT_FALSE(item.InitFromTemplate(attributes, CoreItem::Attributes(), AvArray<yasper::ptr<NGameAction>>()))
            << c.message;
        // The log gathers lines over the whole test. Each row expects a different text, so a line
        // from an earlier row cannot satisfy a later one.
        EXPECT_TRUE(log.contains(c.message)) << c.message;
        EXPECT_FALSE(item.variant.IsValid()) << c.message;
        EXPECT_TRUE(item.name.empty()) << c.message;
    }
    // Without any templates read.
    TemplatesReader::ReleaseInstance();
    // With the reader gone, the answer is the same as for an unknown template. TearDown releases
    // the instance a second time, so releasing must also work when there is none.
    Building item;
    CoreItem::Attributes attributes;
    attributes.Insert("name", "hut");
    EXPECT_FALSE(item.InitFromTemplate(attributes, CoreItem::Attributes(), AvArray<yasper::ptr<NGameAction>>()));
    EXPECT_TRUE(log.contains("CoreItem: template 'hut' not found"));
}

// The kind comes from the template's type, subtype and sometimes name, not from the C++ class:
// each row is made as a DifferentItem, yet "worker" gives 128 for type "unit" and 0 for
// "building". The two "barb" rows differ only in name and get 512 and 64.
TEST_F(CoreItemInit, TheSubtypeClassifiesTheItem)
{
    const struct {
        const char* type;
        const char* subtype;
        const char* name;
        int32_t kindFlags;
        bool noMessages;
        bool inert;
        bool onlyInWindow;
    } cases[] = {
        {"different", "no_fog", "a", 4, false, false, false},
        {"different", "tree", "b", 2, false, false, false},
        {"different", "granite", "c", 16, false, false, false},
        {"unit", "general", "d", 32, false, false, false},
        {"unit", "unit_doctor", "e", 1024, false, false, false},
        {"unit", "boat", "f", 256, false, false, false},
        {"different", "bridge", "g", 1, false, false, false},
        {"unit", "barb", "raptor1", 512, false, false, false},
        {"unit", "barb", "raptor2", 64, false, false, false},
        {"unit", "soldier", "h", 128, false, false, false},
        {"unit", "woodcutter", "i", 128, false, false, false},
        {"unit", "worker", "j", 128, false, false, false},
        {"building", "worker", "k", 0, false, false, false},  // only units
        {"different", "geyser", "l", 8, false, false, false},
        {"different", "grass", "m", 0, true, true, false},
        {"different", "cover", "n", 0, true, true, false},
        {"different", "waves", "o", 0, true, false, false},
        {"different", "water_flare", "p", 0, true, false, false},
        {"different", "bonfire", "q", 0, true, false, true},
        {"different", "cage", "r", 0, false, true, false},
        {"different", "inventory", "s", 0, false, false, true},
        {"different", "Tree", "t", 0, false, false, false},  // letter case matters
        {"different", "", "u", 0, false, false, false},
        {"different", "mill", "v", 0, false, false, false},
    };
    // All rows go into one document, since LoadTemplates writes a single templates.xml and a
    // second call would write over the first. The section tag is the same for all of them; the
    // type attribute carries the difference. Names must be unique, because the loop below finds
    // each template by its name.
    std::string xml = "<root><templates><different>";
    for (const auto& c : cases)
        xml += std::string("<template type='") + c.type + "' subtype='" + c.subtype + "' name='" + c.name +
               "'><variant index='0' name='v'/></template>";
    LoadTemplates(xml + "</different></templates></root>");
    for (const auto& c : cases) {
        const yasper::ptr<DifferentItem> item = FromTemplate<DifferentItem>({{"name", c.name}});
        const std::string what = std::string(c.type) + "/" + c.subtype + "/" + c.name;
        EXPECT_EQ(item->kindFlags, c.kindFlags) << what;
        EXPECT_EQ(item->noMessages, c.noMessages) << what;
        EXPECT_EQ(item->inert, c.inert) << what;
        EXPECT_EQ(item->drawerOnlyInWindow, c.onlyInWindow) << what;
        EXPECT_EQ(item->accessible, c.kindFlags == 32) << what;  // the general starts accessible
    }
}

// SetBoard numbers an item only while its uid is empty. Of the three SetBoard calls just the first
// draws a number: "named" brings its own uid, and the second call on "fresh" finds "1" already
// there, so the counter ends at 1.
TEST_F(CoreItemInit, TheBoardGivesAUidOnce)
{
    FakeBoard board;
    board.Build(Rows(4, "2222"));
    const yasper::ptr<Building> fresh = FromTemplate<Building>({{"name", "hut"}});
    const yasper::ptr<Building> named = FromTemplate<Building>({{"name", "hut"}, {"uid", "u7"}});
    const yasper::ptr<Building> loaded = FromTemplate<Building>({{"name", "hut"}});
    fresh->SetBoard(&board);
    named->SetBoard(&board);
    // AttachBoard leaves the uid empty, so an item that must be found by uid needs SetBoard or a
    // uid from its attributes or a save.
    loaded->AttachBoard(&board);  // the board only
    fresh->SetBoard(&board);
    EXPECT_EQ(fresh->uid, "1");
    EXPECT_EQ(named->uid, "u7");
    EXPECT_TRUE(loaded->uid.empty());
    EXPECT_EQ(loaded->board, &board);
    EXPECT_EQ(board.uidCounter, 1);
}

TEST_F(CoreItemInit, TheVariantNameIsItsScriptParameter)
{
    // GetParam needs a live machine, since the string it returns is a script object.
    NVm vm;
    vm.Init();
    const yasper::ptr<Building> hut = FromTemplate<Building>({{"name", "hut"}, {"variant", "1"}});
    const tinypy::tp_obj name = hut->GetParam(vm.GetMachine(), "variant_name");
    // This has to stop the test on failure: the string fields of a tinypy value mean something
    // only when its type is a string.
    ASSERT_EQ(name.type, tinypy::TP_STRING);
    EXPECT_EQ(std::string(name.chars, static_cast<size_t>(name.len)), "large");
    EXPECT_EQ(hut->GetParam(vm.GetMachine(), "uid").type, tinypy::TP_NONE);
    // An item that was never initialised has no variant; the parameter is then none and the
    // missing variant is not followed.
    EXPECT_EQ(Building().GetParam(vm.GetMachine(), "variant_name").type, tinypy::TP_NONE);
    EXPECT_EQ(hut->ToScriptValue(yasper::ptr<ISerializeItem>()).type, tinypy::TP_NONE);
}

// ---- switching ----

class CoreItemOnMap : public CoreItemWorld {
protected:
    // The base class comes first, as it loads the templates the huts need. The events manager is
    // not kept in a variable: it is reached through Instance() and freed by Release(), so each
    // test starts with no pending events.
    void SetUp() override
    {
        CoreItemWorld::SetUp();
        new EventsManager();
        board.Build(Rows(6, "222222"));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        EventsManager::Release();
        CoreItemWorld::TearDown();
    }

    // A hut from the attributes on the board's map at column 1, row 2.
    yasper::ptr<CoreItem> PlacedHut(std::vector<std::pair<std::string, std::string>> attributes,
                                    std::vector<std::pair<std::string, std::string>> overrides = {})
    {
        // Both lists are taken by value, so the name and position can be added without touching
        // the caller's.
        attributes.emplace_back("name", "hut");
        attributes.emplace_back("pos", "1;2");
        yasper::ptr<CoreItem> hut(FromTemplate<Building>(attributes, overrides));
        hut->locationIndex = 0;
        // SetBoard gives the hut its uid, which the log line of a switch names. AddItem then makes
        // the hut the owner of its footprint cells; without it a switch would have no cells to
        // give up.
        hut->SetBoard(&board);
        board.map->AddItem(hut, false);
        return hut;
    }

    FakeBoard board;
};

// A switch replaces the variant, records the visit, queues a message, raises an event, logs and
// asks the board to sort the item again. The map is touched only when the footprint differs.
TEST_F(CoreItemOnMap, ASwitchMessagesLogsAndResortsTheItem)
{
    const yasper::ptr<CoreItem> hut = PlacedHut({}, {{"hp", "99"}});
    // "ruin" keeps the footprint: the map is left alone, as a stranger's ownership of the cell shows.
    yasper::ptr<CoreItem> stranger = MakeItem<DifferentItem>(board, 0, 0, yasper::ptr<ItemTiles>());
    board.Cell(2, 1)->owner = stranger;
    // The item is passed to its own method as a counted pointer, because a map cell owns its item
    // through one and "this" cannot supply it.
    ASSERT_TRUE(hut->SwitchVariant(hut, "ruin"));
    EXPECT_EQ(board.Cell(2, 1)->owner, stranger);
    EXPECT_EQ(hut->variant->name, "ruin");
    EXPECT_TRUE(hut->invisible);
    EXPECT_EQ(hut->variant->GetAttrInt("hp"), 10);  // the override went with the old variant
    EXPECT_TRUE(Visited(*hut, "small"));
    EXPECT_TRUE(Visited(*hut, "ruin"));
    EXPECT_EQ(Queued(*hut), (std::vector<std::string>{"variant_change:ruin"}));
    EXPECT_EQ(EventsManager::Instance()->GetPendingCount(), 1);
    EXPECT_TRUE(log.contains("Variant (" + hut->uid + ", 0) switched to: ruin"));
    ASSERT_EQ(board.resorted.size(), 1u);
    EXPECT_EQ(board.resorted[0], hut);
    // What a switch leaves as it was.
    EXPECT_EQ(hut->name, "hut");
    EXPECT_TRUE(hut->roadThrough);

    // The variant the item has: the message, the event and the log line again.
    ASSERT_TRUE(hut->SwitchVariant(hut, "ruin"));
    // Switching to the current variant is no shortcut: message and event come again, so a script
    // that switches inside its own "variant_change" handler would be called once more.
    EXPECT_EQ(Queued(*hut), (std::vector<std::string>{"variant_change:ruin", "variant_change:ruin"}));
    EXPECT_EQ(EventsManager::Instance()->GetPendingCount(), 2);
    EXPECT_EQ(board.Cell(2, 1)->owner, stranger);
    // The cell goes back to the hut, so that the next switch, which does move the footprint,
    // starts from the map as AddItem left it.
    board.Cell(2, 1)->owner = hut;

    // A new footprint leaves the old cells and takes the new ones.
    ASSERT_TRUE(hut->SwitchVariant(hut, "large"));
    // "large" covers columns 1 to 3 of row 2. Going back to "small" must free column 3 completely,
    // both its owner and its busy type, or the cell would stay blocked.
    for (int32_t col = 1; col <= 3; ++col) {
        EXPECT_EQ(board.Cell(2, col)->owner, hut) << col;
        EXPECT_EQ(board.Cell(2, col)->type, CELL_BUSY) << col;
    }
    ASSERT_TRUE(hut->SwitchVariant(hut, "small"));
    EXPECT_FALSE(board.Cell(2, 3)->owner.IsValid());
    EXPECT_NE(board.Cell(2, 3)->type, CELL_BUSY);
    // Four switches were made, but the set counts names: small, ruin and large.
    EXPECT_EQ(hut->visitedVariants.size(), 3u);
}

// The old variant's "fog_r" is carried over a switch, while other overrides are lost. From "small"
// with 3 to "large" with 0 the hut ends with 3, written on a clone, so the template's "large"
// still says 0.
TEST_F(CoreItemOnMap, ACarriedFogRadiusGoesOnTheItemsOwnCopy)
{
    const yasper::ptr<CoreItem> hut = PlacedHut({});
    ASSERT_TRUE(hut->SwitchVariant(hut, "large"));
    const yasper::ptr<NVariant> large = Hut()->GetVariantByName("large");
    EXPECT_EQ(hut->variant->GetAttrInt("fog_r"), 3);
    EXPECT_NE(hut->variant.get(), large.get());
    EXPECT_EQ(hut->variant->tiles.get(), large->tiles.get());
    EXPECT_EQ(large->GetAttrInt("fog_r"), 0);
    // Another item of the template that takes the variant sees the template's radius.
    const yasper::ptr<CoreItem> other = FromTemplate<Building>({{"name", "hut"}, {"variant", "1"}});
    // This item is already "large" and has a radius of 0. After such a switch its variant is
    // shared with the template, unlike after InitFromTemplate, so it must be cloned before
    // anything is written to it.
    ASSERT_TRUE(other->SwitchVariant(other, "large"));
    EXPECT_EQ(other->variant->GetAttrInt("fog_r"), 0);
    EXPECT_EQ(other->variant.get(), large.get());  // no radius to carry: the template's variant itself
    // The carried radius travels on.
    ASSERT_TRUE(hut->SwitchVariant(hut, "ruin"));
    EXPECT_EQ(hut->variant->GetAttrInt("fog_r"), 3);
}

// The new variant is looked up before anything is changed, so a failed switch needs no undoing:
// the pointer, queue, events, visits, sorting and cells are as before.
TEST_F(CoreItemOnMap, AnUnknownVariantChangesNothing)
{
    const yasper::ptr<CoreItem> hut = PlacedHut({});
    const yasper::ptr<NVariant> before = hut->variant;
    EXPECT_FALSE(hut->SwitchVariant(hut, "gone"));
    EXPECT_TRUE(log.contains("In template 'hut' variant 'gone' was not found"));
    EXPECT_EQ(hut->variant, before);
    EXPECT_TRUE(Queued(*hut).empty());
    EXPECT_EQ(EventsManager::Instance()->GetPendingCount(), 0);
    EXPECT_EQ(hut->visitedVariants.size(), 1u);
    EXPECT_TRUE(board.resorted.empty());
    EXPECT_EQ(board.Cell(2, 2)->owner, hut);
    // An item without a template.
    const yasper::ptr<CoreItem> bare(new DifferentItem());
    // Without a template there is nothing to search, and the call fails in the same way.
    EXPECT_FALSE(bare->SwitchVariant(bare, "small"));
}

TEST_F(CoreItemOnMap, FogAndWaterCirclesReadTheItemsVariant)
{
    // The map starts fully fogged, so a 0 afterwards can only come from the circle.
    for (MapCell* cell : board.map->cells) cell->fog = 255;
    const yasper::ptr<CoreItem> hut = PlacedHut({}, {{"fog_r", "1"}});
    hut->AddFogCircle(hut, false);
    EXPECT_EQ(board.Cell(2, 1)->fog, 0);
    EXPECT_EQ(board.Cell(2, 3)->fog, 255);  // the item's own radius of 1, not the template's 3
    hut->AddWaterCircle(hut, 2);            // no "action_r": nothing
    // The second argument does not stand in for the missing attribute: the cell stays dry.
    EXPECT_EQ(board.Cell(2, 1)->water, 0);
}

// ---- on screen ----

TEST(CoreItemScreen, OnScreenSignals)
{
    // Coming on screen cancels a pending "offscreen" and signals "onscreen". For waterfalls and
    // lava the pending signal is brought forward instead, from 50 to 1. The kinds with flags 2, 4,
    // 8 and 16 ignore the change and keep their 50, but the general, with 32, behaves like a plain
    // item.
    const struct {
        const char* what;
        const char* subtype;
        int32_t kindFlags;
        bool pendingOffscreen;
        const char* afterOn;  // signals after coming on screen ("name=time;")
    } cases[] = {
        {"plain", "house", 0, true, "onscreen=1;"},
        {"waterfall", "waterfall", 0, true, "offscreen=1;onscreen=1;"},
        {"lava", "lava", 0, true, "offscreen=1;onscreen=1;"},
        {"lava without a pending signal", "lava", 0, false, "onscreen=1;"},
        {"tree", "tree", 2, true, "offscreen=50;"},
        {"geyser", "geyser", 8, true, "offscreen=50;"},
        {"granite", "granite", 16, true, "offscreen=50;"},
        {"no fog", "no_fog", 4, true, "offscreen=50;"},
        {"general", "general", 32, true, "onscreen=1;"},
    };
    for (const auto& c : cases) {
        Building item;
        item.subtype = c.subtype;
        // InitFromTemplate normally sets the subtype and its hash together. This item is built
        // bare, so both are set by hand to stay in step.
        item.subtypeHash = Hash(c.subtype);
        item.kindFlags = c.kindFlags;
        if (c.pendingOffscreen) item.signals.AddSignal("offscreen", 50);
        // If this call did act, the lava row without a pending signal would gain an "offscreen"
        // and end with two signals where one is expected.
        item.SetOnScreen(false, false);  // already off screen: nothing
        item.SetOnScreen(true, false);
        EXPECT_TRUE(item.onScreen) << c.what;
        std::string signals;
        // Signals are joined in queue order, so the rows also fix that the hurried "offscreen"
        // stands before "onscreen".
        for (int i = 0; i < item.signals.GetSignalCount(); ++i)
            signals += item.signals.GetSignal(i)->name + "=" +
                       std::to_string(item.signals.GetTimeLeft(item.signals.GetSignal(i)->name)) + ";";
        EXPECT_EQ(signals, c.afterOn) << c.what;
    }
    // Leaving the screen is signalled after 3000, or after 10 when quick. An inert item gets no
    // signal, for which GetTimeLeft answers -1.
    const struct {
        bool quick;
        bool inert;
        int time;
    } leaving[] = {{false, false, 3000}, {true, false, 10}, {false, true, -1}};
    for (const auto& c : leaving) {
        Building item;
        item.inert = c.inert;
        item.SetOnScreen(true, false);
        // Drops the "onscreen" queued by entering, so that the count at the end covers only what
        // leaving adds.
        item.signals.Clear();
        item.SetOnScreen(false, c.quick);
        EXPECT_FALSE(item.onScreen);
        EXPECT_EQ(item.signals.GetTimeLeft("offscreen"), c.time) << c.quick << c.inert;
        item.SetOnScreen(false, c.quick);  // no change: no new signal
        EXPECT_EQ(item.signals.GetSignalCount(), c.inert ? 0 : 1);
    }
}

// ---- saving ----

template <class T>
void ExpectRoundTrip(const std::vector<std::pair<std::string, std::string>>& attributes, FakeBoard& board)
{
    // The item is held as a plain CoreItem pointer, so the saved data itself must say which class
    // to create. The dynamic_cast after loading checks that.
    yasper::ptr<CoreItem> item(FromTemplate<T>(attributes));
    item->locationIndex = 0;
    item->SetBoard(&board);
    item->SetOnScreen(true, false);
    // A switch to a name the template lacks returns false and changes nothing, so one helper
    // serves templates that have either variant. The switch also makes the saved variant differ
    // from the starting one.
    ASSERT_TRUE(item->SwitchVariant(item, "full") || item->SwitchVariant(item, "ruin"));
    // These sorting values are made up and not worked out from the footprint, so finding them
    // after loading shows that they were read and not computed again.
    item->sortLeft = 3;
    item->sortRight = 9;
    item->sortOutline->clear();
    item->sortOutline->push_back(NCell(4, 5));
    const std::string variantName = item->variant->name;

    const auto bytes = SaveGame([&](SerializeContainer& main) { SerializeCoreItemPtr(&main, &item); });
    yasper::ptr<CoreItem> read;
    LoadGame(bytes, [&](SerializeContainer& main) { SerializeCoreItemPtr(&main, &read); });
    ASSERT_NE(dynamic_cast<T*>(read.get()), nullptr);
    EXPECT_EQ(read->uid, item->uid);
    EXPECT_EQ(read->sortLeft, 3);
    EXPECT_EQ(read->sortRight, 9);
    ASSERT_TRUE(read->sortOutline.IsValid());
    EXPECT_EQ(std::vector<NCell>(*read->sortOutline), std::vector<NCell>(*item->sortOutline));
    EXPECT_EQ(read->visitedVariants.size(), 2u);
    EXPECT_TRUE(Visited(*read, variantName));
    EXPECT_TRUE(read->onScreen);
    ASSERT_TRUE(read->itemTemplate.IsValid());
    EXPECT_EQ(read->itemTemplate->name, item->name);
    ASSERT_TRUE(read->variant.IsValid());
    EXPECT_EQ(read->variant->name, variantName);
    // What loading rebuilds.
    EXPECT_EQ(read->x, item->x);
    // The drawer and the checks point back at their item. After loading they must point at the new
    // object; the old address would belong to the item that was saved.
    EXPECT_EQ(read->drawer.GetOwner(), read.get());
    EXPECT_EQ(read->checkActions->owner, read.get());
    // The click areas are built from the variant's images and the registered masks, so the masks
    // must be loaded before a game is.
    EXPECT_EQ(read->clickParts.size(), item->clickParts.size());
    EXPECT_EQ(read->buttonMatrices.size(), item->buttonMatrices.size());
    EXPECT_EQ(read->board, nullptr);  // the board attaches itself after the whole game
}

TEST_F(CoreItemSave, EachKindRoundTripsAndRebuildsItsClickAreas)
{
    FakeBoard board;
    board.Build(Rows(20, "2222222222"));
    // The shared board numbers the three items in turn, so each has a uid of its own to compare.
    // An ASSERT inside the helper ends only that call, and the other kinds are still tried.
    ExpectRoundTrip<Building>({{"name", "hut"}, {"pos", "2;3"}}, board);
    ExpectRoundTrip<Unit>({{"name", "hut"}, {"pos", "4;6"}}, board);
    ExpectRoundTrip<DifferentItem>({{"name", "well"}, {"pos", "3;4"}, {"variant", "1"}}, board);
}

TEST_F(CoreItemSave, APlainCoreItemBodyIsRefused)
{
    // A kind tag of 0 (a plain core item) in front of a building's body.
    yasper::ptr<Building> house = FromTemplate<Building>({{"name", "hut"}});
    // The stream is written by hand in the order the loader reads it: first the kind as an int,
    // then the shared pointer with the body.
    const auto bytes = SaveGame([&](SerializeContainer& main) {
        int kind = 0;
        main.SerializeInt(&kind);
        SerializeSharedPtr(&main, &house);
    });
    yasper::ptr<CoreItem> read;
    // The tag alone decides: the load must stop with an error even though a valid building
    // follows.
    EXPECT_THROW(LoadGame(bytes, [&](SerializeContainer& main) { SerializeCoreItemPtr(&main, &read); }),
                 SerializeError);
    // The exception ended the load midway, so the pointer registries are cleared here to keep its
    // entries out of the next test.
    ClearSerializeRegistries();
}

}  // namespace
