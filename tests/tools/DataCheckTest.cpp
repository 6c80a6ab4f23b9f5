// datacheck as a program: a complete run folder passes; each kind of damage is reported by its check.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tooltest;

namespace {

// The campaign folder's templates: those the fixture level names and the level start needs, plus more.
void WriteTemplates(const std::string& run, const std::string& more)
{
    // The template hq1 gets variant indexes 0 (map_place) and 1 (level_1), so the item cases below
    // that ask it for index 2 or for the name ruin miss. The names in this loop get the one
    // variant level_1 and go into the section "different", apart from the buildings.
    std::string templates;
    for (const char* name : {"farm_field1", "forester_field1", "farm1", "forester1", "bush1"})
        templates += std::string("<template name=\"") + name + "\"><variant index=\"0\" name=\"level_1\"/></template>";
    // The text in more is pasted between hq1 and the end of the buildings section, so it has to be
    // whole template elements. The file is replaced as a whole: a second call, as the damage cases
    // make after GoodRun, drops what the first one added.
    WriteFile(run + "/res/xml/campaign/templates.xml",
              "<root><templates><buildings><template name=\"hq1\"><variant index=\"0\" name=\"map_place\"/>"
              "<variant index=\"1\" name=\"level_1\"/></template>" +
                  more + "</buildings><different>" + templates + "</different></templates></root>");
}

// A level of the campaign folder, 9 columns by 8 rows, with the given items.
void WriteLevelItems(const std::string& run, const std::string& items)
{
    // The number of row elements must agree with the rows attribute below, since the levels check
    // compares the two. With 9 columns and 8 rows the cells run from 0;0 to 8;7, so an item at 9;0
    // stands one column outside and one at 0;-1 one row above.
    std::string rows;
    for (int32_t r = 0; r < 8; r++) rows += "<row tiles=\"\"/>";
    WriteFile(run + "/res/xml/campaign/level9_2.xml", "<root><passabilities rows=\"8\" columns=\"9\">" + rows +
                                                          "</passabilities><items>" + items + "</items></root>");
}

// The globals: the two script lists (the level list as given) and the globals the level board reads,
// but the one left out.
void WriteGlobals(const std::string& run, const std::string& levelScripts, const std::string& leftOut)
{
    // The autoplay case searches for the exact text of the empty SAMPLE_AUTOPLAY entry and
    // replaces it by length, so its quotes and spacing here must stay in step with that case. The
    // level list goes in as given, with semicolons between the module names.
    std::string globals = "<Globals><String id=\"UI_SCRIPTS\" value=\"menu\"/><String id=\"SCRIPTS\" value=\"" +
                          levelScripts + "\"/><String id=\"SAMPLE_AUTOPLAY\" value=\"\"/>";
    // Comparing a std::string with a C string compares the characters, so leftOut names one id to
    // skip, and "" skips none because no id is empty.
    for (const char* id : {"UNIT_SPEED", "GENERAL_SPEED", "BARB_SPEED", "BARB_RUN_SPEED", "RAPTOR_SPEED",
                           "RAPTOR_RUN_SPEED", "CHEAT_BOOST_VALUE"})
        if (leftOut != id) globals += std::string("<Float id=\"") + id + "\" value=\"1\"/>";
    // These two are written as Integer elements, apart from the Float ones above, because the
    // check asks for an id together with its type: without NIGHT_ALPHA it reports that there is
    // "no Integer NIGHT_ALPHA".
    for (const char* id : {"DAY_START_TIME", "NIGHT_ALPHA"})
        if (leftOut != id) globals += std::string("<Integer id=\"") + id + "\" value=\"1\"/>";
    WriteFile(run + "/res/xml/globals.xml", globals + "</Globals>");
}

// The managers module: each manager class with every method native code calls, but the one left out
// ("Class.method", or "base.method" for a hook of the shared base). The hooks every manager answers stand
// in the shared base the classes derive from; the events manager answers them itself.
void WriteManagers(const std::string& run, const std::string& leftOut)
{
    // The table lists what a manager has beyond the common methods. The method setup, which goes
    // to every class, and the hooks, which come from the base or are added for EventsManager, are
    // put in further down and must not be repeated here.
    const struct {
        const char* cls;
        std::vector<const char*> own;
    } classes[] = {
        {"BuildingsManager",
         {"Is_build_action_possible", "Has_active_building", "Has_building", "Has_accessible_building", "Remove_item",
          "is_shop_red", "cancel_build_mode", "Add_build_item", "Build_fixed_item"}},
        {"UnitsManager", {"Get_free_real_units_count", "Get_total_units_text", "Is_units_count_critical"}},
        {"TasksManager", {"cancel_tasks", "Inform_pause_state", "Get_debug_tasks_info"}},
        {"QuestsManager", {"is_quest_started", "is_quest_complete", "Has_started_quests"}},
        {"EventsManager", {"Send_event"}},
    };
    // One list serves both places that define the hooks, the shared base and EventsManager, so a
    // hook added here reaches every manager.
    const std::vector<const char*> hooks = {"on_update", "on_rare_update", "Reset_cache", "on_msg"};
    // The module is Python source built as text, so the spaces count. ManagerBase is nested in the
    // function manager_base, which puts its methods at eight spaces, while those of the top-level
    // manager classes stand at four.
    std::string text = "def create_manager(name, data):\n    pass\n\n\ndef manager_base(native):\n"
                       "    class ManagerBase(native):\n";
    // With leftOut "base.Reset_cache" the base loses that hook but EventsManager keeps its own,
    // since there the name compared is "EventsManager.Reset_cache". The managers that inherit are
    // then at fault, which is why the matching case expects a report about QuestsManager. At most
    // one hook is dropped, so the class body is never empty, which Python would not accept.
    for (const char* hook : hooks)
        if (leftOut != std::string("base.") + hook)
            text += std::string("        def ") + hook + "(self):\n            pass\n";
    text += "    return ManagerBase\n";
    for (const auto& c : classes) {
        // EventsManager derives from plain object and inherits no hooks, so they are added to its
        // own methods below. The other classes derive from the class that the call
        // manager_base(object) returns.
        const bool own = std::string(c.cls) == "EventsManager";
        text += std::string("\nclass ") + c.cls + (own ? "(object):\n" : "(manager_base(object)):\n");
        std::vector<const char*> methods = {"setup"};
        if (own) methods.insert(methods.end(), hooks.begin(), hooks.end());
        methods.insert(methods.end(), c.own.begin(), c.own.end());
        // The name is matched as "Class.method", so leaving out "TasksManager.cancel_tasks"
        // touches that class alone. The setup method stays in any case the tests use, so no class
        // is left without a body.
        for (const char* method : methods)
            if (leftOut != std::string(c.cls) + "." + method)
                text += std::string("    def ") + method + "(self):\n        pass\n";
    }
    WriteFile(run + "/res/scripts/managers.py", text);
}

// The start-up flow: one logo frame, the logo animation and the two script lists, each naming a script.
void WriteStartupFlow(const std::string& run)
{
    // The frame names its picture without an extension. The picture itself is res/images/bg.jpg,
    // which the first damage case deletes to get the report about res/images/bg.
    WriteFile(run + "/res/splash.xml", "<splash><frame image_path=\"res/images/bg\" time_ms=\"1000\"/></splash>");
    WriteFile(run + "/res/animations/logo.xml",
              "<animation><block id=\"start\"><command on_complete=\"stop\"><action id=\"wait_logo\" "
              "type=\"wait\"/></command></block></animation>");
    // The order of the level list matters: level_board imports managers and serializer, so both
    // must stand before it. Damage cases below list them later, or not at all, and expect a report
    // for it.
    WriteGlobals(run, "menu;managers;serializer;level_board", "");
    WriteFile(run + "/res/scripts/menu.py", "pass\n");
    std::string serializer;
    // The check looks for definitions by name, so bodies that do nothing are enough. A function
    // that the board newly calls in the serializer has to be added here too, or the complete run
    // folder stops passing.
    for (const char* function : {"initialize", "save", "load", "save_lboard", "load_lboard", "save_objects", "dispose"})
        serializer += std::string("def ") + function + "():\n    pass\n";
    WriteFile(run + "/res/scripts/serializer.py", serializer);
    WriteManagers(run, "");
    std::string board;
    // These are the functions looked for in the board module. As with the serializer, empty bodies
    // do, and the list has to grow along with what the check asks for.
    for (const char* function :
         {"create_mgr", "create_ui", "Set_level_board", "reset", "create_building", "create_item", "create_unit",
          "show_ui", "hide_ui", "Time_is_up", "Cheat_level_complete", "On_init_complete", "Hardcode_on_start",
          "Hardcode_on_start_sublevel", "Set_awaiting_dlg_info", "Get_awaiting_dlg_info"})
        board += std::string("def ") + function + "():\n    pass\n";
    WriteFile(run + "/res/scripts/level_board.py", board);
}

// The fixture's media plus the copied fonts and licence, as the build assembles a run folder.
std::string GoodRun(const std::string& name, std::string* assets)
{
    // The fixture goes to a folder of its own beside the run folder, and the path of its
    // assets.xml is handed back through the assets parameter. Tests pass that path to datacheck,
    // and one of them edits the file after the media have been generated from it.
    const std::string fixture = CopyFixture(name + "_data");
    *assets = fixture + "/assets.xml";
    const std::string run = FreshDir(name);
    // The generator fills the run folder first and the files written below come after it, so they
    // win over anything it put at the same paths. A failure is recorded with EXPECT because ASSERT
    // needs a function that returns void; the caller then goes on with an incomplete folder.
    const RunResult r = Run(Tool("MKASSETS") + " " + *assets + " " + run);
    EXPECT_EQ(r.status, 0) << r.output;
    // The generator does not supply these four, so they are put in by hand. Their content is no
    // font at all, and yet the complete folder is expected to pass, so the fonts check cannot be
    // asking that they decode.
    for (const char* f : {"res/fonts/DejaVuSans.ttf", "res/fonts/DejaVuSans-Bold.ttf", "res/fonts/sys/arial.ttf",
                          "res/LICENSES/DejaVu-fonts.txt"}) {
        WriteFile(run + "/" + f, "stand-in");
    }
    WriteTemplates(run, "");
    WriteStartupFlow(run);
    return run;
}

// A dialog file with one dialog "D" whose control "c" carries the given attributes (or children).
void WriteDialogs(const std::string& run, const std::string& control)
{
    // This replaces the manifest of the whole run folder with a single picture and no sounds, so a
    // control that names any other picture or a sound is reported as naming something the manifest
    // lacks.
    WriteFile(run + "/res/xml/resources.xml",
              "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
              "<Image id=\"IMG_PANEL\" path=\"panel\"/></Resources></ResourceManifest>");
    // The control text is pasted inside the opening tag, and the closing bracket after it is
    // written here. Text that carries children must therefore end without its last bracket: a type
    // attribute, a bracket and an unclosed rect ending in "/" become a control with a complete
    // rect inside. The one style S also means that the report about the missing PopupListStyle
    // comes with every use of this helper.
    WriteFile(run + "/res/xml/dialogs.xml",
              "<root><styles><style name=\"S\"><images bg=\"IMG_PANEL\"/></style></styles>"
              "<dialogs><dialog id=\"D\"><controls><control id=\"c\" " +
                  control + "></control></controls></dialog></dialogs></root>");
}

RunResult Check(const std::string& assets, const std::string& run)
{
    // No --only is given, so the whole set of checks runs. A damaged folder can then bring up more
    // problems than the one a case is about, and callers search the output for their line. Tests
    // that need an exact count run a single check instead.
    return Run(Tool("DATACHECK") + " --assets " + assets + " " + run);
}

// The sample's scripts module that holds the game's guard of a level's tasks.
std::string SampleCommonScript()
{
    // The module is read from the sample's own data folder, found relative to the fixtures, so a
    // change to the game's guard reaches these tests without a copy to keep up to date.
    return ReadFile(std::string(HARROWIND_FIXTURES_DIR) + "/../../data/res/scripts/common.py");
}

// A farm that needs a well's water, the well and a sawmill, at the prices given, in a level that starts with
// 40 food, 30 boards and 20 coins and keeps what the list names for its tasks.
void WriteFarmLevel(const std::string& run, const std::string& keep)
{
    // The numbers are chosen so that one wrong purchase strands the level. The farm costs 10 food
    // and 20 boards and needs water, the well costs 10 boards and 5 coins, a sawmill costs 10 food
    // and 10 coins and yields boards. From 40 food and 20 coins, two sawmills leave 20 food and no
    // coins: the farm could still be paid, but not the well it depends on.
    WriteFile(run + "/res/xml/campaign/templates.xml",
              "<root><templates><buildings><template name=\"farm1\" subtype=\"farm\"><variant index=\"0\" "
              "name=\"level_1\"><attributes><a need_water=\"1\" t=\"bool\"/></attributes><res_values>"
              "<r name=\"normal_needs_1\" food=\"10\" boards=\"20\"/><r name=\"reward\" food=\"5\"/>"
              "</res_values></variant></template><template name=\"well\" subtype=\"well\"><variant "
              "index=\"0\" name=\"level_1\"><res_values><r name=\"normal_needs_1\" boards=\"10\" "
              "coins=\"5\"/></res_values></variant></template><template name=\"sawmill1\" "
              "subtype=\"woodcutter\"><variant index=\"0\" name=\"level_1\"><res_values><r "
              "name=\"normal_needs_1\" food=\"10\" coins=\"10\"/><r name=\"reward\" boards=\"5\"/>"
              "</res_values></variant></template></buildings></templates></root>");
    // The keep list is pasted in as building names joined by semicolons. With "farm1" alone
    // nothing holds back the well's 5 coins; with "farm1;well" the second sawmill would take coins
    // that the well still needs, and the level passes.
    WriteFile(run + "/res/xml/campaign/level_settings9_1.xml",
              "<root><level><settings><a name=\"food\" value=\"40\"/><a name=\"boards\" value=\"30\"/>"
              "<a name=\"coins\" value=\"20\"/><a name=\"keep_for_tasks\" value=\"" +
                  keep +
                  "\"/></settings><buildings><item name=\"farm1\"/><item name=\"well\"/><item name=\"sawmill1\"/>"
                  "</buildings></level></root>");
    // The guard has to be in the run folder because the check calls it there. A caller that wants
    // another guard must write common.py after this function, or its script is replaced by this
    // one.
    WriteFile(run + "/res/scripts/common.py", SampleCommonScript());
}

}  // namespace

