#pragma once
// The base of every node of the widget tree: an ordered list of children sorted by stacking layer
// (zOrder, back-most first), placement, dirty marking and the recursive update and draw passes. The
// root is the widget manager, where dirty marking spreads to overlapping siblings.
//
// A container never owns its children: its destructor frees only its own list, and whoever deletes a
// widget removes it from its parent first. Children may be removed or reordered while a pass visits
// them; the pass goes on with the next child and visits none twice.

#include <cstdint>
#include <list>
#include <string>

#include "core/TPoint.h"
#include "core/TRect.h"
#include "framework/widgets/FlagModifier.h"
#include "framework/widgets/IFree.h"

namespace Sexy {

class Graphics;
class Widget;
class WidgetManager;

// The overlap of two rectangles; (0, 0, 0, 0) when either extent comes out negative.
TRect<int32_t> IntersectRects(const TRect<int32_t>& a, const TRect<int32_t>& b);

class WidgetContainer : public IFree {
public:
    using WidgetList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    ~WidgetContainer() override = default;

    virtual TRect<int32_t> GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void DisableWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
    virtual void SetFocus(Widget* widget);
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual TPoint<int32_t> GetAbsPos();
    virtual void MarkDirty(Widget* child);
    virtual void MarkDirty();
    virtual void MarkDirtyFull(Widget* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    // The widget manager's report of every mouse move, in screen coordinates, to its newest dialog.
    virtual void MouseMoveHook(int32_t x, int32_t y);
    // The widget manager's report to its newest dialog of a press on a disabled widget, which takes no
    // press itself: the dialog may say why it is disabled.
    virtual void DisabledPressHook(Widget* widget);
    virtual void Update();
    virtual void UpdateAll(PassFlags& pass);
    virtual void UpdateF(float fraction);
    virtual void UpdateFAll(PassFlags& pass, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(PassFlags& pass, Graphics* g);
    virtual Widget* FindWidget(const std::string& name, bool recursive);
    virtual void LanguageReloaded();

    // Removes the widget from this container and deletes it; nothing for null.
    void RemoveAndDeleteWidget(Widget* widget);

    std::string mName;
    WidgetList mChildren;
    WidgetManager* mManager = nullptr;
    WidgetContainer* mParent = nullptr;
    WidgetList::iterator mUpdateIterator = mChildren.end();
    bool mIteratorModified = false;
    FlagModifier mFlagModifier;
    bool mDirty = false;
    bool mSeeThrough = false;
    bool mClips = false;
    uint32_t mLastUpdateCount = 0;
    int32_t mUpdateCount = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mZOrder = 0;

protected:
    // Unlinks the child's node, keeping a running pass on the next node.
    void Unlink(WidgetList::iterator node);
    // Inserts the widget by its layer, the walk starting at the given position.
    void InsertByZOrder(WidgetList::iterator start, Widget* widget);
    WidgetList::iterator FindChild(Widget* widget);
    // Marks dirty each visible child from `from` to the front that overlaps the child.
    void MarkDirtyOverlapping(WidgetList::iterator from, Widget* child);
    // Every attached widget of the subtree is detached: hover, capture, focus and modal references to it
    // are dropped before it leaves the manager.
    void DetachFromManager(Widget* widget);
    bool IsBelowWalk(Widget* a, Widget* b, bool& found);
    void VisitChildren(PassFlags& pass, void (*visit)(Widget*, PassFlags&, void*), void* context);
};

}  // namespace Sexy
