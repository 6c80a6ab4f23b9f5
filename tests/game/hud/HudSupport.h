#pragma once
// The interface over a real level board and its script machine: the board tests' world (level script,
// globals, templates, the player's level info and stock, the events manager), an application that hands
// out this interface and board, and a level script whose "UI_class" object records what the interface
// calls on it. Run executes script text in the board's machine (UI is the interface's script object).

#include "../level/BoardSupport.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "game/hud/MainWidget.h"
#include "game/hud/UnitPanels.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hudtest {

inline const char* const kHudScript = R"(LOG = []
TIP = None
SHOP_RED = 0
def log(text):
    LOG.append(text)
class Ui(UI_class):
    def on_msg(self, name, a='', b='', params=None):
        log('on_msg:' + name + ':' + a)
    def on_update(self, dt):
        log('on_update:' + str(dt))
    def Get_tip_position(self, point, size):
        log('tip:' + str(point['x']) + ',' + str(point['y']))
        return TIP
    def Prepare_to_serialize(self):
        log('prepare')
class Shop(BuildingsMgr_class):
    def is_shop_red(self):
        log('is_shop_red')
        return SHOP_RED
CRITICAL = 0
class Workers(UnitsMgr_class):
    def Get_total_units_text(self, location):
        log('units_text:' + str(location))
        return '2/5'
    def Is_units_count_critical(self, location):
        return CRITICAL
MANAGERS = {'units_mgr': Workers, 'buildings_mgr': Shop, 'tasks_mgr': TasksMgr_class,
            'events_mgr': EventsMgr_class, 'quests_mgr': QuestsMgr_class}
def create_mgr(name, handle):
    return MANAGERS[name](handle)
def create_ui(handle):
    return Ui(handle)
def Set_level_board(board):
    pass
def reset():
    pass
)";

inline void ReturnOnFatal(tinypy::tp_machine*, const char*) {}

// A panel's text in plain characters, for comparing with a literal.
inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Runs a panel's update the given number of times.
template <class Panel>
void Ticks(Panel& panel, int count)
{
    for (int i = 0; i < count; ++i) panel.Update();
}

// Writes the saved object and reads the record into the loaded one.
template <class T>
void SaveAndLoad(T& saved, T& loaded)
{
    Sexy::SerializeContainer out;
    out.SetWriting(true);
    saved.Serialize(&out);
    Sexy::SerializeContainer in;
    in.GetBuffer() = out.GetBuffer();
    in.SetWriting(false);
    in.SetReading(true);
    loaded.Serialize(&in);
}

// The application's resources as far as the interface asks for them: a font is one the test added, any
// other an empty handle (text boxes then measure 0 x 0); pictures are looked up among those added.
class HudHost : public widgets_test::FakeWidgetsHost {
public:
    // The font (owned by the test) answers for the id.
    void AddFont(const std::u16string& id, Sexy::SexyFont* font)
    {
        fonts[id] = std::make_unique<Sexy::SharedItem<Sexy::SexyFont>>();
        fonts[id]->SetObject(font);
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        const auto found = fonts.find(id);
        if (found == fonts.end()) return Sexy::SharedItemRef<Sexy::SexyFont>();
        return Sexy::SharedItemRef<Sexy::SexyFont>(found->second.get());
    }
    // A picture's attributes, as its manifest record would give them: "<id> <attribute>" -> value.
    std::u16string GetImageAttribute(const std::u16string& id, const std::string& attribute) override
    {
        const auto found = imageAttributes.find(Narrow(id) + " " + attribute);
        if (found == imageAttributes.end()) return std::u16string();
        return std::u16string(found->second.begin(), found->second.end());
    }
    std::map<std::u16string, std::unique_ptr<Sexy::SharedItem<Sexy::SexyFont>>> fonts;
    std::map<std::string, std::string> imageAttributes;
};

// Installs the interface before any board is built, so new boards register "UI_class"; a script error
// ends the script run instead of the program.
struct Installed {
    Installed() : previous(tinypy::tp_set_fatal_hook(&ReturnOnFatal)), previousHost(Sexy::SetWidgetsHost(&host))
    {
        Sexy::MainWidget::Install();
    }
    ~Installed()
    {
        Sexy::SetWidgetsHost(previousHost);
        tinypy::tp_set_fatal_hook(previous);
    }
    tinypy::tp_fatal_hook previous;
    HudHost host;
    Sexy::IWidgetsHost* previousHost;
};

