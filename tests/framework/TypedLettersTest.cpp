// Letters typed into an edit field through the real game window: the display's text event (UTF-8) becomes
// the window's character messages, the application's character events, the widget manager's key characters
// and the field's text. The field's TrueType font is prepared with the characters start-up chooses, so it
// draws every letter a player types with a glyph of its own.

#include "engine/text/KTextEncoding.h"
#include "engine/text/KTextFace.h"
#include "engine/text/KTrueText.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/BackEndTestSupport.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PlatformWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace Sexy;

namespace {

class TypingApp : public SexyAppBase {
public:
    explicit TypingApp(KWindow* window)
    {
        mWindow = window;
        mWidgetManager = new WidgetManager(this);
    }
    ~TypingApp() override { mWindow = nullptr; }  // the test's window
};

class TypedLetters : public widgets_test::BackEndTest {
protected:
    void SetUp() override
    {
        widgets_test::BackEndTest::SetUp();
        if (HasFatalFailure()) return;
        mApp = std::make_unique<TypingApp>(mWindow.get());
        mWindow->setEventHandler(SexyAppBase::EventSink);
        // The characters start-up gives the TrueType fonts.
        const std::u16string characters = mApp->FontCharacters();
        const void* characterList[] = {characters.c_str()};
        ASSERT_TRUE(KTrueText::setCharacterList(1, characterList, K_ENCODING_UTF16));
        ASSERT_TRUE(widgets_test::CopyDejaVu(mFontFile));
        mFont = std::make_unique<SexyFont>(u"FONT_16", StringToWString(mFontFile));
        ASSERT_TRUE(mFont->HasFace());
        mFont->SetTrueTypeSize(16);
        mEdit = new EditWidget("name_edit", nullptr);
        mEdit->SetFont(mFont.get(), nullptr);
        mEdit->Resize(0, 0, 150, 30);
        mApp->GetWidgetManager()->AddWidget(mEdit);
        mApp->GetWidgetManager()->SetFocus(mEdit);
    }
    void TearDown() override
    {
        if (mApp) mApp->GetWidgetManager()->RemoveAllWidgets(true, false);
        mFont.reset();
        KTextFace::releaseSharedBatch();
        mApp.reset();
        widgets_test::BackEndTest::TearDown();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
        std::remove(mFontFile.c_str());
    }

    // The text as the display hands it over, then one turn of the window's messages and the application's
    // events.
    void Type(const char* utf8)
    {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = SDL_GetWindowID(static_cast<plat::WindowHandle>(mWindow->getWindowHandle())->sdlWindow());
        std::strncpy(text.text.text, utf8, sizeof text.text.text - 1);
        plat::MessageQueue::inject(text);
        mWindow->processEvents();
        mApp->ProcessEvents();
    }

    const std::string mFontFile = "typed-letters-" + std::to_string(getpid()) + ".ttf";
    std::unique_ptr<TypingApp> mApp;
    std::unique_ptr<SexyFont> mFont;
    EditWidget* mEdit = nullptr;
};

}  // namespace

TEST_P(TypedLetters, AccentedAndCyrillicLettersReachTheFieldAndHaveGlyphs)
{
    Type("Zo\xC3\xAB");  // e with diaeresis
    Type("\xC3\xA9"
         "e\xC3\xAA");                 // e acute, e, e circumflex
    Type("\xC3\x89\xC3\x8B");          // the capitals a name is kept in
    Type("\xD0\x81\xD0\xB6\xD0\xAA");  // Cyrillic capital IO, small zhe, capital hard sign
    Type("\xC5\x81\xC5\x9B");          // Polish L with stroke, s acute
    EXPECT_EQ(mEdit->mText, u"Zo\u00EB\u00E9e\u00EA\u00C9\u00CB\u0401\u0436\u042A\u0141\u015B");
    for (const char16_t c : mEdit->mText) EXPECT_TRUE(mFont->CanDraw(c)) << int(c);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, TypedLetters, testing::Values(K_RENDERER_D3D9, K_RENDERER_GL),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == K_RENDERER_D3D9 ? "Direct3D9" : "OpenGL");
                         });
