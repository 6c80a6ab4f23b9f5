// The application's developer diagnostics: debug keys, the frame-rate panel, the system overlay,
// screenshots, picture dumps and the clipboard reader. All run on the main thread.

#include "framework/SexyAppBase.h"

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KKeyIndex.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "framework/Buffer.h"
#include "framework/PerfCounters.h"
#include "framework/RateCounter.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "platform/window/Clipboard.h"
#include "script/bridge/NativeCallCounts.h"
#include "script/services/NGlobals.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace Sexy {

namespace {

// The number of a name "image<digits>...", or -1 when it has none or the number does not fit below the
// largest int (one past it must still be a number).
int64_t ScreenshotNumber(const char* name)
{
    // The size of the array counts its terminator, so the loop compares five characters. A shorter
    // name fails at its own terminator, before anything past its end is read.
    const char prefix[] = "image";
    for (size_t i = 0; i + 1 < sizeof prefix; ++i)
        if (name[i] != prefix[i]) return -1;
    const char* p = name + sizeof prefix - 1;
    bool negative = false;
    // A sign is accepted before the digits: "image+3" gives 3 and "image-3" gives -3, which
    // NextNumber passes over. Whatever follows the digits is ignored, so "image007.png" gives 7.
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return -1;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Testing after each digit keeps the value far below the limit of int64_t however many
        // digits follow. The largest number accepted is 2147483646, so the next one, 2147483647,
        // still fits an int.
        if (value >= INT_MAX) return -1;
    }
    return negative ? -value : value;
}

// Called for each entry of the screenshot folder, with userData pointing at the int64_t counter of
// NextScreenshotPath. It keeps the counter one past the highest number met, in whatever order the
// entries come: image0 and image4 give 5, so gaps are not filled.
bool NextNumber(const char* name, bool isFolder, void* userData)
{
    auto* next = static_cast<int64_t*>(userData);
    if (isFolder) return true;
    const int64_t number = ScreenshotNumber(name);
    if (number >= 0 && number >= *next) *next = number + 1;
    return true;
}

// The folders of a relative path made one by one.
void CreateFolders(const std::string& path)
{
    // The search starts at index 1 so that the leading slash of an absolute path does not ask for
    // a folder with an empty name. For "a/b/c" the loop makes "a" and "a/b", and the line after it
    // makes the full path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        KMiscTools::createFolder(StringToWString(path.substr(0, slash)).c_str());
    KMiscTools::createFolder(StringToWString(path).c_str());
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
}

// The attribute makes the compiler check the arguments against the format, so a std::string has to
// be passed through c_str(). Text beyond 1023 bytes is cut off by vsnprintf.
std::u16string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string Format(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return StringToWString(line);
}

}  // namespace

// An unknown type gives an empty string, not null, because the result goes straight into a %s in
// GetDebugInfoLines.
const char* SexyAppBase::RendererName(int32_t rendererType)
{
    switch (rendererType) {
    case K_RENDERER_D3D9: return "DX9";
    case K_RENDERER_GL: return "OpenGL";
    case K_RENDERER_D3D8: return "DX8";
    default: return "";
    }
}

// DebugKeyDown looks a key up here before its switch, so a new debug key needs an entry in this
// list as well as a case there.
const std::vector<int32_t>& SexyAppBase::DebugKeys()
{
    static const std::vector<int32_t> keys = {KKeyIndex::kF1,         KKeyIndex::Function(2), KKeyIndex::Function(3),
                                              KKeyIndex::Function(8), KKeyIndex::Function(9), KKeyIndex::Function(11)};
    return keys;
}

