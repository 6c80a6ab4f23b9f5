#pragma once
// A dialog whose look, placement and controls come from a `dialog` element of the dialog description
// file. The controls are not children of the dialog widget: they are top-level widgets of the widget
// manager in screen coordinates, added and removed with the dialog, moved, shown and hidden with it.
// Keys and mouse releases become named commands through OnCommand, which a deriving dialog receives.
//
// A box fits what it holds. A control described with fit="1" (a text, a list) is as high as what it holds
// (a text's lines, a list's rows), never higher than its description makes it, and the controls under it
// move up by what it gives up; a dialog described with fit_bottom="N" keeps N pixels under its lowest shown
// control and is as high as that makes it (one centred on the screen stays centred). The fit is made
// before each draw, so a text, row or control that a script changes or hides leaves no empty band.
//
// BlackWidget is the translucent full-screen layer that the buildings menu puts behind itself. The widget
// manager may delete it before its dialog (at the program's end it deletes every widget it holds, the layer
// first as it stands behind): it then tells its dialog, which no longer has one.
#include <string>
#include <vector>

#include "framework/widgets/Widget.h"
#include "ui/IDialog.h"
#include "ui/ISignalsGeneratorListener.h"
#include "ui/NControl.h"
#include "ui/NSignalsGenerator.h"

namespace Sexy {

class NDialog;

class BlackWidget : public Widget {
public:
    explicit BlackWidget(NDialog* owner = nullptr);
    ~BlackWidget() override;
    void Draw(Graphics* g) override;

    // The dialog that holds this layer, told when the layer is deleted; none once the dialog has gone.
    NDialog* owner = nullptr;
};

class NDialog : public IDialog, public NControl, public ISignalsGeneratorListener {
public:
    explicit NDialog(const std::string& dialogId);
    ~NDialog() override;

    // Builds the dialog from its description. A deriving dialog calls it once, at the end of its own
    // construction. An id that the file does not hold is logged and leaves the dialog empty (no
    // controls, zero size); the answer is then false.
    bool LoadFromXml();
    void CreateControls();
    // Builds a control of a type the factory does not know; none here.
    virtual NControlPtr CreateCustomControl(const yasper::ptr<XmlControl>& description, Widget* parentWidget);

    Widget* GetWidget() override { return this; }
    void OnCommand(NControl* sender, const std::string& command, const std::string& parameter) override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void SetVisible(bool visible) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using Widget::Resize;
    void KeyDown(int32_t key) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;

    // A click on a row of one of the dialog's lists selects that row.
    void ListClicked(const std::string& listId, int32_t index, int32_t clickCount) override;
    // A slider that scrolls one of the dialog's lists scrolls it to its value.
    void SliderVal(Slider* slider, double value) override;

    // The name of an engine key code in the "keycode" command; "__another__" for keys without one.
    static std::string KeyName(int32_t key);
    // The dialog's own generator tells it nothing here; dialogs that queue signals override this.
    void OnGeneratorSignal(const std::string& generator, const std::string& signal) override;

    BlackWidget* blackWidget = nullptr;
    std::string dialogName;
    // Advanced by 10 ms on every update of the dialog.
    NSignalsGenerator signals{"dialog_signals", this};
    // Read by the manager that opens dialogs when it adds this one: added hidden when set.
    bool hiddenAtStart = false;

    // Fits the fitted controls and the dialog to what they hold now (see above); the script dialog's update
    // does it before the frame is drawn, and Draw does it first for a dialog drawn without an update.
    void FitToContents();

private:
    // A control's place in the fit: how far up the fit has moved it, and, for a fitted control, the height
    // its description gives it.
    struct FitPlace {
        Widget* widget = nullptr;
        int32_t shift = 0;
        bool fitted = false;
        int32_t designHeight = 0;
        int32_t givenUp = 0;
    };
    void PrepareFit();
    // Each list that names its scroll bar gets that slider.
    void LinkScrollBars();
    bool IsBuildingsMenu() const { return dialogName == "BuildingsMenu"; }

    std::vector<FitPlace> mFitPlaces;
    // The room kept under the lowest shown control; below 0 the dialog keeps its description's height.
    int32_t mFitBottom = -1;
    bool mFitCentred = false;
};

}  // namespace Sexy
