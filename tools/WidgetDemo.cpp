// widgetdemo: opens a 1024x768 game window with a widget manager holding a framework dialog with push
// buttons (image look, bevel look, one blinking), a checkbox, an edit field, two chained lists and a
// slider. Buttons play a generated click sample through the sound manager. A script of SDL input events
// (mouse moves, clicks, a drag, typed text) goes through the window layer into the manager, then the back
// buffer is saved.
//
//   widgetdemo --screenshot <file.png> [--opengl]
//
// The pictures, the click sample and a copy of DejaVu Sans (as the system folder's "arial.ttf", the
// widgets' default font) are made at start in the folder "widgetdemo-assets" under the current folder.
// Runs on a display (xvfb-run); SDL_AUDIODRIVER=dummy is set unless the caller chose a driver.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/sound/KSound.h"
#include "engine/sound/SoundFixtures.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/window/InputScript.h"
#include "platform/window/PlatformWindow.h"
#include "tools/DemoHarness.h"

namespace {

using demo::Px;
using demo::WriteBytes;
using demo::WritePng;
constexpr int kClickSound = 1;
const std::string kAssets = "widgetdemo-assets";

// A rounded button face with a vertical gradient from top to bottom colour and a dark rim.
std::vector<uint32_t> ButtonFace(int w, int h, int r0, int g0, int b0, int r1, int g1, int b1)
{
    std::vector<uint32_t> p(size_t(w) * h);
    const float radius = 10.0f;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float cx = std::min(std::max(x + 0.5f, radius), w - radius);
            const float cy = std::min(std::max(y + 0.5f, radius), h - radius);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            const float t = float(y) / float(h - 1);
            uint32_t c = Px(int(r0 + (r1 - r0) * t), int(g0 + (g1 - g0) * t), int(b0 + (b1 - b0) * t));
            if (d > radius - 2.0f) c = Px(30, 25, 20);
            if (d > radius) c = Px(0, 0, 0, 0);
            p[size_t(y) * w + size_t(x)] = c;
        }
    return p;
}

bool MakeAssets()
{
    mkdir(kAssets.c_str(), 0755);
    mkdir((kAssets + "/fonts").c_str(), 0755);
    bool ok = WritePng(kAssets + "/button.png", 160, 44, ButtonFace(160, 44, 90, 140, 210, 40, 70, 140));
    ok = WritePng(kAssets + "/button_over.png", 160, 44, ButtonFace(160, 44, 130, 180, 240, 60, 100, 180)) && ok;
    ok = WritePng(kAssets + "/button_down.png", 160, 44, ButtonFace(160, 44, 30, 60, 120, 70, 110, 190)) && ok;

    // The dialog's frame: a nine-cell box with a gold border and a dark translucent middle.
    std::vector<uint32_t> frame(48 * 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 48; x++) {
            const int edge = std::min(std::min(x, y), std::min(47 - x, 47 - y));
            frame[size_t(y) * 48 + size_t(x)] = edge < 2   ? Px(40, 30, 10)
                                                : edge < 6 ? Px(220, 180, 90)
                                                : edge < 8 ? Px(120, 90, 40)
                                                           : Px(38, 44, 66, 235);
        }
    ok = WritePng(kAssets + "/frame.png", 48, 48, frame) && ok;

    // Checkbox images: an empty box and a ticked one.
    for (int checked = 0; checked < 2; checked++) {
        std::vector<uint32_t> box(24 * 24);
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 24; x++) {
                const int edge = std::min(std::min(x, y), std::min(23 - x, 23 - y));
                uint32_t c = edge < 2 ? Px(220, 220, 230) : Px(50, 55, 70);
                const bool tick = checked && ((x >= 5 && x <= 10 && std::abs(y - (x + 8)) <= 1) ||
                                              (x >= 10 && x <= 19 && std::abs(y - (28 - x)) <= 1));
                if (tick) c = Px(120, 240, 120);
                box[size_t(y) * 24 + size_t(x)] = c;
            }
        ok = WritePng(kAssets + (checked ? "/checked.png" : "/unchecked.png"), 24, 24, box) && ok;
    }

    // Slider track (three cells across: left end, middle, right end) and thumb.
    std::vector<uint32_t> track(30 * 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 30; x++) {
            const bool rim = y == 0 || y == 9;
            track[size_t(y) * 30 + size_t(x)] = rim ? Px(20, 20, 30) : Px(100 + y * 8, 100 + y * 8, 120 + y * 8);
        }
    ok = WritePng(kAssets + "/track.png", 30, 10, track) && ok;
    std::vector<uint32_t> thumb(20 * 28);
    for (int y = 0; y < 28; y++)
        for (int x = 0; x < 20; x++) {
            const int edge = std::min(std::min(x, y), std::min(19 - x, 27 - y));
            thumb[size_t(y) * 20 + size_t(x)] = edge < 2 ? Px(60, 30, 10) : Px(250, 190 - y * 3, 60);
        }
    ok = WritePng(kAssets + "/thumb.png", 20, 28, thumb) && ok;

    // The click: a short 880 Hz tone with a fast decay.
    std::vector<int16_t> tone = soundfixtures::Tone(1, 22050, 0.08, 880.0);
    for (size_t i = 0; i < tone.size(); i++) tone[i] = int16_t(tone[i] * std::exp(-double(i) / 400.0));
    const auto wav = soundfixtures::SimpleWav(1, 22050, tone);
    ok = WriteBytes(kAssets + "/click.wav", wav.data(), wav.size()) && ok;

    // The system TrueType font under the name the widgets' default fonts ask for.
    return demo::CopySansFont(kAssets + "/fonts/arial.ttf") && ok;
}

