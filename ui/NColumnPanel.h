#pragma once
// The column panel: a container control that builds the controls of its own `controls` element and
// stacks them top to bottom, with a gap and an alignment, inside its rectangle. Unlike the dialog's own
// controls, which are top-level widgets in screen coordinates, the panel's children become children of
// the dialog widget when the panel joins the widget manager, so their places are relative to the dialog
// and they move and hide with it. The panel itself draws nothing and takes no input.
#include <string>

#include "framework/widgets/Widget.h"
#include "ui/NControl.h"

namespace Sexy {

class NColumnPanel : public Widget, public NControl {
public:
    NColumnPanel(const yasper::ptr<XmlControl>& description, IDialog* parent);
    ~NColumnPanel() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // Places the panel; the children keep their places (the stack is laid out once, when built).
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using Widget::Resize;

    int32_t gap = 0;
    // 0 centred, 1 bottom, other values top.
    int32_t valign = 0;
    // -1 left, 0 centred, 1 right; other values leave each child's x as it was built.
    int32_t halign = 0;
    // The panel's place relative to its dialog.
    int32_t relX = 0;
    int32_t relY = 0;

private:
    void CreateChildren();
    void LayOut();
    // Calls op(dialog, child) for each child widget, dialog being the parent dialog's widget; nothing
    // while the panel has no dialog.
    template <class Op>
    void WithDialogAndChildren(Op op);
};

}  // namespace Sexy
