// dialogdemo: opens dialogs of the sample dialog description file in a 1024x768 game window, lets them
// run for a moment and saves the back buffer.
//
//   dialogdemo --screenshot <file.png> [--opengl] [--time <ms>] [--hold <ms>] [dialog id ...]
//
// Run it in the build's run folder: the dialogs come from "res/xml/dialogs.xml", their pictures and fonts
// from the resource manifest "res/xml/resources.xml" (every group is loaded) and their texts from the
// language files when the folder holds them. Without ids it opens "PlayersDlg" (a list with a
// standing slider, an edit field, an animated image, buttons); several ids open several dialogs at once.
// --time runs the dialogs that long in 10 ms updates before the screenshot (the progress bar blinks, the
// caret flashes); with --hold the window stays open that long afterwards, taking mouse and keys, and
// each command a dialog receives is printed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/KWindow.h"
#include "engine/text/KTextFace.h"
#include "framework/ResourceManager.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "tools/DemoHarness.h"
#include "ui/NDialog.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/XmlDialogManager.h"

namespace {

using demo::kHeight;
using demo::kWidth;

class DemoApp : public Sexy::SexyAppBase {
public:
    explicit DemoApp(KWindow* window)
    {
        mWindow = window;
        mWidth = kWidth;
        mHeight = kHeight;
        // Fonts hold their pages through the image manager: a font manager of the application's own
        // goes before it when the application is deleted (the process-wide one would outlive it).
        mFontManager = new Sexy::FontManager();
        // The manifest's groups hold sounds and music: without their managers the music would be
        // reported as failed although nothing is wrong with it.
        mSoundManager = new Sexy::SoundManager();
        mMusicManager = new Sexy::MusicManager();
        mResourceManager = new Sexy::ResourceManager(this);
    }
    ~DemoApp() override
    {
        delete mResourceManager;
        mResourceManager = nullptr;
        mWindow = nullptr;
    }

    // Loads every group the manifest names; false when the manifest cannot be read.
    bool LoadResources()
    {
        const char* manifest = "res/xml/resources.xml";
        if (!mResourceManager->ParseResourcesFile(Sexy::StringToWString(manifest))) return false;
        pugi::xml_document document;
        if (!document.load_file(manifest)) return false;
        for (pugi::xml_node group : document.child("ResourceManifest").children("Resources")) {
            const std::string id = group.attribute("id").value();
            if (!mResourceManager->LoadGroup(Sexy::StringToWString(id)))
                std::fprintf(stderr, "dialogdemo: group %s did not load completely\n", id.c_str());
        }
        return true;
    }
};

// A dialog of the file that prints the commands it receives and closes on "close" or "cancel".
class DemoDialog : public Sexy::NDialog {
public:
    explicit DemoDialog(const std::string& id) : NDialog(id) { loaded = LoadFromXml(); }
    void OnCommand(Sexy::NControl* sender, const std::string& command, const std::string& parameter) override
    {
        const std::string from = sender && sender->GetXmlControl() ? sender->GetXmlControl()->GetId() : "";
        std::printf("%s: %s %s %s\n", dialogName.c_str(), from.c_str(), command.c_str(), parameter.c_str());
    }
    bool loaded = false;
};

// The shared options, with --time the updates before the screenshot, and the dialogs to open.
struct Options : demo::Options {
    Options() { time = 1500; }

    std::vector<std::string> ids;
};

void DrawFrame(KWindow* window, Sexy::WidgetManager& manager)
{
    demo::BeginFrame(window, 0.18f, 0.22f, 0.2f);
    Sexy::Graphics g;
    manager.MarkAllDirty();
    manager.DrawScreen(&g);
}

bool Run(const Options& options)
{
    std::unique_ptr<KWindow> window = demo::OpenWindow(options.opengl, "Harrowind dialog demo");
    if (!window) return false;
    bool saved = false;
    {
        DemoApp app(window.get());
        if (!app.LoadResources()) std::fprintf(stderr, "dialogdemo: no resource manifest here\n");
        app.LoadLanguages();
        Sexy::XmlDialogManager dialogs(&app, "res/xml/dialogs.xml");
        Sexy::WidgetManager manager(&app);
        manager.SetArea(Sexy::TRect<int32_t>(0, 0, kWidth, kHeight), Sexy::TRect<int32_t>(0, 0, kWidth, kHeight));

        std::vector<std::unique_ptr<DemoDialog>> open;
        for (const std::string& id : options.ids) {
            auto dialog = std::make_unique<DemoDialog>(id);
            if (!dialog->loaded) {
                std::fprintf(stderr, "dialogdemo: the file has no dialog '%s'\n", id.c_str());
                continue;
            }
            manager.AddWidget(dialog.get());
            // Progress bars show half full and blink, lists and edit fields hold sample texts, so that the
            // screenshot shows their parts.
            for (const Sexy::NControlPtr& control : dialog->controlList) {
                if (auto* list = dynamic_cast<Sexy::NList*>(control.get())) {
                    for (const char16_t* name : {u"Ada", u"Boris", u"Clara", u"Dmitri"}) {
                        Sexy::ListWidget::Row row(new Sexy::ListItem());
                        row->SetText(name);
                        list->AddLine(row, false);
                    }
                    list->SetSelect(1);
                }
                if (auto* edit = dynamic_cast<Sexy::NEdit*>(control.get())) edit->SetText(u"Clara", true);
                if (auto* bar = dynamic_cast<Sexy::NProgressBar*>(control.get())) {
                    bar->SetProgress(0.5f);
                    bar->StartBlink(3);
                }
            }
            open.push_back(std::move(dialog));
        }
        for (int elapsed = 0; elapsed < options.time; elapsed += 10) manager.UpdateFrame();
        saved = demo::SaveThirdFrame(window.get(), options.shot, [&](int) { DrawFrame(window.get(), manager); });
        for (demo::HoldClock hold(options.hold); hold.Running() && !window->isQuitRequested();) {
            window->processEvents();
            hold.Steps([&] { manager.UpdateFrame(); });
            DrawFrame(window.get(), manager);
            window->flipBackBuffer(true);
        }
        for (auto& dialog : open) manager.RemoveWidget(dialog.get());
        manager.RemoveAllWidgets(false, true);
        open.clear();
    }
    Sexy::EndCurrentRenderTarget();
    KTextFace::releaseSharedBatch();
    window.reset();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
        if (!demo::ReadOption(argc, argv, i, options)) options.ids.push_back(argv[i]);
    if (!options.shot) {
        std::fprintf(stderr, "usage: dialogdemo --screenshot <file.png> [--opengl] [--time <ms>] [--hold <ms>] "
                             "[dialog id ...]\n");
        return 2;
    }
    if (options.ids.empty()) options.ids = {"PlayersDlg"};
    return demo::Finish(Run(options), options.shot);
}