TEST(DataCheck, CompleteRunFolderPasses)
{
    std::string assets;
    const std::string run = GoodRun("datacheck_good", &assets);
    const RunResult r = Check(assets, run);
    EXPECT_EQ(r.status, 0) << r.output;
    // The number of checks is part of the expected text, so a check that is dropped or no longer
    // runs fails the test even though it reports nothing. Adding a check to datacheck means
    // raising the 26 here.
    EXPECT_NE(r.output.find("sample data check: 26 checks, 0 problems"), std::string::npos) << r.output;
}

TEST(DataCheck, EachDamageIsReportedByItsCheck)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing, so a damage can
        // work only on the run folder it is given. It cannot reach the path of assets.xml, which
        // is why the case that edits that file has a test of its own.
        void (*damage)(const std::string& run);
        // This is a part of the output, not all of it: the check's name, a colon and the start of
        // the problem. It may stop short, as "music: res/music/theme.ogg" does, where the rest of
        // the line does not matter to the case.
        const char* report;
    };
    const Case cases[] = {
        {"logo frame without its picture", [](const std::string& run) { fs::remove(run + "/res/images/bg.jpg"); },
         "flow: res/splash.xml: no picture res/images/bg"},
        {"missing picture", [](const std::string& run) { fs::remove(run + "/res/images/panel.png"); },
         "assets: res/images/panel.png (IMG_PANEL) is missing or does not decode"},
        {"missing alpha companion", [](const std::string& run) { fs::remove(run + "/res/images/_tree.png"); },
         "assets: res/images/_tree.png (alpha of res/images/tree.jpg) is missing"},
        {"short music", [](const std::string& run) { fs::resize_file(run + "/res/music/theme.ogg", 6000); },
         "music: res/music/theme.ogg"},
        {"cut movie", [](const std::string& run) { fs::resize_file(run + "/res/video/tiny.ogv", 2000); },
         "assets: res/video/tiny.ogv (MOV_TINY) is missing or does not decode as Theora with a Vorbis track"},
        {"missing system font", [](const std::string& run) { fs::remove(run + "/res/fonts/sys/arial.ttf"); },
         "fonts: res/fonts/sys/arial.ttf is missing"},
        {"manifest names a missing picture",
         [](const std::string& run) {
             // The default path has no slash at its end and the report still names
             // res/images/gone, so the slash between the two is supplied when they are joined. The
             // grid case below writes the default path with the slash.
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"INIT\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                       "<Image id=\"IMG_GONE\" path=\"gone\"/></Resources></ResourceManifest>");
         },
         "manifest: Image IMG_GONE: no file for \"res/images/gone\""},
        {"manifest grid differs",
         [](const std::string& run) {
             // The generated unit picture has 4 columns and 8 rows. Only the rows are wrong here,
             // so agreement in the columns must not be enough to pass.
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images/\" idprefix=\"\"/>"
                       "<Image id=\"IMG_UNIT\" path=\"unit\" cols=\"4\" rows=\"4\"/></Resources></ResourceManifest>");
         },
         "manifest: Image IMG_UNIT: the manifest's grid 4x4 differs from the generated 4x8"},
        {"unit panel background with one look",
         [](const std::string& run) {
             // The entry gives neither cols nor rows, which counts as a single cel, while this
             // picture needs at least 4. The background has a lower limit; the level plate in the
             // next case has an exact number.
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                       "<Image id=\"IMG_I_AVATARS_BG\" path=\"panel\"/></Resources></ResourceManifest>");
         },
         "hud_pictures: Image IMG_I_AVATARS_BG has 1 cels; the interface draws it with at least 4"},
        {"level plate drawn as a strip of digits",
         [](const std::string& run) {
             // Five columns with no rows given count as 5 cels. This picture must have exactly 1,
             // so here too many cels are the problem rather than too few.
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                       "<Image id=\"IMG_I_GENERAL_LEVEL\" path=\"panel\" cols=\"5\"/></Resources>"
                       "</ResourceManifest>");
         },
         "hud_pictures: Image IMG_I_GENERAL_LEVEL has 5 cels; the interface draws it with exactly 1"},
        {"picture named like a font page",
         [](const std::string& run) {
             // A font's pages are named by the font's id, a space and the page number, so a
             // picture called "FONT_DIGITS 0" takes the name of that font's page 0. There is no
             // SetDefaults here, so the path is written out from res.
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"S\"><Image id=\"FONT_DIGITS 0\" "
                       "path=\"res/images/panel\"/></Resources></ResourceManifest>");
         },
         "names: the picture FONT_DIGITS 0 collides with a page of font FONT_DIGITS"},
        {"level without rows",
         [](const std::string& run) {
             // The rows attribute still promises 8 while the element holds no row, so the check
             // has to count the row elements and cannot rely on the attribute.
             WriteFile(run + "/res/xml/campaign/level9_1.xml",
                       "<root><passabilities rows=\"8\" columns=\"9\"/><items/></root>");
         },
         "levels: res/xml/campaign/level9_1.xml has 0 rows of terrain for 8 rows"},
        {"level settings name a building that is no template",
         [](const std::string& run) {
             // The template farm1 is kept so that one of the two building rules below resolves and
             // ghost is the name without a template.
             WriteFile(run + "/res/xml/campaign/templates.xml",
                       "<root><templates><buildings><template name=\"farm1\"/></buildings></templates></root>");
             WriteFile(run + "/res/xml/campaign/level_settings9_1.xml",
                       "<root><level><buildings><item name=\"farm1\"/><item name=\"ghost\"/></buildings>"
                       "</level></root>");
         },
         "settings: res/xml/campaign/level_settings9_1.xml has a building rule for ghost, which is no template"},
        {"a repair priced in bricks where the level has none",
         [](const std::string& run) {
             // The 30 boards the level starts with cover the 20 of the repair, so the 5 bricks are
             // the part of the price that cannot be met. The need belongs to the variant
             // map_place, which the report names in brackets.
             WriteFile(run + "/res/xml/campaign/templates.xml",
                       "<root><templates><buildings><template name=\"house1\"><variant index=\"0\" "
                       "name=\"map_place\"><res_values><r name=\"repair_needs\" boards=\"20\" bricks=\"5\"/>"
                       "</res_values></variant></template><template name=\"quarry1\"><variant index=\"0\" "
                       "name=\"level_1\"><res_values><r name=\"reward\" bricks=\"5\"/></res_values></variant>"
                       "</template></buildings></templates></root>");
             // The quarry would yield bricks, but the level never lets it be built.
             WriteFile(run + "/res/xml/campaign/level_settings9_1.xml",
                       "<root><level><settings><a name=\"boards\" value=\"30\"/><a name=\"bricks\" value=\"0\"/>"
                       "</settings><buildings><item name=\"house1\"/><item name=\"quarry1\" can_build=\"0\"/>"
                       "</buildings></level></root>");
         },
         "prices: res/xml/campaign/level_settings9_1.xml: house1 (map_place) asks repair_needs for bricks, which the "
         "level neither starts with nor yields"},
        {"a level keeping for its tasks more than it starts with",
         [](const std::string& run) {
             // Either price alone fits the 40 boards at the start, 25 for the quarry and 20 for
             // the repair of the house, but together they make 45. The quarry's reward of 5 boards
             // does not lower that sum, since what the tasks need is compared with the starting
             // stock.
             WriteFile(run + "/res/xml/campaign/templates.xml",
                       "<root><templates><buildings><template name=\"house1\"><variant index=\"0\" "
                       "name=\"map_place\"><res_values><r name=\"repair_needs\" boards=\"20\"/>"
                       "</res_values></variant></template><template name=\"quarry1\"><variant index=\"0\" "
                       "name=\"level_1\"><res_values><r name=\"normal_needs_1\" boards=\"25\"/>"
                       "<r name=\"reward\" boards=\"5\"/></res_values></variant></template>"
                       "</buildings></templates></root>");
             WriteFile(run + "/res/xml/campaign/level_settings9_1.xml",
                       "<root><level><settings><a name=\"boards\" value=\"40\"/>"
                       "<a name=\"keep_for_tasks\" value=\"quarry1;house1\"/></settings><buildings>"
                       "<item name=\"house1\"/><item name=\"quarry1\"/></buildings></level></root>");
         },
         "prices: res/xml/campaign/level_settings9_1.xml: the level starts with 40 boards, less than the 45 its tasks "
         "need (keep_for_tasks)"},
        // The farm the task asks for needs a well's water, which the keep list forgets: two sawmills take the
        // silver the well costs, and the farm can then never stand.
        {"a level whose guard lets a purchase strand its tasks",
         [](const std::string& run) { WriteFarmLevel(run, "farm1"); },
         "task_guard: res/xml/campaign/level_settings9_1.xml: after sawmill1, sawmill1 (stock food 20 boards endless "
         "bricks 0 coins 0) the tasks (keep_for_tasks) can no longer all be paid"},
        {"a level where the player buys without naming what its tasks need",
         [](const std::string& run) {
             // The well costs 10 boards, the level starts with 30 and nothing forbids building it,
             // so the player can buy. That alone makes a keep list necessary, even though this
             // purchase harms no task.
             WriteFile(run + "/res/xml/campaign/templates.xml",
                       "<root><templates><buildings><template name=\"well\" subtype=\"well\"><variant index=\"0\" "
                       "name=\"level_1\"><res_values><r name=\"normal_needs_1\" boards=\"10\"/></res_values>"
                       "</variant></template></buildings></templates></root>");
             WriteFile(run + "/res/xml/campaign/level_settings9_1.xml",
                       "<root><level><settings><a name=\"boards\" value=\"30\"/></settings><buildings>"
                       "<item name=\"well\"/></buildings></level></root>");
         },
         "task_guard: res/xml/campaign/level_settings9_1.xml: the level lets buildings be bought but names no "
         "keep_for_tasks"},
        {"comics names a next comics that is not there",
         [](const std::string& run) {
             // The comics itself is well formed; it is the next attribute that leads to a file
             // which nobody writes.
             WriteFile(run + "/res/xml/comics/intro9.xml", "<comics time_ms=\"1000\" next=\"intro10\"/>");
         },
         "comics: res/xml/comics/intro9.xml names the next comics intro10, which is not there"},
        {"a story whose pages are not its comics chain",
         [](const std::string& run) {
             // Both pages get a file, so neither is missing. Because story9.xml has no next
             // attribute, the chain that starts there ends at once and is story9 alone, against
             // the two pages of the list.
             WriteFile(run + "/res/scripts/common.py", "STORIES = [\n    ['story9', 'story10'],\n]\n");
             WriteFile(run + "/res/xml/comics/story9.xml", "<comics time_ms=\"1000\"/>");
             WriteFile(run + "/res/xml/comics/story10.xml", "<comics time_ms=\"1000\"/>");
         },
         "stories: STORIES lists the pages story9 story10, but the comics chain from story9 is story9"},
        {"a story the campaign tells that no story lists",
         [](const std::string& run) {
             // The campaign entry tells story9 while the list holds story8. Both have their comics
             // file, which leaves the missing list entry as the fault, and the empty outro stands
             // for no story.
             WriteFile(run + "/res/scripts/common.py",
                       "CAMPAIGN = [\n    {'intro': 'story9', 'outro': ''},\n]\nSTORIES = [\n    ['story8'],\n]\n");
             WriteFile(run + "/res/xml/comics/story8.xml", "<comics time_ms=\"1000\"/>");
             WriteFile(run + "/res/xml/comics/story9.xml", "<comics time_ms=\"1000\"/>");
         },
         "stories: the campaign tells the story story9, which STORIES does not list"},
        {"comics picture missing from the manifest",
         [](const std::string& run) {
             WriteFile(run + "/res/xml/resources.xml",
                       "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                       "<Image id=\"IMG_PANEL\" path=\"panel\"/></Resources></ResourceManifest>");
             // The three layers cover the possible states: an image the manifest has, one it
             // lacks, and a layer that names no image.
             WriteFile(run + "/res/xml/comics/intro9.xml",
                       "<comics time_ms=\"1000\"><layer image=\"IMG_PANEL\"/><layer image=\"IMG_CMX_NONE\"/>"
                       "<layer/></comics>");
         },
         "comics: res/xml/comics/intro9.xml names the image IMG_CMX_NONE, which the manifest lacks"},
        {"comics backdrop slid off the frame's edge",
         [](const std::string& run) {
             // The 64 x 32 picture behind a 60 x 32 frame covers it at rest, and no longer 4 pixels aside.
             WriteDialogs(run, "type=\"comics_control\"><rect w=\"60\" h=\"32\"/");
             // The zoom is 100 at both ends, so the picture is never enlarged and its 4 spare
             // pixels of width are all it has to slide in. The height matches the frame exactly,
             // and the slide leaves it alone.
             WriteFile(run + "/res/xml/comics/intro9.xml",
                       "<comics time_ms=\"1000\"><layer image=\"IMG_PANEL\" image_shift=\"0,0\" "
                       "moved_shift=\"-4,0\" zoom_start=\"100\" zoom_end=\"100\"/></comics>");
         },
         "comics: res/xml/comics/intro9.xml slides the picture IMG_PANEL off the frame's edge"},
        {"level item names no template",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"ghost\" pos=\"1;1\"/>"); },
         "items: res/xml/campaign/level9_2.xml item ghost names no template"},
        {"level item asks for a variant index its template lacks",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"hq1\" uid=\"hq\" variant=\"2\"/>"); },
         "items: res/xml/campaign/level9_2.xml item hq1 (uid hq) asks for variant index 2, which it lacks"},
        {"level item asks for a variant name its template lacks",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"hq1\" variant_name=\"ruin\"/>"); },
         "items: res/xml/campaign/level9_2.xml item hq1 asks for variant ruin, which it lacks"},
        {"level item one column past the row's end",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"bush1\" uid=\"stray\" pos=\"9;0\"/>"); },
         "items: res/xml/campaign/level9_2.xml item bush1 (uid stray) stands at 9;0, outside the grid"},
        {"level item above the first row",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"bush1\" pos=\"0;-1\"/>"); },
         "items: res/xml/campaign/level9_2.xml item bush1 stands at 0;-1, outside the grid"},
        {"level item position that is not column;row",
         [](const std::string& run) { WriteLevelItems(run, "<item name=\"bush1\" pos=\"3,4\"/>"); },
         "items: res/xml/campaign/level9_2.xml item bush1 has the position \"3,4\", not \"column;row\""},
        {"the level script list lacks the board module", [](const std::string& run) { WriteGlobals(run, "menu", ""); },
         "level_script: SCRIPTS does not name the module level_board"},
        {"a global the board reads is missing",
         [](const std::string& run) { WriteGlobals(run, "menu;managers;level_board", "NIGHT_ALPHA"); },
         "level_script: globals.xml has no Integer NIGHT_ALPHA"},
        {"the board module lacks a function the board calls",
         [](const std::string& run) {
             // The module keeps one of the functions and loses the others, so the output holds a
             // line for more than one of them. The case picks a single one,
             // Hardcode_on_start_sublevel, to look for.
             WriteFile(run + "/res/scripts/level_board.py", "def create_mgr(name, data):\n    pass\n");
         },
         "level_script: level_board.py does not define Hardcode_on_start_sublevel"},
        {"the level script list lacks the managers module",
         [](const std::string& run) { WriteGlobals(run, "menu;level_board", ""); },
         "level_managers: SCRIPTS does not name the module managers"},
        {"the managers module comes after the board module that imports it",
         [](const std::string& run) { WriteGlobals(run, "menu;level_board;managers", ""); },
         "level_managers: SCRIPTS names level_board before managers, which it imports"},
        {"a manager lacks a method native code calls",
         [](const std::string& run) { WriteManagers(run, "TasksManager.cancel_tasks"); },
         "level_managers: managers.py: TasksManager does not define cancel_tasks"},
        {"the managers' shared base lacks a hook",
         [](const std::string& run) { WriteManagers(run, "base.Reset_cache"); },
         "level_managers: managers.py: QuestsManager does not define Reset_cache"},
        {"the level script list lacks the serializer",
         [](const std::string& run) { WriteGlobals(run, "menu;managers;level_board", ""); },
         "level_saving: SCRIPTS does not name the module serializer"},
        {"the serializer comes after the board module that imports it",
         [](const std::string& run) { WriteGlobals(run, "menu;managers;level_board;serializer", ""); },
         "level_saving: SCRIPTS names level_board before serializer, which it imports"},
        {"the serializer lacks a function the board calls",
         [](const std::string& run) {
             // The name save is defined but load_lboard is not, so finding a function with a
             // similar purpose must not satisfy the check.
             WriteFile(run + "/res/scripts/serializer.py", "def save(obj, id):\n    pass\n");
         },
         "level_saving: serializer.py does not define load_lboard"},
        {"the run folder plays itself",
         [](const std::string& run) {
             const std::string path = run + "/res/xml/globals.xml";
             std::string text = ReadFile(path);
             // The 25 is the length of the text searched for: 15 characters of SAMPLE_AUTOPLAY,
             // its closing quote, a space, "value=" and two quotes. Had WriteGlobals written the
             // entry differently, find would give npos and replace would throw std::out_of_range,
             // so the test fails instead of checking an unchanged file.
             text.replace(text.find("SAMPLE_AUTOPLAY\" value=\"\""), 25, "SAMPLE_AUTOPLAY\" value=\"all\"");
             WriteFile(path, text);
         },
         "autoplay: SAMPLE_AUTOPLAY is set in the run folder"},
        {"a script table names a text the language files lack",
         [](const std::string& run) {
             // The English file gets the text and the Russian one does not, so a check that looked
             // at one language only, or was content with a text found in either, would miss this.
             WriteFile(run + "/res/scripts/common.py", "UI_STRINGS = ['UI_GONE']\n");
             WriteFile(run + "/res/xml/strings_en.xml", "<Properties><String id=\"UI_GONE\">x</String></Properties>");
         },
         "script_texts: UI_STRINGS names the text UI_GONE, which strings_ru.xml lacks"},
        {"a Russian text quoting with straight quotes",
         [](const std::string& run) {
             // The quotes are written as entities because the text is XML; once parsed they are
             // straight quotes around the word, which is what the Russian texts may not use.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"UI_Q\">Нажмите &quot;Да&quot;.</String></Properties>");
         },
         "texts: strings_ru.xml: UI_Q quotes with \"\", not with «»"},
        {"the shop named two ways",
         [](const std::string& run) {
             // The title calls the shop by the word for buildings. The button's tip contains that
             // word in lower case beside another word for a shop, while the text about the well
             // has the other word alone, so it is the one reported.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"UI_SHOP_TITLE\">Постройки</String>"
                       "<String id=\"TIP_SHOP_BUTTON\">Лавка: постройки и починка.</String>"
                       "<String id=\"TUT_BUILD_WELL\">Купите в лавке колодец.</String></Properties>");
         },
         "texts: strings_ru.xml: TUT_BUILD_WELL does not call the shop what UI_SHOP_TITLE does (\"Постройки\")"},
        {"the gems named stones in a tip",
         [](const std::string& run) {
             // The title has the word for gems in the plural with a colon after it, and the first
             // tip has the same word in the singular. The second tip says "stone" instead, so the
             // comparison has to accept other forms of the word but not another word.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"UI_GEMS\">Самоцветы:</String>"
                       "<String id=\"TIP_RED_GEM\">Под кустом красный самоцвет!</String>"
                       "<String id=\"TIP_BAR_POWER\">Сила: +1 за каждый синий камень.</String></Properties>");
         },
         "texts: strings_ru.xml: TIP_BAR_POWER does not call it what UI_GEMS does (\"Самоцветы\")"},
        {"the granite named stone in the shop",
         [](const std::string& run) {
             // The tip for the resource has its name before the colon and an explanation after it
             // that contains the word for stone. The report gives only the part before the colon
             // as the name, so the explanation does not make "stone" an accepted name.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"TIP_RES_STONES\">Гранит: камень, добытый карьером.</String>"
                       "<String id=\"UI_SHOP_NO_GRANITE\">Здесь нет камня для карьера.</String>"
                       "<String id=\"UI_SHOP_ROW_NO_GRANITE\">Здесь нет гранита.</String></Properties>");
         },
         "texts: strings_ru.xml: UI_SHOP_NO_GRANITE does not call it what TIP_RES_STONES does (\"Гранит\")"},
        {"the two saved-game notes in two forms",
         [](const std::string& run) {
             // The expected report quotes both notes without the colour codes around them, so
             // those are taken off before the comparison. What remains differs in its wording, not
             // just in the place it names.
             WriteFile(run + "/res/xml/strings_en.xml",
                       "<Properties><String id=\"UI_LEVEL_SAVED\">^1A4A9A^Saved: Continue takes it up^oldclr^</String>"
                       "<String id=\"UI_LEVEL_SAVED_BELOW\">^1A4A9A^Saved in the cave^oldclr^</String></Properties>");
         },
         "texts: strings_en.xml: UI_LEVEL_SAVED (\"Saved: Continue takes it up\") and UI_LEVEL_SAVED_BELOW (\"Saved in "
         "the cave\") are not one note that differs only in the place"},
        {"a fog refusal that does not say what lifts the fog",
         [](const std::string& run) {
             // Three files make up this case: the template has a fog_r attribute, the level's
             // settings list the building, and the English texts give it the name Bridge. The
             // refusal then has to contain that name, and this one speaks only of clearing land.
             WriteTemplates(run, "<template name=\"bridge1\"><variant index=\"0\" name=\"level_1\"><attributes>"
                                 "<a fog_r=\"16\" t=\"int\"/></attributes></variant></template>");
             WriteFile(run + "/res/xml/campaign/level_settings9_2.xml",
                       "<root><level><buildings><item name=\"bridge1\"/></buildings></level></root>");
             WriteFile(run + "/res/xml/strings_en.xml",
                       "<Properties><String id=\"ITEM_BRIDGE1\">Bridge</String>"
                       "<String id=\"TIP_IN_FOG\">It lies in the fog: clear the land around it first.</String>"
                       "</Properties>");
         },
         "texts: strings_en.xml: TIP_IN_FOG does not say that a bridge1 (ITEM_BRIDGE1, \"Bridge\") lifts the fog"},
        {"the fog refusal of a level without a bridge names the bridge",
         [](const std::string& run) {
             // Here the template also has the subtype bridge, and the ordinary refusal correctly
             // names the bridge. The same sentence is wrong in the text for levels without one.
             // The texts write "bridge" and the item is named "Bridge", so case does not count in
             // the comparison.
             WriteTemplates(run, "<template name=\"bridge1\" subtype=\"bridge\"><variant index=\"0\" name=\"level_1\">"
                                 "<attributes><a fog_r=\"16\" t=\"int\"/></attributes></variant></template>");
             WriteFile(run + "/res/xml/campaign/level_settings9_2.xml",
                       "<root><level><buildings><item name=\"bridge1\"/></buildings></level></root>");
             WriteFile(run + "/res/xml/strings_en.xml",
                       "<Properties><String id=\"ITEM_BRIDGE1\">Bridge</String>"
                       "<String id=\"TIP_IN_FOG\">Fog: a repaired bridge clears it.</String>"
                       "<String id=\"TIP_IN_FOG_NO_BRIDGE\">Fog: a repaired bridge clears it.</String>"
                       "</Properties>");
         },
         "texts: strings_en.xml: TIP_IN_FOG_NO_BRIDGE names a bridge1 (ITEM_BRIDGE1, \"Bridge\"), which a level "
         "without a bridge does not have"},
        {"a line broken inside a sentence",
         [](const std::string& run) {
             // The doubled backslash puts the two characters \n into the file, which is how the
             // texts mark a line break. In TIP_OK the breaks follow a full stop and a closing
             // quotation mark; in TIP_CUT one falls between "still" and "until", and the report
             // quotes the two words before it.
             WriteFile(run + "/res/xml/strings_en.xml",
                       "<Properties><String id=\"TIP_OK\">One sentence.\\nAnother: «quoted»\\nend.</String>"
                       "<String id=\"TIP_CUT\">The clock stands still\\nuntil the bar is empty.</String>"
                       "</Properties>");
         },
         "texts: strings_en.xml: TIP_CUT breaks its line inside a sentence, after \"stands still\""},
        {"the rival named two ways",
         [](const std::string& run) {
             // Both texts begin with the same word, so sharing a part of the rival's name is not
             // enough: the tip has to carry the name as the first text gives it.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"UI_RIVAL_NAME\">Компания Серополья</String>"
                       "<String id=\"TIP_RIVAL\">Компания Грейфилд соперничает с нами.</String></Properties>");
         },
         "texts: strings_ru.xml: TIP_RIVAL does not name the rival as UI_RIVAL_NAME does"},
        {"a price word other than its counter's name",
         [](const std::string& run) {
             // The ids do not match by their wording: the price word STONES belongs to the counter
             // TIP_RES_BRICKS. FOOD differs from its counter's name only in the spaces around it
             // and in case, whereas the singular form under STONES is reported against the plural
             // name.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"STONES\"> кирпич </String>"
                       "<String id=\"TIP_RES_BRICKS\">Кирпичи</String><String id=\"FOOD\"> еда </String>"
                       "<String id=\"TIP_RES_FOOD\">Еда</String></Properties>");
         },
         "texts: strings_ru.xml: the price word STONES (\" кирпич \") is not the name TIP_RES_BRICKS gives"},
        // A case form before a colon names its counter ("досок: 20" of "Доски"); another word does not.
        {"a price word of another thing in the amount's case",
         [](const std::string& run) {
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"WOOD\"> досок: </String>"
                       "<String id=\"TIP_RES_BOARDS\">Доски</String><String id=\"STONES\"> камней: </String>"
                       "<String id=\"TIP_RES_BRICKS\">Кирпичи</String></Properties>");
         },
         "texts: strings_ru.xml: the price word STONES (\" камней: \") is not the name TIP_RES_BRICKS gives"},
        // An amount's pattern names its counter in each of its count forms ("%d досок| %d доска| %d доски").
        {"an amount's pattern of another thing",
         [](const std::string& run) {
             // The wrong word stands only in the middle one of the three forms, so a check that
             // looked at the first form or the last would let it through.
             WriteFile(run + "/res/xml/strings_ru.xml",
                       "<Properties><String id=\"WOOD\"> %d досок| %d доска| %d доски</String>"
                       "<String id=\"TIP_RES_BOARDS\">Доски</String>"
                       "<String id=\"STONES\"> %d кирпичей| %d камень| %d кирпича</String>"
                       "<String id=\"TIP_RES_BRICKS\">Кирпичи</String></Properties>");
         },
         "texts: strings_ru.xml: the price word STONES (\" %d кирпичей| %d камень| %d кирпича\") is not the name "
         "TIP_RES_BRICKS gives"},
        {"a coin over an item at rest",
         [](const std::string& run) {
             // The template hall1 shows the coin in its only variant, so it is there from the
             // start. In box1 the coin belongs to the variant "open", which comes after "shut",
             // and shows what a permitted use looks like.
             WriteTemplates(run, "<template name=\"hall1\"><variant index=\"0\" name=\"level_1\"><images>"
                                 "<i name=\"flag\" image=\"IMG_FLY_COIN\"/></images></variant></template>"
                                 "<template name=\"box1\"><variant index=\"0\" name=\"shut\"/>"
                                 "<variant index=\"1\" name=\"open\"><images><i name=\"coin\" "
                                 "image=\"IMG_FLY_COIN\"/></images></variant></template>");
         },
         "texts: campaign/templates.xml: hall1 shows the coin before any gold is taken (image flag)"},
        {"a dialog the scripts open has no class",
         [](const std::string& run) {
             // The dialog D exists in dialogs.xml and is named by the scripts; the table of
             // classes knows only E. The missing link is thus the class and not the dialog.
             WriteFile(run + "/res/scripts/common.py", "LEVEL_DIALOGS = ['D']\n");
             WriteFile(run + "/res/scripts/ui_dialogs.py", "DIALOG_CLASSES = {\n    'E': GenericDlg,\n}\n");
             WriteFile(run + "/res/xml/dialogs.xml", "<root><dialogs><dialog id=\"D\"/></dialogs></root>");
         },
         "dialog_classes: LEVEL_DIALOGS names the dialog D, which has no class"},
        {"a sublevel above ground without its sun rays",
         [](const std::string& run) {
             // The setting gives the name without a number, and the file looked for is the name
             // with a number added: glow leads to glow1.xml.
             WriteFile(run + "/res/xml/campaign/level_settings9_2_1.xml",
                       "<root><level><settings><a name=\"sun_rays_name\" value=\"glow\"/></settings></level></root>");
         },
         "campaign: level_settings9_2_1.xml: no animation res/animations/glow1.xml for its sun rays"},
        {"a manager class is missing",
         [](const std::string& run) {
             WriteFile(run + "/res/scripts/managers.py", "def create_manager():\n    pass\n");
         },
         "level_managers: managers.py does not define the class EventsManager"},
        {"templates the level start needs are missing",
         [](const std::string& run) {
             // The templates hq1 and bush1 stay, so the file is neither empty nor unreadable; the
             // report is about a template the start of a level needs even when no item names it.
             WriteFile(run + "/res/xml/campaign/templates.xml",
                       "<root><templates><buildings><template name=\"hq1\"/><template name=\"bush1\"/>"
                       "</buildings></templates></root>");
         },
         "items: res/xml/campaign/templates.xml lacks the template forester_field1"},
        {"dialog names a missing style", [](const std::string& run) { WriteDialogs(run, "style=\"BtnGone\""); },
         "dialogs: dialog D, control c names the style BtnGone, which is not there"},
        {"dialog names a sound that is a picture",
         [](const std::string& run) { WriteDialogs(run, "snd_click=\"IMG_PANEL\""); },
         "dialogs: dialog D, control c names Sound IMG_PANEL, which the manifest lacks"},
        {"nested control names a missing picture",
         [](const std::string& run) {
             // The faulty picture belongs to n, which sits inside c, so the check must go down
             // into nested controls and name the inner one. The text ends without its last bracket
             // because WriteDialogs supplies it.
             WriteDialogs(
                 run, "type=\"vpanel\"><controls><control id=\"n\"><images normal=\"IMG_GONE\"/></control></controls");
         },
         "dialogs: dialog D, control n names Image IMG_GONE, which the manifest lacks"},
        {"a text id missing from a language file",
         [](const std::string& run) {
             // The Russian file is cut down to a text the dialogs do not name, so the id used by
             // the control cannot be found there.
             WriteDialogs(run, "textid=\"UI_GONE\"");
             WriteFile(run + "/res/xml/strings_ru.xml", "<Properties><String id=\"UI_OK\">OK</String></Properties>");
         },
         "dialogs: res/xml/strings_ru.xml lacks the text UI_GONE that the dialogs name"},
        {"an item picture without a size of its own",
         [](const std::string& run) { WriteDialogs(run, "type=\"template_image\"><rect x=\"0\" w=\"image\"/"); },
         "template_images: dialog D, control c (template_image) has no size of its own for w (\"image\")"},
        {"an item picture with a word for its alignment",
         [](const std::string& run) {
             // The rect has a width and height of its own, so the report about a missing size does
             // not apply and the alignment given as a word is what remains to be found.
             WriteDialogs(run, "type=\"template_image\" halign=\"left\" clip=\"yes\"><rect w=\"9\" h=\"9\"/");
         },
         "template_images: dialog D, control c has the halign \"left\""},
        {"controls nested 100,000 deep",
         [](const std::string& run) {
             // The nesting is built as about 4.7 million characters, 26 to open a level and 21 to
             // close it. A tool that followed such a depth by recursion could run out of stack, so
             // this also tests that it stops at its limit of 16 levels and reports, with the
             // normal status for problems.
             std::string nested;
             for (int i = 0; i < 100000; i++) nested += "<control id=\"n\"><controls>";
             for (int i = 0; i < 100000; i++) nested += "</controls></control>";
             WriteDialogs(run, "type=\"vpanel\"><controls>" + nested + "</controls");
         },
         "dialogs: dialog D nests controls deeper than 16 levels"},
        {"a style code asks for is missing", [](const std::string& run) { WriteDialogs(run, ""); },
         "dialogs: the style PopupListStyle (list) that code asks for is not there"},
        {"the tutorial's arrow pointed at an item that has none",
         [](const std::string& run) {
             // The last field of a step is what the arrow points at. The first step gives it
             // through the variable TUTORIAL_SHOP, the second as the uid of an item on the map, so
             // the check has to follow both the name and the text.
             WriteFile(run + "/res/scripts/lvl_rules.py",
                       "TUTORIAL_SHOP = 'idBuildings'\nTUTORIAL_STEPS = [['TUT_WELL', TUTORIAL_SHOP, 'well_built', "
                       "TUTORIAL_SHOP],\n                  ['TUT_GOLD', 'chest', 'gold', 'chest']]\n");
             // The chest's template has a single picture, "default", and none called "arrow". The
             // way from the step to this fault runs through the uid chest of the level's item to
             // its template chest1, and the report names both.
             WriteTemplates(run, "<template name=\"chest1\"><variant index=\"0\" name=\"level_1\"><images>"
                                 "<i uid=\"01\" name=\"default\" image=\"IMG_PANEL\"/></images></variant></template>");
             WriteLevelItems(run, "<item name=\"chest1\" uid=\"chest\" pos=\"1;1\"/>");
         },
         "campaign: level9_2.xml: the tutorial's step TUT_GOLD points its arrow at chest, whose template chest1 has "
         "no \"arrow\" picture"},
        {"an interface effect names a particle effect that is not there",
         [](const std::string& run) {
             WriteFile(run + "/res/xml/effects.xml",
                       "<effects><e name=\"comet\"><String id=\"EffectName\" value=\"gone\"/></e></effects>");
         },
         "hud_effects: res/xml/effects.xml: entry \"comet\": no particle effect res/fx/gone.pyro"},
        {"an interface effect value of a type the loader does not read",
         [](const std::string& run) {
             // The name of the element is the type of the value, so an unknown element name is an
             // unknown type, whatever its id and value are.
             WriteFile(run + "/res/xml/effects.xml",
                       "<effects><e name=\"comet\"><Colour id=\"Tint\" value=\"1\"/></e></effects>");
         },
         "hud_effects: res/xml/effects.xml: entry \"comet\": the value type Colour is not one the loader reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string assets;
        // The run folder is built anew for each case and then damaged, so a damage has to spoil
        // just its own files and the cases may stand in any order. The price is a run of the
        // generator and of datacheck for every case.
        const std::string run = GoodRun("datacheck_damaged", &assets);
        c.damage(run);
        const RunResult r = Check(assets, run);
        EXPECT_EQ(r.status, 1);
        // The report is searched for, and further problems are allowed, because many damages
        // replace a whole file and so upset other checks as well.
        EXPECT_NE(r.output.find(c.report), std::string::npos) << r.output;
    }
}