// The sound manager with a look at a slot's engine sound, to see whether a play reached it.
class DemoSoundManager : public Sexy::SoundManager {
public:
    KSound* Sound(int id) const { return mSamples[id].sound; }
};

// The demo's host, with no images by identifier, the assets' fonts folder and sample plays.
class DemoHost : public demo::WidgetsHost {
public:
    DemoHost() : WidgetsHost(u"widgetdemo-assets/fonts/") {}

    DemoSoundManager* sounds = nullptr;
    int plays = 0;

    void PlaySample(int id, bool, int) override
    {
        if (!sounds) return;
        sounds->PlaySample(id);
        KSound* sound = sounds->Sound(id);
        for (int i = 0; sound && i < KSound::kMaxInstances; i++) {
            plat::SoundBuffer* buffer = sound->getBuffer(i);
            uint32_t status = 0;
            if (buffer && buffer->getStatus(&status) >= 0 && (status & plat::DSBSTATUS_PLAYING)) {
                plays++;
                break;
            }
        }
    }
};

// Listens to every widget of the dialog and keeps a line of what happened for the status bar.
class DemoListener : public Sexy::ButtonListener,
                     public Sexy::CheckboxListener,
                     public Sexy::EditListener,
                     public Sexy::ListListener,
                     public Sexy::SliderListener {
public:
    std::vector<std::string> log;
    Sexy::ListWidget* names = nullptr;

    void ButtonPress(Sexy::ButtonWidget* button) override { log.push_back("pressed " + button->mName); }
    void CheckboxChecked(Sexy::Checkbox*, bool checked) override
    {
        log.push_back(checked ? "checkbox on" : "checkbox off");
    }
    void EditWidgetText(const std::string& name, const std::u16string& text) override
    {
        log.push_back(name + " = " + std::string(text.begin(), text.end()));
    }
    void ListClicked(const std::string& name, int32_t index, int32_t) override
    {
        if (names) {
            names->SetSelect(index);
            names->SetHilite(index);
        }
        log.push_back(name + " row " + std::to_string(index));
    }
    void SliderVal(Sexy::Slider*, double value) override { lastSlider = value; }

    double lastSlider = -1.0;
};

Sexy::WidgetManager* gManager = nullptr;

// The window layer's events handed to the widget manager, as the application does.
bool ForwardEvent(KWindowEvent* e)
{
    if (!gManager) return true;
    const int32_t clicks = e->button == 2 ? -1 : e->button == 3 ? 3 : 1;
    switch (e->kind) {
    case K_EVENT_MOUSE_MOVE: gManager->MouseMoveEvent(e->x, e->y); break;
    case K_EVENT_MOUSE_DOWN: gManager->MouseDown(e->x, e->y, clicks); break;
    case K_EVENT_MOUSE_DOUBLECLICK: gManager->MouseDown(e->x, e->y, clicks == 1 ? 2 : clicks); break;
    case K_EVENT_MOUSE_UP: gManager->MouseUp(e->x, e->y, clicks); break;
    case K_EVENT_MOUSE_WHEEL: gManager->MouseWheel(e->wheelDelta / 120); break;
    case K_EVENT_KEY_DOWN: gManager->KeyDown(e->keyIndex); break;
    case K_EVENT_KEY_UP: gManager->KeyUp(e->keyIndex); break;
    case K_EVENT_CHAR: gManager->KeyChar(char16_t(e->character)); break;
    default: break;
    }
    return true;
}

