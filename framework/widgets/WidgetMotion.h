#pragma once
// The widgets that stand away from their place on the screen by design: a panel sliding in or out, or
// resting out of sight until it is called. Meanwhile their texts, and their children's, may stand partly
// outside the widgets around them or off the screen, and the text-box check holds those texts to their
// own boxes only. A widget says where it stands as it moves, and says it no more before it goes. Main
// thread only, as drawing is.

namespace Sexy {

class WidgetContainer;

class WidgetMotion {
public:
    static void SetAway(const WidgetContainer* widget, bool away);
    // Whether the widget or any widget around it is away from its place.
    static bool IsAway(const WidgetContainer* widget);
};

}  // namespace Sexy