// The result tells DispatchEvent whether the key is used up: after true the widgets do not see it.
// F9 and F11 do their work but return false, so they are passed on as well.
bool SexyAppBase::DebugKeyDown(int32_t keyIndex)
{
    if (!IsDebugMode()) return false;
    // The font and the graphics are made on the first key pressed in debug mode, whichever key it
    // is, and then kept. Both overlays draw nothing until they exist.
    if (!mDebugFont) {
        mDebugFont = new SexyFont(u"_FONT_DBG_", GetWindowsFontsFolder() + u"arial.ttf");
        mDebugFont->SetTrueTypeSize(8);
    }
    if (!mDebugGraphics) {
        mDebugGraphics = new Graphics();
        mDebugGraphics->SetFont(mDebugFont);
    }
    const std::vector<int32_t>& keys = DebugKeys();
    if (std::find(keys.begin(), keys.end(), keyIndex) == keys.end()) return false;
    switch (keyIndex) {
    // Steps through 0, 1, 2 and back to 0. DrawDebugInfo reads the value: 0 hides the overlay, 1
    // puts it at the bottom and 2 at the top.
    case KKeyIndex::kF1: mDiagnosticsValue = (mDiagnosticsValue + 1) % 3; return true;
    case KKeyIndex::Function(2):
        if (PerfIsRunning()) {
            PerfStop();
            ShowMessageBox(StringToWString(PerfReport()), u"Perf Results");
        } else {
            PerfStart();
        }
        return true;
    case KKeyIndex::Function(3): mDiagnosticsFlag = !mDiagnosticsFlag; return true;
    case KKeyIndex::Function(8):
        // The loading threads, particle effects and the level loader read the globals without a lock,
        // and a reload empties the tables first.
        if ((mThreadsStarted > 0 && !mLoadingThreadsDone) || mLevelLoaderRunning.load()) {
            // A refused reload still counts as handled, so the key does not reach the widgets.
            EngineLog("Sexy::SexyAppBase::DebugKeyDown : F8: the globals cannot be reloaded while loading.");
        } else if (mGlobals) {
            mGlobals->Reload();
        }
        return true;
    case KKeyIndex::Function(9): DebugF9(); return false;
    case KKeyIndex::Function(11): TakeScreenshot(); return false;
    default: return false;
    }
}

// Gives the path for the next picture, or an empty string when no number is free. With no numbered
// file found the counter stays 0 and the name is image0.png.
std::u16string SexyAppBase::NextScreenshotPath()
{
    const std::string folder = WStringToString(GetUserDataFolder()) + "_screenshots";
    int64_t next = 0;
    KMiscTools::enumerateFolder(folder.c_str(), NextNumber, &next);
    const std::string path = folder + "/image" + std::to_string(next) + ".png";
    // Numbers end at the largest int: once its file exists there is no free number, and a new screenshot
    // must not overwrite it.
    if (KMiscTools::fileExists(path.c_str())) {
        EngineLog("Sexy::SexyAppBase::TakeScreenshot : ERROR : no free screenshot number in %s", folder.c_str());
        return std::u16string();
    }
    return StringToWString(path);
}

// Script call counting and the text box check follow debug mode, so they change together here. The
// text watcher is a pointer to a member of this object, and null takes it away again.
void SexyAppBase::SetDebugMode(bool on)
{
    mDebugMode = on;
    EngineLogSetDebugLines(on);
    NativeCallCounts::SetCounting(on);
    Graphics::SetTextWatcher(on ? &mTextBoxCheck : nullptr);
}

