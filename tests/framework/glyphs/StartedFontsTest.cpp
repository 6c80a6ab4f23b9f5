// The sample's fonts as the started program holds them: the application starts up (SexyAppBase::Init, over
// fake render back ends) in its executable's folder beside the sample's packed archive, as the game does in
// its run folder, and its own resource manager then loads every font of the sample manifest. Every string
// of every language file (the "-rus" copy too), in each of those fonts that draws text and in the system
// font that buttons and the framework's dialogs fall back to, is drawn with the font's own glyphs: the
// TrueType fonts, prepared with the characters start-up chose, draw none of it with their replacement
// glyph, and the bitmap fonts skip none of it. The fonts that hold only digits draw numbers: no text of the
// dialogs is drawn in them.

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/render/FakeRenderBackends.h"
#include "framework/LoopTestApp.h"
#include "framework/ResourceManager.h"
#include "framework/SexyProperties.h"
#include "framework/SexyPropertiesParser.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SharedItemRef.h"
#include "framework/widgets/TextConversion.h"

using namespace Sexy;

namespace {

// The window is the application's here: the loop tests' application leaves a test's window alone.
class StartedApp : public looptest::LoopApp {
public:
    ~StartedApp() override
    {
        delete mWindow;
        mWindow = nullptr;
    }
};

}  // namespace

TEST(StartedFonts, DrawEveryLanguageStringWithTheirOwnGlyphs)
{
    fakes::FakeRenderBackends backends;
    setRenderBackends(&backends);
    auto app = std::make_unique<StartedApp>();
    // CTest runs the suite and the whole executable at once: each process takes an instance lock of its own.
    app->SetTitle("StartedFonts-" + std::to_string(getpid()));
    ASSERT_TRUE(app->Init()) << "start-up failed in the test's folder beside the sample's archive";
    std::vector<std::u16string> files = app->GetLanguageFiles();
    ASSERT_GE(files.size(), 2u);
    files.push_back(u"res/xml/string_rus.xml");
    {
        ResourceManager* resources = app->GetResourceManager();
        ASSERT_TRUE(resources->ParseResourcesFile(u"res/xml/resources.xml"));
        pugi::xml_document manifest;
        ASSERT_TRUE(manifest.load_file("res/xml/resources.xml"));
        std::vector<std::pair<std::string, SexyFont*>> fonts;
        std::vector<SharedItemRef<SexyFont>> held;
        for (const pugi::xpath_node& section : manifest.select_nodes("//Resources[Font]")) {
            ASSERT_TRUE(resources->LoadGroup(StringToWString(section.node().attribute("id").value())))
                << WStringToString(resources->GetErrorText());
            for (const pugi::xml_node& font : section.node().children("Font")) {
                held.push_back(resources->GetFontThrow(StringToWString(font.attribute("id").value())));
                fonts.emplace_back(font.attribute("id").value(), held.back().Get());
            }
        }
        SexyFont system12(u"12", app->GetSystemFontsFolder() + u"arial.ttf");
        SexyFont system14(u"14", app->GetSystemFontsFolder() + u"arial.ttf");
        system12.SetTrueTypeSize(12);
        system14.SetTrueTypeSize(14);
        fonts.emplace_back("system 12", &system12);
        fonts.emplace_back("system 14", &system14);

        std::set<std::string> digitFonts;
        size_t textFonts = 0;
        for (const auto& [id, font] : fonts) {
            ASSERT_NE(font, nullptr) << id;
            ASSERT_TRUE(font->HasFace()) << id;
            if (!font->CanDraw(u'A')) {
                digitFonts.insert(id);
                continue;
            }
            ++textFonts;
            for (const std::u16string& file : files) {
                SexyProperties strings;
                SexyPropertiesParser parser(&strings);
                ASSERT_TRUE(parser.ParsePropertiesFile(file)) << WStringToString(file);
                std::u16string missing;
                std::string where;
                for (const auto& [key, text] : strings.Strings()) {
                    const size_t before = missing.size();
                    for (const char16_t c : text)
                        if (c >= u' ' && !font->CanDraw(c) && missing.find(c) == std::u16string::npos) missing += c;
                    if (missing.size() != before) where += " " + WStringToString(key);
                }
                EXPECT_TRUE(missing.empty()) << id << " draws \"" << WStringToString(missing) << "\" of "
                                             << WStringToString(file) << " with no glyph of its own:" << where;
            }
        }
        EXPECT_GT(textFonts, digitFonts.size());

        pugi::xml_document dialogs;
        ASSERT_TRUE(dialogs.load_file("res/xml/dialogs.xml"));
        std::set<std::string> digitStyles;
        for (const pugi::xpath_node& style : dialogs.select_nodes("//style"))
            if (digitFonts.count(style.node().child("font").attribute("name").value()))
                digitStyles.insert(style.node().attribute("name").value());
        for (const pugi::xpath_node& text : dialogs.select_nodes("//*[@textid]")) {
            const std::string what = std::string(text.node().name()) + " " + text.node().attribute("id").value() +
                                     text.node().attribute("name").value();
            EXPECT_EQ(digitFonts.count(text.node().child("font").attribute("name").value()), 0u) << what;
            EXPECT_EQ(digitStyles.count(text.node().attribute("style").value()), 0u) << what;
        }
    }
    // The loop's first turn closes the window; the shutdown sequence then releases what start-up made.
    app->SetAutoStart(false);
    app->closeShutsDown = true;
    backends.windows[0]->onProcessEvents = [](fakes::FakeWindow* w) { w->quitRequested = true; };
    app->RunMainLoop();
    app.reset();
    setRenderBackends(nullptr);
    setRendererType(K_RENDERER_NONE);
    SetParticleLibraryFactory(nullptr);
}