struct Demo {
    std::unique_ptr<Sexy::SexyImage> button, buttonOver, buttonDown, frame, unchecked, checked, track, thumb;
    std::unique_ptr<Sexy::SexyFont> font, small;
    DemoListener listener;
    Sexy::WidgetManager manager;
    Sexy::Dialog* dialog = nullptr;
    Sexy::ButtonWidget *okButton = nullptr, *blinkButton = nullptr, *bevelButton = nullptr;
    Sexy::Checkbox* checkbox = nullptr;
    Sexy::EditWidget* edit = nullptr;
    Sexy::ListWidget *names = nullptr, *values = nullptr;
    Sexy::Slider* slider = nullptr;

    bool Load()
    {
        auto load = [](std::unique_ptr<Sexy::SexyImage>& image, const char* name) {
            image = std::make_unique<Sexy::SexyImage>();
            // Frame-based drawing (buttons, checkbox, thumb, dialog box) needs the image's cels.
            if (image->Load(kAssets + "/" + name, false, true, false)) {
                image->EnsureFrames();
                return true;
            }
            std::fprintf(stderr, "widgetdemo: cannot load %s\n", name);
            return false;
        };
        if (!(load(button, "button") && load(buttonOver, "button_over") && load(buttonDown, "button_down") &&
              load(frame, "frame") && load(unchecked, "unchecked") && load(checked, "checked") &&
              load(track, "track") && load(thumb, "thumb")))
            return false;
        font = std::make_unique<Sexy::SexyFont>(u"FONT_DEMO", u"widgetdemo-assets/fonts/arial.ttf");
        font->SetTrueTypeSize(16);
        small = std::make_unique<Sexy::SexyFont>(u"FONT_DEMO_SMALL", u"widgetdemo-assets/fonts/arial.ttf");
        small->SetTrueTypeSize(13);
        return font->GetTextFace() != nullptr;
    }

    void Build()
    {
        const Sexy::TRect<int32_t> screen(0, 0, demo::kWidth, demo::kHeight);
        manager.SetArea(screen, screen);

        dialog = new Sexy::Dialog("demo", false);
        dialog->mBackgroundImage = frame.get();
        dialog->Resize(112, 60, 800, 620);
        manager.AddDialog("demo", dialog);

        const int32_t textColors[][3] = {{255, 255, 255}, {255, 240, 160}};
        auto imageButton = [&](const std::string& name, const char16_t* label, int x, int y) {
            auto* b = new Sexy::ButtonWidget(name, &listener, -1, kClickSound);
            b->mButtonImage = button.get();
            b->mOverImage = buttonOver.get();
            b->mDownImage = buttonDown.get();
            b->SetFont(font.get());
            b->mLabel = label;
            b->SetColors(textColors, 2);
            b->Resize(x, y, 160, 44);
            dialog->AddWidget(b);
            return b;
        };
        okButton = imageButton("ok", u"OK", 40, 540);
        blinkButton = imageButton("blink", u"Blinking", 220, 540);
        blinkButton->blinkForever = true;
        blinkButton->StartBlink(0);

        bevelButton = new Sexy::ButtonWidget("bevel", &listener, -1, kClickSound);
        const int32_t bevel[][3] = {{20, 20, 20},    {0, 0, 120},     {60, 60, 60},
                                    {250, 250, 250}, {150, 150, 150}, {200, 200, 200}};
        bevelButton->SetColors(bevel, 6);
        bevelButton->SetFont(nullptr);  // the default font: the system folder's "arial.ttf" at 12
        bevelButton->mLabel = u"Bevel (default font)";
        bevelButton->Resize(400, 546, 180, 32);
        dialog->AddWidget(bevelButton);

        checkbox = new Sexy::Checkbox(unchecked.get(), checked.get(), "sound", &listener);
        checkbox->Resize(40, 80, 24, 24);
        dialog->AddWidget(checkbox);

        edit = new Sexy::EditWidget("city", &listener);
        edit->SetFont(font.get(), nullptr);
        // Background, outline, text, caret and selection, selected text.
        const int32_t editColors[][3] = {{250, 250, 245}, {90, 90, 110}, {20, 20, 30}, {60, 90, 200}, {255, 255, 255}};
        edit->SetColors(editColors, 5);
        edit->Resize(40, 150, 320, 28);
        dialog->AddWidget(edit);

        names = new Sexy::ListWidget("names", font.get(), &listener);
        values = new Sexy::ListWidget("values", font.get(), &listener);
        names->mNextList = values;
        values->mPrevList = names;
        const int32_t listColors[][3] = {
            {30, 34, 50}, {200, 200, 220}, {235, 235, 235}, {255, 220, 120}, {70, 90, 160}};
        for (Sexy::ListWidget* list : {names, values}) {
            list->SetColors(listColors, 5);
            list->mLeftMargin = 6;
            list->mTopMargin = 4;
            // The filled background marks the column; the outline would sit inside it by the margins.
            list->mDrawOutline = false;
        }
        names->Resize(420, 80, 200, 200);
        values->Resize(620, 80, 120, 200);
        dialog->AddWidget(names);
        dialog->AddWidget(values);
        const char16_t* rows[][2] = {{u"Granary", u"120"}, {u"Sawmill", u"45"}, {u"Quarry", u"80"},
                                     {u"Market", u"300"},  {u"Chapel", u"150"}, {u"Well", u"20"}};
        for (const auto& r : rows) {
            Sexy::ListWidget::Row row(new Sexy::ListItem("row"));
            row->mText = r[0];
            const int32_t index = names->AddLine(row, false);
            // The chained column got a "-" row in the same look; it takes the value.
            values->GetItem(index)->mText = r[1];
        }
        listener.names = names;

        slider = new Sexy::Slider(track.get(), thumb.get(), "volume", &listener);
        slider->Resize(40, 240, 320, 30);
        slider->SetValue(0.2);
        dialog->AddWidget(slider);
    }