class HudApp : public boardtest::FakeApp {
public:
    Sexy::ILevelGame* GetLevelGame() override { return hasGame ? &game : nullptr; }
    Sexy::ILevelHud* GetHud() override { return hud; }
    Sexy::LevelBoard* GetLevelBoard() override { return board; }
    Sexy::ILevelHud* hud = nullptr;
    Sexy::LevelBoard* board = nullptr;
};

class HudWorld {
public:
    explicit HudWorld(const std::string& script = kHudScript) : world(script)
    {
        hud = new Sexy::MainWidget();
        app.hud = hud;
        app.board = world.board.get();
        world.board->InitScriptPart(world.board);
    }
    ~HudWorld()
    {
        if (hud->mManager) manager.RemoveWidget(hud);
        hud->ReleaseBoard();
        delete hud;
    }
    HudWorld(const HudWorld&) = delete;
    HudWorld& operator=(const HudWorld&) = delete;

    void Bind() { hud->LoadEffects(false, world.board); }
    // Adds the interface to the widget tree (the rest of its panels join its id table).
    void Join() { manager.AddWidget(hud); }
    tinypy::tp_machine* Tp() { return world.board->GetVm()->GetMachine(); }

    // Runs the text as a module of the board's machine; false (with Error) when it raised.
    bool Run(const std::string& body)
    {
        mCodes.push_back(tinypy::ScriptCompiler::Compile(body, "hud_test.py", false));
        const std::string& code = mCodes.back();
        try {
            mModule = tinypy::tp_import_cstr(Tp(), nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
        } catch (const tinypy::tp_fatal_error&) {
            return false;
        }
        return true;
    }
    std::string Error()
    {
        const tinypy::tp_obj e = tinypy::tp_get_exception(Tp());
        return e.type == tinypy::TP_STRING ? std::string(e.chars, static_cast<size_t>(e.len)) : "";
    }
    // A global of the last module Run made, as a number.
    double Number(const char* name) { return tinypy::tp_get(Tp(), mModule, tinypy::tp_make_string(name)).num; }
    std::string Text(const char* name)
    {
        return Sexy::TpStringToStd(tinypy::tp_get(Tp(), mModule, tinypy::tp_make_string(name)));
    }
    // Sets a global of the level script module ("TIP", "SHOP_RED").
    void SetScriptValue(const char* name, tinypy::tp_obj value)
    {
        const tinypy::tp_obj module =
            tinypy::tp_get(Tp(), tinypy::tp_get_modules(Tp()), tinypy::tp_make_string("level_board"));
        tinypy::tp_set(Tp(), module, tinypy::tp_make_string(name), value);
    }
    // The level script's log, then emptied.
    std::vector<std::string> TakeLog() { return world.TakeLog(); }
    // 10 ms updates of the interface, then of each of its panels, as the widget tree runs them.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            hud->Update();
            const std::vector<Sexy::Widget*> children(hud->mChildren.begin(), hud->mChildren.end());
            for (Sexy::Widget* child : children) child->Update();
        }
    }

    Installed installed;
    boardtest::BoardWorld world;
    HudApp app;
    Sexy::WidgetManager manager;
    Sexy::MainWidget* hud = nullptr;

private:
    std::vector<std::string> mCodes;  // the machine keeps the code texts: they outlive it
    tinypy::tp_obj mModule = tinypy::tp_None;
};

// The rival's panel, the one panel whose picture has a size without pictures loaded, joined to the HUD,
// placed as the level places it and slid in.
inline Sexy::CompetitorSlide& ShownRivalPanel(HudWorld& world)
{
    world.Join();
    Sexy::CompetitorSlide& rival = *world.hud->GetCompetitorSlide();
    rival.SetBackgroundSize(300, 200);
    rival.InitSlide(724, 44, Sexy::SLIDE_LEFT, 100, "quart", "out");
    rival.SetHasContent(true);
    rival.SendEvent("show_event");
    world.Ticks(100);
    return rival;
}

// A board that records the input it is given.
class RecordingBoard : public Sexy::LevelBoard {
public:
    void KeyChar(char16_t character) override { calls.push_back("char:" + std::to_string(character)); }
    void KeyDown(int32_t key) override { calls.push_back("key:" + std::to_string(key)); }
    void MouseLeave() override { calls.push_back("leave"); }
    void MouseMove(int32_t x, int32_t y) override
    {
        calls.push_back("move:" + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clicks) override
    {
        calls.push_back("down:" + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(button) + ":" +
                        std::to_string(clicks));
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clicks) override
    {
        calls.push_back("up:" + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(button) + ":" +
                        std::to_string(clicks));
    }
    std::vector<std::string> calls;
};

}  // namespace hudtest