void SexyAppBase::WriteScriptCallReport()
{
    // Without this test a run that never counted calls would still write a report. Counting is
    // switched on by SetDebugMode, and a report is written even if it has been switched off since.
    if (!NativeCallCounts::WasEverOn()) return;
    const std::u16string path = GetUserDataFolder() + u"script_calls.txt";
    const std::string text = NativeCallCounts::ReportText();
    Buffer buffer;
    buffer.SetData(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    const std::string narrow = WStringToString(path);
    if (WriteBufferToFile(path, buffer))
        EngineLog("Script call report: %s", narrow.c_str());
    else
        EngineLog("Script call report: %s could not be written", narrow.c_str());
}

void SexyAppBase::TakeScreenshot()
{
    // The path is chosen before the folder is made, so running out of numbers ends the call with
    // nothing created.
    const std::u16string path = NextScreenshotPath();
    if (path.empty()) return;
    CreateFolders(WStringToString(GetUserDataFolder()) + "_screenshots");
    if (mWindow) mWindow->saveBackBuffer(WStringToString(path).c_str(), 3, mWindow->getWidth(), mWindow->getHeight());
}

void SexyAppBase::DumpRoads(SexyImage* image, const std::u16string& name)
{
    // The name is checked before it becomes part of a path. Two dots in a row are refused
    // anywhere, so "a..b" is turned down too, while "city/north" becomes "_roads/city/north.png"
    // in the user data folder.
    const std::string narrow = WStringToString(name);
    // The name may reach into subfolders of "_roads", never out of it.
    if (narrow.empty() || narrow[0] == '/' || narrow[0] == '\\' || narrow.find("..") != std::string::npos) {
        EngineLog("Sexy::SexyAppBase::DumpRoads : ERROR : refused name %s", narrow.c_str());
        return;
    }
    const std::string path = WStringToString(GetUserDataFolder()) + "_roads/" + narrow + ".png";
    // The path contains "_roads/", so rfind finds a slash for any accepted name. The folders must
    // exist before the picture is saved.
    CreateFolders(path.substr(0, path.rfind('/')));
    KGraphic* picture = image ? image->GetPicture() : nullptr;
    if (picture) picture->savePicture(path.c_str(), 3);
}

void SexyAppBase::DrawPerformanceInfo()
{
    if (!mDiagnosticsFlag || !mDebugFont || !mDebugGraphics) return;
    const RateCounters& counters = GetRateCounters();
    // The first two texts run together; the word wrapping splits them.
    const std::u16string text = counters.mDraw.GetText() + counters.mDirty.GetText() + u"\n" +
                                counters.mUpdate.GetText() + u"\n" + counters.mUpdateF.GetText();
    // The width comes from the last counter's text plus three spaces of margin. The height is four
    // lines: two for the wrapped first pair and one for each other counter. With a line height of
    // 12 on a screen 600 high, the panel starts at 552.
    const int32_t width = mDebugFont->StringWidth(counters.mUpdateF.GetText() + u"   ");
    const int32_t height = 4 * mDebugFont->GetHeight();
    const TRect<int32_t> panel(mWidth - width, mHeight - height, width, height);
    mDebugGraphics->SetColor(Color(0, 0, 0, 255));
    mDebugGraphics->FillRect(panel);
    mDebugGraphics->SetColor(Color(255, 255, 255, 255));
    mDebugGraphics->SetFont(mDebugFont);
    mDebugGraphics->WriteWordWrapped(panel, text, -1, -1, true);
}

// Both branches on the window add one line, so there are six lines in all. DrawDebugInfo sizes its
// background for six, so a line added here needs a change there. The leading "^RRGGBB^" sets the
// colour of a line.
std::vector<std::u16string> SexyAppBase::GetDebugInfoLines()
{
    std::vector<std::u16string> lines;
    lines.push_back(Format("^FFFFFF^Game Version: %s, Current Time: %s", WStringToString(mProductVersion).c_str(),
                           LocalTimeText().c_str()));
    lines.push_back(Format("^FFFF00^%s %s", mWindowed ? "Windowed" : "Fullscreen", RendererName(mRendererType)));
    // The buffer starts out zeroed and the size passed is one short of it, which leaves room for
    // the terminator. Without a window the adapter line is simply empty.
    char adapter[256] = {};
    if (mWindow) {
        lines.push_back(Format("^FFFF00^BackBuffer: %dx%dx%d  DisplayMode: %dx%d @ %dHz", mWindow->getWidth(),
                               mWindow->getHeight(), mWindow->getDepth(), mWindow->getDesktopWidth(),
                               mWindow->getDesktopHeight(), mWindow->getDisplayFrequency()));
        mWindow->getAdapterName(adapter, sizeof adapter - 1);
    } else {
        lines.push_back(Format("^FFFF00^BackBuffer: %dx%dx%d  DisplayMode: %dx%d @ %dHz", 0, 0, 0, 0, 0, 0));
    }
    lines.push_back(Format("^FF8000^%s", adapter));
    lines.push_back(Format("^FF00FF^%s", KMiscTools::getOSDescription()));
    const int32_t memory = mWindow ? mWindow->getVideoMemoryKb() : 0;
    const int32_t free = mWindow ? mWindow->getFreeTextureMemoryKb() : 0;
    // Used memory is derived as the total less the free part: 1000 Kb with 300 Kb free shows 700
    // Kb used. Without a window both figures are 0.
    lines.push_back(Format("^00FF80^Video Memory: [%d Kb] Used / [%d Kb] Availiable", memory - free, memory));
    return lines;
}

void SexyAppBase::DrawDebugInfo()
{
    if (mDiagnosticsValue == 0 || !mDebugFont || !mDebugGraphics) return;
    const std::vector<std::u16string> lines = GetDebugInfoLines();
    int32_t width = 0;
    for (const std::u16string& line : lines) width = std::max(width, mDebugFont->StringWidth(line));
    const int32_t lineHeight = mDebugFont->GetHeight();
    const int32_t height = 6 * lineHeight;
    // At the bottom the top edge is the screen height less six lines: with a height of 600 and
    // lines of 12 it is 528.
    const int32_t y = mDiagnosticsValue == 1 ? mHeight - height : 0;
    mDebugGraphics->SetColor(Color(0, 0, 0, 128));
    mDebugGraphics->FillRect(0, y, width, height);
    mDebugGraphics->SetColor(Color(255, 255, 255, 255));
    mDebugGraphics->SetFont(mDebugFont);
    // The lines carry their colours as codes in the text, so codes must be on before they are
    // drawn.
    mDebugGraphics->SetColorCodes(true);
    for (size_t i = 0; i < lines.size(); ++i)
        mDebugGraphics->DrawString(lines[i], 0, y + int32_t(i) * lineHeight + mDebugFont->GetAscent());
}

std::u16string SexyAppBase::ReadClipboardText(KWindow*)
{
    return plat::Clipboard::getText();
}

}  // namespace Sexy