// The task guard check asks the game's own guard, the scripts' tasks_kept_back: the farm's level that keeps
// the well's price passes with it, and the same level strands once the guard refuses nothing; scripts
// without the guard are reported, not taken as a guard that lets everything through.
TEST(DataCheck, TheTaskGuardCheckRunsTheGamesOwnGuard)
{
    const std::string common = SampleCommonScript();
    const std::string guard = "def tasks_kept_back(";
    // If the sample's guard had another name, the second case below would define a function that
    // nobody calls and prove nothing. The test therefore stops here instead of going on.
    ASSERT_NE(common.find(guard), std::string::npos);
    // The second script appends another definition of the same function to the game's module. In
    // Python the later definition takes the place of the earlier one, so the rest of the module
    // stays as it is and only the guard changes, to one that keeps nothing back.
    const struct {
        const char* what;
        std::string script;
        const char* report;  // "" for none
    } cases[] = {
        {"the game's guard", common, ""},
        {"a guard that refuses nothing",
         common + "\n\ndef tasks_kept_back(view, names, bought, stock, price, sawmill):\n    return {}\n",
         "task_guard: res/xml/campaign/level_settings9_1.xml: after sawmill1, sawmill1 (stock food 20 boards endless "
         "bricks 0 coins 0) the tasks (keep_for_tasks) can no longer all be paid"},
        {"scripts without the guard", "KEEP_SETTING = 'keep_for_tasks'\n",
         "task_guard: the game's guard (tasks_kept_back of res/scripts/common.py) cannot be asked: tasks_kept_back "
         "raised an error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string assets;
        const std::string run = GoodRun("datacheck_guard", &assets);
        WriteFarmLevel(run, "farm1;well");
        // This must come after WriteFarmLevel, which writes the sample's common.py to the same
        // path.
        WriteFile(run + "/res/scripts/common.py", c.script);
        // The call is qualified because a test body is a member of a class derived from
        // testing::Test, which has a private member named Run that would be found first. Naming a
        // single check keeps problems of the other checks out of the status and the count.
        const RunResult r = tooltest::Run(Tool("DATACHECK") + " --only task_guard --assets " + assets + " " + run);
        // An empty report has the terminating zero as its first character, so reading that
        // character tells whether a problem is expected.
        EXPECT_EQ(r.status, *c.report ? 1 : 0) << r.output;
        if (*c.report)
            EXPECT_NE(r.output.find(c.report), std::string::npos) << r.output;
        else
            EXPECT_NE(r.output.find("1 checks, 0 problems"), std::string::npos) << r.output;
    }
}

// A picture the generator draws words of one language on is shown in every language.
TEST(DataCheck, APictureWithWordsIsReported)
{
    std::string assets;
    const std::string run = GoodRun("datacheck_words", &assets);
    std::string text = ReadFile(assets);
    // The 13 is the length of the text searched for, "recipe=" and the quoted word. The subtitle
    // is added to the description after the pictures have been generated, and they are not made
    // again, so the check finds the words in assets.xml and not in the picture.
    text.replace(text.find("recipe=\"logo\""), 13, "recipe=\"logo\" subtitle=\"presents\"");
    WriteFile(assets, text);
    const RunResult r = tooltest::Run(Tool("DATACHECK") + " --only texts --assets " + assets + " " + run);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("texts: assets.xml: res/images/logo.png carries the words \"presents\""), std::string::npos)
        << r.output;
}

