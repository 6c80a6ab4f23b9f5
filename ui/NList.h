#pragma once
// The framework's list dressed from the dialog description file: margins, gap, single-click mode, a
// background image drawn under the rows, a selection image (or one cel of it) behind the selected row,
// the item font and the six list colours. Clicks, closing and hover reach the dialog through its list
// listener, or, for a list built by program code from a named style, through the listener given.
//
// A list whose description names a "scrollbar" (the id of a slider of the same dialog) is scrolled by
// that slider; the dialog links the two once its controls are built.
//
// The single-click mode and the row-clipping switch (drawFrame) are the framework list's own public
// fields, so the code that builds a popup list sets them directly.
#include <string>

#include "framework/widgets/ListWidget.h"
#include "ui/NControl.h"

namespace Sexy {

class ListListener;

class NList : public ListWidget, public NControl {
public:
    NList(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NList(const std::string& id, const yasper::ptr<XmlStyle>& style, ListListener* listener);
    ~NList() override;

    // The background image at the list's corner, then the rows.
    void Draw(Graphics* g) override;
    // Every row looks its language strings up again.
    void LanguageReloaded() override;

    SexyImage* backgroundImage = nullptr;
    // The id of the slider that scrolls the list; empty for none.
    std::string scrollBarId;

private:
    void ApplyStyle(const std::string& id, const XmlStyle& style);
};

}  // namespace Sexy
