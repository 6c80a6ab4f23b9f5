// The application's log file, message boxes and crash report.

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "engine/resource/KResource.h"
#include "framework/MyStackWalker.h"
#include "framework/SexyAppBase.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/TextConversion.h"

#include <cinttypes>
#include <cstdlib>

namespace Sexy {

void SexyAppBase::OpenLog()
{
    const std::string title = WStringToString(mTitle);
    const std::string version = WStringToString(mProductVersion);
    std::string path = WStringToString(GetUserDataFolder()) + "log.txt";
    if (path.size() > 259) path.resize(259);
    EngineLogOpen(path.c_str(), title.c_str(), version.c_str(), false);
}

void SexyAppBase::BeforeMessageBox()
{
    if (mWindow) mWindow->leaveFullScreenTemporarily();
}

void SexyAppBase::ShowMessageBox(const std::u16string& text, const std::u16string& caption)
{
    // Before the window exists there is nowhere to show a box.
    if (!mWindow) return;
    // The window belongs to the main thread: a box from a loading thread does not touch it.
    const bool mainThread = std::this_thread::get_id() == mMainThread;
    if (mainThread) BeforeMessageBox();
    const std::string narrowCaption = WStringToString(caption);
    const std::string narrowText = WStringToString(text);
    EngineLog("%s", narrowCaption.c_str());
    EngineLog("%s", narrowText.c_str());
    KMiscTools::messageBox(narrowCaption.c_str(), narrowText.c_str());
    if (mainThread) AfterMessageBox();
}

void SexyAppBase::FatalError(const std::string& text)
{
    FatalErrorW(StringToWString(text));
}

void SexyAppBase::FatalErrorW(const std::u16string& text)
{
    StopOnDamagedArchive(WStringToString(text));
    ShowMessageBox(text, u"FATAL ERROR");
}

void SexyAppBase::StopOnDamagedArchive(const std::string& what)
{
    std::string path;
    const std::string damage = KResource::getArchiveDamage(path);
    if (damage.empty()) return;
    const std::string text = "The game's archive \"" + path + "\" is damaged and cannot be read (" + damage +
                             "): the game cannot go on.\n" + what;
    if (mWindow) {
        ShowMessageBox(StringToWString(text), u"FATAL ERROR");
    } else {
        EngineLog("%s", text.c_str());
        KMiscTools::messageBox("FATAL ERROR", text.c_str());
    }
    // The other threads may be in the middle of anything: nothing is released on the way out.
    std::_Exit(1);
}

void SexyAppBase::CrashCallback(int32_t kind, uint32_t code, const char* name, int32_t, std::uintptr_t,
                                const char* file, int32_t line, int32_t frameCount, const std::uintptr_t* frames,
                                const char* const* modules)
{
    {
        MyStackWalker walker;
        walker.ShowCallstack();
        EngineLog("---");
        EngineLog("Sexy: EXCEPTION CAUGHT: \n\tIsAssert = %s\n\tException Code: %0X\n\t%s\n\tOccurred in %s\n\tOn "
                  "Line: %i\n\t",
                  kind == 1 ? "true" : "false", code, name ? name : "(null)", file ? file : "(null)", int(line));
        EngineLog("Begin Stack Dump:");
        for (int32_t i = 0; frames && i < frameCount; ++i) {
            const char* module = modules && modules[i] ? modules[i] : "????";
            // Addresses are written whole: 64-bit addresses do not fit eight digits.
            EngineLog("\n\t%s @ %08" PRIxPTR, module, frames[i]);
        }
        if (SexyAppBase* app = Current()) app->OnCrashDump();
    }
}

}  // namespace Sexy