TEST(DataCheck, TemplatePicturesAreCheckedAsTheBoardDrawsThem)
{
    // Pictures of 1 ms (a still), 10 ms (one cel shown for one update) and 400 ms (four cels of 100 ms).
    const std::string manifest =
        "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
        "<Image id=\"IMG_STILL\" path=\"still\"/><Image id=\"IMG_TEN\" path=\"ten\" anim=\"once\" framedelay=\"10\"/>"
        "<Image id=\"IMG_LONG\" path=\"long\" cols=\"4\" anim=\"once\" framedelay=\"100\"/></Resources>"
        "</ResourceManifest>";
    // The expected lines are put together from these parts. A case ends its own text with the bare
    // number, so "lasts 1" and the next constant give "lasts 1 ms: a run no longer than one
    // update" and so on.
    const std::string file = "res/xml/campaign/templates.xml: ";
    const std::string tooShort = " ms: a run no longer than one update (10 ms) starts and ends before it is drawn";
    const std::string notDrawn = ", which the level board does not draw";
    const struct {
        const char* what;
        // A later variant builds on the earlier ones by uid: an entry with a known uid changes
        // just the attributes it gives, and disabled='1' takes the picture away. That is how
        // level_2 with only a frame still shows IMG_LONG, and how variant w comes to be left with
        // the picture in the earth layer.
        const char* variants;               // the variants of template "t"
        std::vector<std::string> problems;  // all that the check reports
    } cases[] = {
        {"a random still picture",
         "<variant index='0' name='v'><images><i uid='1' image='IMG_LONG'/>"
         "<i uid='2' name='rustle' image='IMG_STILL' is_random='1' animated='1'/></images></variant>",
         {file + "t variant 0 (v): the random image \"rustle\" shows IMG_STILL, whose animation lasts 1" + tooShort}},
        {"a first-frame random picture as long as one update",
         "<variant index='0' name='v'><images><i uid='1' name='r' image='IMG_TEN' is_rnd_first='1'/></images>"
         "</variant>",
         {file + "t variant 0 (v): the random image \"r\" shows IMG_TEN, whose animation lasts 10" + tooShort}},
        {"a random picture of four cels",
         "<variant index='0' name='v'><images><i uid='1' image='IMG_LONG' "
         "is_random='1'/></images></variant>",
         {}},
        {"the only picture in the earth layer, drawn in a later variant",
         "<variant index='0' name='v'><images><i uid='1' name='default' image='IMG_LONG' layer='earth'/></images>"
         "</variant><variant index='1' name='w'><images><i uid='1' layer='under_bottom'/></images></variant>",
         {file + "t variant 0 (v): its only picture IMG_LONG (\"default\") sits in layer \"earth\"" + notDrawn}},
        {"a click area beside pictures in the road layer and an unknown one",
         "<variant index='0' name='v'><images><i uid='1' name='click_only' image='IMG_LONG'/>"
         "<i uid='2' name='a' image='IMG_LONG' layer='road'/><i uid='3' name='b' image='IMG_STILL' layer='ground'/>"
         "</images></variant>",
         {file +
          "t variant 0 (v): each of its pictures IMG_LONG (\"a\") sits in layer \"road\", IMG_STILL (\"b\") "
          "sits in the unknown layer \"ground\"" +
          notDrawn}},
        {"a picture in the earth layer beside a drawn one, and beside a drawn effect",
         "<variant index='0' name='v'><images><i uid='1' image='IMG_LONG' layer='earth'/>"
         "<i uid='2' image='IMG_LONG' layer='bottom'/></images></variant><variant index='1' name='w'><images>"
         "<i uid='2' disabled='1'/></images><effects><e uid='1' eff_name='smoke' layer='effects'/></effects>"
         "</variant>",
         {}},
        {"an earth picture whose drawn companion a later variant disables",
         "<variant index='0' name='v'><images><i uid='1' name='a' image='IMG_LONG' layer='earth'/>"
         "<i uid='2' image='IMG_LONG'/></images></variant><variant index='1' name='w'><images>"
         "<i uid='2' disabled='1'/></images></variant>",
         {file + "t variant 1 (w): its only picture IMG_LONG (\"a\") sits in layer \"earth\"" + notDrawn}},
        {"an upgraded level that shows the first level's picture in another cel",
         "<variant index='0' name='level_1'><images><i uid='1' name='default' image='IMG_LONG'/></images></variant>"
         "<variant index='1' name='level_2'><images><i uid='1' frame='1'/></images></variant>",
         {file + "t variant 1 (level_2): it shows IMG_LONG, the picture of its level_1: the upgraded item looks "
                 "the same on the map"}},
        {"an upgraded level with a picture of its own, and a repaired place with the same picture",
         "<variant index='0' name='level_1'><images><i uid='1' name='default' image='IMG_LONG'/></images></variant>"
         "<variant index='1' name='level_2'><images><i uid='1' image='IMG_STILL'/></images></variant>"
         "<variant index='2' name='map_place'><images><i uid='1' image='IMG_LONG'/></images></variant>",
         {}},
    };
    // This closes the template t and opens a second one, d, with the subtype door. Pasted after a
    // harmless variant of t, it puts a door case's variants into d, and the closing tag that
    // follows ends d.
    const std::string door = "</template><template name='d' subtype='door'>";
    // The last case has a click rectangle of four zeroes and expects no problem, so having the
    // attribute is not the fault; it is an area that takes clicks beside the picture.
    const struct {
        const char* what;
        const char* variants;
        std::vector<std::string> problems;
    } doors[] = {
        {"a door clicked on its picture only",
         "<variant index='0' name='v'><images><i uid='1' image='IMG_LONG' clickable='1'/></images></variant>",
         {}},
        {"a door whose click rectangle reaches the ground beside it",
         "<variant index='0' name='v'><attributes><a click_rect='-72;-60;144;72' t='rect'/></attributes>"
         "<images><i uid='1' image='IMG_LONG' clickable='1'/></images></variant>",
         {file + "d variant 0 (v): a door with the click rectangle \"-72;-60;144;72\", which takes clicks on the "
                 "ground beside its picture"}},
        {"an empty click rectangle",
         "<variant index='0' name='v'><attributes><a click_rect='0;0;0;0' t='rect'/></attributes>"
         "<images><i uid='1' image='IMG_LONG'/></images></variant>",
         {}},
    };
    for (const auto& c : doors) {
        SCOPED_TRACE(c.what);
        // These cases need no generated media: with one check chosen and no --assets, the manifest
        // and the templates are all the folder has to hold.
        const std::string run = FreshDir("datacheck_doors");
        WriteFile(run + "/res/xml/resources.xml", manifest);
        WriteFile(run + "/res/xml/campaign/templates.xml",
                  std::string("<root><templates><different><template name='t'><variant index='0' name='v'><images>"
                              "<i uid='1' image='IMG_LONG'/></images></variant>") +
                      door + c.variants + "</template></different></templates></root>");
        const RunResult r = tooltest::Run(Tool("DATACHECK") + " --only template_pictures " + run);
        EXPECT_EQ(r.status, c.problems.empty() ? 0 : 1) << r.output;
        // The line break at the end of the expected text makes the problem match up to the end of
        // its line, so a message with something added to it does not pass.
        for (const std::string& problem : c.problems)
            EXPECT_NE(r.output.find("template_pictures: " + problem + "\n"), std::string::npos) << r.output;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string run = FreshDir("datacheck_pictures");
        WriteFile(run + "/res/xml/resources.xml", manifest);
        WriteFile(run + "/res/xml/campaign/templates.xml",
                  std::string("<root><templates><different><template name='t'>") + c.variants +
                      "</template></different></templates></root>");
        const RunResult r = tooltest::Run(Tool("DATACHECK") + " --only template_pictures " + run);
        EXPECT_EQ(r.status, c.problems.empty() ? 0 : 1) << r.output;
        for (const std::string& problem : c.problems)
            EXPECT_NE(r.output.find("template_pictures: " + problem + "\n"), std::string::npos) << r.output;
        // The count has to be exact, so a problem that no case expects fails the test as well. For
        // a case without problems this is "1 checks, 0 problems".
        EXPECT_NE(r.output.find("1 checks, " + std::to_string(c.problems.size()) + " problems"), std::string::npos)
            << r.output;
    }
}