    void DrawLabels(Sexy::Graphics& g)
    {
        const int ox = dialog->mX, oy = dialog->mY;
        g.SetFont(font.get());
        g.SetColor(Sexy::Color(255, 230, 150));
        g.DrawString(u"Harrowind widgets", ox + 40, oy + 30);
        g.SetFont(small.get());
        g.SetColor(Sexy::Color(220, 220, 230));
        g.DrawString(u"Sound on clicks", ox + 74, oy + 86);
        g.DrawString(u"City name", ox + 40, oy + 130);
        g.DrawString(u"Volume", ox + 40, oy + 220);
        g.DrawString(u"Buildings (two chained lists)", ox + 420, oy + 58);
        char line[160];
        std::snprintf(line, sizeof line, "slider %.2f   checkbox %s   selected row %d", slider->mValue,
                      checkbox->IsChecked() ? "on" : "off", names->mSelectIndex);
        g.DrawString(std::u16string(line, line + std::strlen(line)), ox + 40, oy + 320);
        int y = oy + 350;
        for (size_t i = listener.log.size() > 8 ? listener.log.size() - 8 : 0; i < listener.log.size(); i++, y += 20)
            g.DrawString(std::u16string(listener.log[i].begin(), listener.log[i].end()), ox + 40, y);
    }
};

void Frame(KWindow* window, Demo& demo, DemoSoundManager& sounds, bool flip)
{
    window->processEvents();
    demo.manager.UpdateFrame();
    sounds.Update();
    demo::BeginFrame(window, 0.12f, 0.13f, 0.2f);
    Sexy::Graphics g;
    g.SetColor(Sexy::Color(30, 34, 52));
    g.FillRect(0, 0, demo::kWidth, demo::kHeight);
    demo.manager.MarkAllDirty();
    demo.manager.DrawScreen(&g);
    demo.DrawLabels(g);
    if (flip) window->flipBackBuffer(true);
}

