#pragma once
// The mix-in of every control built from the dialog description file. It ties a control to its
// description and its dialog, and lets a container control (a dialog or a column panel) hold controls
// of its own, found by id. Every control is at the same time a Widget; code that holds an NControl
// reaches the widget with a dynamic_cast.
//
// Controls also come from program code, built from an id and a named style; those have no description
// and no parent.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/TRect.h"
#include "platform/yasper.h"
#include "ui/XmlControl.h"

namespace Sexy {

class IDialog;
class NControl;
class SexyImage;
class Widget;
class XmlStyle;

using NControlPtr = yasper::ptr<NControl>;

class NControl {
public:
    NControl() = default;
    NControl(const yasper::ptr<XmlControl>& description, IDialog* parent);
    virtual ~NControl();
    NControl(const NControl&) = delete;
    NControl& operator=(const NControl&) = delete;

    yasper::ptr<XmlControl> GetXmlControl() const { return description; }
    // The control of the id: this control's own map first, then, depth first, each of its controls in
    // creation order; an empty pointer when no control holds the id.
    NControlPtr FindControl(const std::string& id) const;

    std::string type;
    IDialog* parent = nullptr;
    yasper::ptr<XmlControl> description;
    std::map<std::string, NControlPtr, std::less<>> controlMap;
    std::vector<NControlPtr> controlList;

protected:
    // Places the widget from the style's rectangle: against the parent dialog's widget (the control
    // then sits at screen coordinates) or, without a parent, against nothing. Answers the rectangle
    // before the dialog's position is added.
    TRect<int32_t> ApplyRect(Widget* widget, const XmlStyle& style, SexyImage* mainImage) const;
    // The description's own style, or the given one.
    static const XmlStyle& StyleOf(const yasper::ptr<XmlControl>& description, const yasper::ptr<XmlStyle>& given);
};

// The control built for a description's type; an empty pointer for a type no control has.
NControlPtr CreateNControl(const yasper::ptr<XmlControl>& description, IDialog* parent);

}  // namespace Sexy