// The board tints a zone at half strength: a faint picture under it hardly shows over the grass.
TEST(DataCheck, AZonePictureMustReadUnderItsTint)
{
    const struct {
        const char* what;
        // The first colour is the one that counts as the fill: 0x30 is 48, the number in the
        // report, while the second colour has 0xA0, or 160. The limit is 192, so 0xD0, or 208,
        // passes, and a colour with no alpha digits counts as opaque.
        const char* colors;
        bool reported;
    } cases[] = {
        {"a zone filled at alpha 0x30", "#60A0FF30 #60A0FFA0", true},
        {"a zone filled at alpha 0xD0", "#FFFFFFD0 #FFFFFFFF", false},
        {"an opaque fill", "#FFFFFF #FFFFFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string run = FreshDir("datacheck_zones");
        WriteFile(run + "/res/xml/resources.xml",
                  "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                  "<Image id=\"IMG_W\" path=\"w\"/><Image id=\"IMG_Z\" path=\"z\"/></Resources></ResourceManifest>");
        // The zone picture is the one named holo, which is hidden at first. The default picture
        // beside it gives the building something that is drawn, so no other rule about its
        // pictures comes into play.
        WriteFile(run + "/res/xml/campaign/templates.xml",
                  "<root><templates><building><template name='well'><variant index='0' name='level_1'><images>"
                  "<i uid='1' name='default' image='IMG_W'/><i uid='2' name='holo' image='IMG_Z' visible='0'/>"
                  "</images></variant></template></building></templates></root>");
        const std::string assets = run + "/assets.xml";
        // The alpha is taken from the colours in this description, so the picture itself need not
        // exist. This time assets.xml lies in the run folder, because no fixture was copied.
        WriteFile(assets, std::string("<assets><image id=\"IMG_Z\" path=\"res/images/z.png\" size=\"154x98\" "
                                      "recipe=\"diamond\" cells=\"7\" colors=\"") +
                              c.colors + "\"/></assets>");
        const RunResult r =
            tooltest::Run(Tool("DATACHECK") + " --only template_pictures --assets " + assets + " " + run);
        EXPECT_EQ(r.status, c.reported ? 1 : 0) << r.output;
        // Both sides are compared as true or false, so the message must be there when it is
        // expected and absent when it is not.
        EXPECT_EQ(r.output.find("its zone picture IMG_Z is filled at alpha 48, below 192") != std::string::npos,
                  c.reported)
            << r.output;
    }
}

// A thing standing on the map with no footprint is cleared away by a building laid over it, and one whose
// footprint leaves free ground gets a field drawn over it; ground cover may lie anywhere.
TEST(DataCheck, AThingOnTheMapHoldsItsCell)
{
    const struct {
        const char* what;
        const char* type;
        const char* subtype;
        // The fifth number tells the ground the thing leaves: for the same tree 20 is reported and
        // 10 is not. The type and subtype count too, since the footprint of four zeroes is
        // reported for the lantern but not for the bush or the worker.
        const char* footprint;
        bool reported;
    } cases[] = {
        {"a post without a footprint", "different", "lantern", "0;0;0;0", true},
        {"a tree on free earth", "tree", "tree", "0;0;1;1;20", true},
        {"a tree on stony ground", "tree", "tree", "0;0;1;1;10", false},
        {"a chest on a busy cell", "different", "inventory", "0;0;1;1;70", false},
        {"a bush without a footprint", "different", "bush", "0;0;0;0", false},
        {"a worker", "unit", "worker", "0;0;0;0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string run = FreshDir("datacheck_cells");
        WriteFile(run + "/res/xml/resources.xml",
                  "<ResourceManifest><Resources id=\"S\"><SetDefaults path=\"res/images\" idprefix=\"\"/>"
                  "<Image id=\"IMG_T\" path=\"t\"/></Resources></ResourceManifest>");
        WriteFile(run + "/res/xml/campaign/templates.xml",
                  std::string("<root><templates><different><template type='") + c.type + "' subtype='" + c.subtype +
                      "' name='t'><variant index='0' name='level_1'><attributes><a pass_map='" + c.footprint +
                      "'/></attributes><images><i uid='1' name='default' image='IMG_T'/></images></variant>"
                      "</template></different></templates></root>");
        const RunResult r = tooltest::Run(Tool("DATACHECK") + " --only template_pictures " + run);
        EXPECT_EQ(r.status, c.reported ? 1 : 0) << r.output;
        // The message quotes the footprint as the template gives it, so the search text is built
        // from the case. As in the zone test, a case that expects nothing also requires that the
        // message is absent.
        EXPECT_EQ(r.output.find(std::string("t variant 0 (level_1): its footprint \"") + c.footprint +
                                "\" leaves its cell free ground: a building or a field is laid over it") !=
                      std::string::npos,
                  c.reported)
            << r.output;
    }
}