bool Run(bool opengl, const char* path)
{
    if (!MakeAssets()) {
        std::fprintf(stderr, "widgetdemo: cannot write the assets\n");
        return false;
    }
    std::unique_ptr<KWindow> window = demo::OpenWindow(opengl, "Harrowind widget demo");
    if (!window) return false;
    DemoHost host;
    host.window = window.get();
    Sexy::SetWidgetsHost(&host);
    bool saved = false;
    {
        DemoSoundManager sounds;
        KSound::setGlobalVolumes(100, 100);
        if (!sounds.LoadSample(kClickSound, u"widgetdemo-assets/click", 100, 4))
            std::fprintf(stderr, "widgetdemo: cannot load the click sample\n");
        host.sounds = &sounds;
        auto demo = std::make_unique<Demo>();
        if (!demo->Load()) {
            Sexy::SetWidgetsHost(nullptr);
            return false;
        }
        demo->Build();
        gManager = &demo->manager;
        window->setEventHandler(ForwardEvent);

        auto* handle = static_cast<plat::PlatformWindow*>(window->getWindowHandle());
        plat::InputEvents input(SDL_GetWindowID(handle->sdlWindow()));
        auto frames = [&](int count) {
            for (int i = 0; i < count; i++) Frame(window.get(), *demo, sounds, true);
        };
        const int dx = demo->dialog->mX, dy = demo->dialog->mY;
        frames(2);
        // Click the OK button.
        input.Move(dx + 120, dy + 562);
        frames(2);
        input.Button(true, dx + 120, dy + 562);
        frames(2);
        input.Button(false, dx + 120, dy + 562);
        frames(2);
        // Tick the checkbox.
        input.Move(dx + 52, dy + 92);
        input.Button(true, dx + 52, dy + 92);
        input.Button(false, dx + 52, dy + 92);
        frames(2);
        // Focus the edit field and type a name, correcting one letter.
        input.Move(dx + 100, dy + 164);
        input.Button(true, dx + 100, dy + 164);
        input.Button(false, dx + 100, dy + 164);
        frames(2);
        input.Text("Harrowmere");
        input.Key(SDLK_BACKSPACE);
        input.Text("e Vale");
        input.Key(SDLK_RETURN);
        frames(2);
        // Drag the slider's thumb to about three quarters.
        const int thumbX = dx + 40 + 5 + int(demo->slider->mValue * (320 - 10 - 20)) + 10;
        input.Move(thumbX, dy + 255);
        frames(1);
        input.Button(true, thumbX, dy + 255);
        frames(1);
        for (int step = 1; step <= 10; step++) {
            input.Move(thumbX + step * 16, dy + 255);
            frames(1);
        }
        input.Button(false, thumbX + 160, dy + 255);
        frames(2);
        // Select the third row of the list.
        const int rowHeight = demo->font->GetHeight();
        const int thirdRow = dy + 80 + 4 + 2 * rowHeight + rowHeight / 2;
        input.Move(dx + 480, thirdRow);
        frames(1);
        input.Button(true, dx + 480, thirdRow);
        input.Button(false, dx + 480, thirdRow);
        frames(2);
        // Click the bevel button.
        input.Move(dx + 490, dy + 562);
        input.Button(true, dx + 490, dy + 562);
        input.Button(false, dx + 490, dy + 562);
        frames(2);
        // Rest the mouse over the fifth row of the chained column: both columns show the hover.
        input.Move(dx + 680, dy + 80 + 4 + 4 * rowHeight + rowHeight / 2);
        frames(3);
        // Catch the blinking button mid-blink.
        for (int i = 0; i < 150 && demo->blinkButton->mBlinkValue < 160.0f; i++) frames(1);
        Frame(window.get(), *demo, sounds, false);
        saved = window->saveBackBuffer(path, K_IMAGE_PNG, 0, 0);
        window->flipBackBuffer(true);

        const std::u16string& text = demo->edit->mText;
        std::printf("edit text \"%s\", checkbox %s, slider %.2f, selected row %d, hovered row %d, click plays %d\n",
                    std::string(text.begin(), text.end()).c_str(), demo->checkbox->IsChecked() ? "on" : "off",
                    demo->slider->mValue, demo->names->mSelectIndex, demo->values->mHoverIndex, host.plays);
        for (const std::string& line : demo->listener.log) std::printf("  %s\n", line.c_str());

        window->setEventHandler(nullptr);
        gManager = nullptr;
        // The dialog does not own its children: delete them before the dialog goes, the chained lists
        // unlinked first (a list does not unlink itself from its chain).
        demo->names->mNextList = nullptr;
        demo->values->mPrevList = nullptr;
        demo->dialog->RemoveAllWidgets(true, true);
        demo->manager.KillAllDialogs();
        demo.reset();
        host.sounds = nullptr;
    }
    Sexy::SetWidgetsHost(nullptr);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    demo::Options options;
    for (int i = 1; i < argc; ++i) demo::ReadOption(argc, argv, i, options);
    if (!options.shot) {
        std::fprintf(stderr, "usage: widgetdemo --screenshot <file.png> [--opengl]\n");
        return 2;
    }
    return demo::Finish(Run(options.opengl, options.shot), options.shot);
}
