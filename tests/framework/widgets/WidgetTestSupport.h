/*
 * Replaces real widgets, drawing and the application host with versions that write down what was
 * done to them. The widgets of a test usually share one vector of strings, so its order is the
 * order of events across the whole tree. LogSince turns that vector into a single string, which
 * lets a test compare a complete sequence at once and notice extra events as well as missing ones.
 * The host gives fixed answers and needs no window or resources.
 */
#pragma once
// Recording widgets for the widget tree and manager tests: every hook appends "name:event" to a shared
// log, and a widget can be given an action to run from inside its own Update or Draw.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WindowlessWidgetsHost.h"

namespace widgets_test {

// The log belongs to the test and must outlive the widget. Update, GotFocus, LostFocus and KeyDown
// also run the base class; the other hooks replace it, so base behaviour in those does not happen
// in these tests.
class RecordingWidget : public Sexy::Widget {
public:
    RecordingWidget(std::vector<std::string>* log, const std::string& name, int32_t x = 0, int32_t y = 0,
                    int32_t width = 0, int32_t height = 0)
        : mLog(log)
    {
        mName = name;
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }

    // Runs after the widget's own update entry is written, so whatever it causes is logged after
    // that entry. It may change the tree while the update pass is still visiting it. An empty
    // function is skipped.
    std::function<void()> onUpdate;

    void Update() override
    {
        Widget::Update();
        Add("update");
        if (onUpdate) onUpdate();
    }
    void UpdateF(float) override { Add("updatef"); }
    void Draw(Sexy::Graphics*) override { Add("draw"); }
    void ZOrderChanged() override { Add("zorder"); }
    void GotFocus() override
    {
        Widget::GotFocus();
        Add("gotfocus");
    }
    void LostFocus() override
    {
        Widget::LostFocus();
        Add("lostfocus");
    }
    void KeyDown(int32_t key) override
    {
        // Logged before the base class runs, so a focus change made while handling the key appears
        // after the key itself.
        Add("keydown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int32_t key) override { Add("keyup " + std::to_string(key)); }
    // The character is written as its numeric code, so 'x' becomes "char 120".
    void KeyChar(char16_t c) override { Add("char " + std::to_string(int(c))); }
    void MouseEnter() override { Add("enter"); }
    void MouseLeave() override { Add("leave"); }
    void MouseMove(int32_t x, int32_t y) override { Add("move " + Pos(x, y)); }
    // Declaring the four-argument form hides the base class's other overloads. The using
    // declarations below bring them back, so that tests can also call the form with one signed
    // click number. In the entry, b is the mouse button and c is the click count.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t count) override
    {
        Add("down " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t count) override
    {
        Add("up " + Pos(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseDrag(int32_t x, int32_t y) override { Add("drag " + Pos(x, y)); }
    void MouseWheel(int32_t delta) override { Add("wheel " + std::to_string(delta)); }
    using Widget::MouseDown;
    using Widget::MouseUp;

    void Add(const std::string& event) { mLog->push_back(mName + ":" + event); }

private:
    static std::string Pos(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    std::vector<std::string>* mLog;
};

// A drawing context that records the darkening fill instead of drawing.
class RecordingGraphics : public Sexy::Graphics {
public:
    // One entry per fill, as "x,y,width,height alpha a", for example "0,0,100,100 alpha 255". The
    // colour is read at the time of the call, so it must be set before filling.
    std::vector<std::string> fills;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        const Sexy::Color& c = GetColor();
        fills.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                        std::to_string(height) + " alpha " + std::to_string(c.mAlpha));
    }
};

// A host whose input blocking and cursor requests the tests control and observe.
class WidgetHostStub : public Sexy::WindowlessWidgetsHost {
public:
    // Read again on each IsInputBlocked call, so a test can switch it in the middle of a sequence.
    bool blocked = false;
    std::vector<int32_t> cursors;
    std::vector<int32_t> samples;

    int32_t GetAppWidth() override { return 1024; }
    int32_t GetAppHeight() override { return 768; }
    KWindow* GetWindow() override { return nullptr; }
    int32_t GetDisplayModeCounter() override { return 0; }
    // Returns an empty reference and does not throw; the same goes for the font lookup.
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string&) override { return {}; }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override { return {}; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetLoadedImage(const std::u16string&) override { return {}; }
    // Widens the name byte by byte, which is exact for ASCII names.
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return std::u16string(name.begin(), name.end());
    }
    Sexy::ImageManager* GetImageManager() override { return nullptr; }
    std::u16string GetSystemFontsFolder() override { return u"res/fonts/sys/"; }
    void CopyToClipboard(const std::u16string&) override {}
    bool IsInputBlocked() override { return blocked; }
    void SetCursor(int32_t kind) override { cursors.push_back(kind); }
    void PlaySample(int id, bool, int) override { samples.push_back(id); }
};

// Names of the container's children, back to front.
inline std::string ChildNames(Sexy::WidgetContainer& container)
{
    std::string names;
    for (Sexy::Widget* child : container.mChildren) names += (names.empty() ? "" : " ") + child->mName;
    return names;
}

// The log entries since `from`, joined with "; ".
inline std::string LogSince(const std::vector<std::string>& log, size_t from = 0)
{
    std::string joined;
    for (size_t i = from; i < log.size(); i++) joined += (joined.empty() ? "" : "; ") + log[i];
    return joined;
}

}  // namespace widgets_test
