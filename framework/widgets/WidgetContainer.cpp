/*
 * Holds the children of a node from back to front and carries updates, drawing and dirty marks
 * through the tree. The update and draw passes share VisitChildren, which keeps its place in
 * mUpdateIterator so that Unlink can move it on when the visited child is taken out. Dirty marks
 * climb through mParent to the root, and only there spread to overlapping siblings. Adding and
 * removing pass mManager down a whole subtree; during removal the manager drops its references
 * while the parent links still stand.
 */
#include "framework/widgets/WidgetContainer.h"

#include <algorithm>
#include <iterator>

#include "core/HeldInt32.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace Sexy {

namespace {

// Restores a pass's two flag words when a container's visit ends, also by an exception.
class PassFlagsRestore {
public:
    // The old words are saved before the modifier is applied, so the change covers this container
    // and its subtree but not its siblings. isAbove is deliberately left out: once the modal
    // widget is reached, it stays set for the rest of the pass.
    PassFlagsRestore(PassFlags& pass, const FlagModifier& modifier)
        : mPass(pass), mAbove(pass.aboveFlags), mBelow(pass.belowFlags)
    {
        pass.aboveFlags = modifier.Apply(pass.aboveFlags);
        pass.belowFlags = modifier.Apply(pass.belowFlags);
    }
    ~PassFlagsRestore()
    {
        mPass.aboveFlags = mAbove;
        mPass.belowFlags = mBelow;
    }
    PassFlagsRestore(const PassFlagsRestore&) = delete;
    PassFlagsRestore& operator=(const PassFlagsRestore&) = delete;

private:
    PassFlags& mPass;
    uint32_t mAbove;
    uint32_t mBelow;
};

}  // namespace

// Edges are compared in 64 bits so that x + width cannot wrap. (0,0,10,10) and (5,5,10,10) give
// (5,5,5,5). Rectangles that merely touch give a zero extent at the place of contact, not
// (0,0,0,0).
TRect<int32_t> IntersectRects(const TRect<int32_t>& a, const TRect<int32_t>& b)
{
    const int64_t left = std::max(a.x, b.x);
    const int64_t top = std::max(a.y, b.y);
    const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right - left < 0 || bottom - top < 0) return TRect<int32_t>(0, 0, 0, 0);
    return TRect<int32_t>(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

TRect<int32_t> WidgetContainer::GetRect()
{
    return TRect<int32_t>(mX, mY, mWidth, mHeight);
}

// Each rectangle is in its own parent's coordinates, so the answer has meaning only for siblings.
bool WidgetContainer::Intersects(WidgetContainer* other)
{
    return GetRect().Intersects(other->GetRect());
}

WidgetContainer::WidgetList::iterator WidgetContainer::FindChild(Widget* widget)
{
    return std::find(mChildren.begin(), mChildren.end(), widget);
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return FindChild(widget) != mChildren.end();
}

void WidgetContainer::Unlink(WidgetList::iterator node)
{
    // Moving on before the erase keeps VisitChildren from stepping from a dead node; the flag
    // tells it that the step has been made.
    if (node == mUpdateIterator) {
        mUpdateIterator = std::next(node);
        mIteratorModified = true;
    }
    mChildren.erase(node);
}

// The list stays sorted by mZOrder, and start decides the place among equals. Starting at the end
// puts the widget in front of its layer: a 0 added to 0, 0, 5 lands just before the 5. Starting at
// the beginning stops at the first equal child and puts the widget behind it.
void WidgetContainer::InsertByZOrder(WidgetList::iterator start, Widget* widget)
{
    const int32_t z = widget->mZOrder;
    WidgetList::iterator at = start;
    if (at != mChildren.end()) {
        while (at != mChildren.end() && (*at)->mZOrder < z) ++at;
        if (at != mChildren.end() && (*at)->mZOrder == z) {
            mChildren.insert(at, widget);
            return;
        }
    }
    // Only strictly higher layers are passed on the way back, so the widget stays in front of its
    // equals.
    while (at != mChildren.begin()) {
        WidgetList::iterator before = std::prev(at);
        if ((*before)->mZOrder <= z) break;
        at = before;
    }
    mChildren.insert(at, widget);
}

// Null and repeated adds are ignored. mParent is overwritten without unlinking from a former
// parent, so the caller removes the widget from there first.
void WidgetContainer::AddWidget(Widget* widget)
{
    if (!widget || HasWidget(widget)) return;
    InsertByZOrder(mChildren.end(), widget);
    widget->mManager = mManager;
    widget->mParent = this;
    // In a container that has no manager yet, the hook waits until AddedToManager comes down from
    // an ancestor.
    if (mManager) {
        widget->AddedToManager(mManager);
        widget->MarkDirtyFull();
        mManager->RehupMouse();
    }
    MarkDirty();
}

// Descendants go first, each with its links still in place. The base RemovedFromManager walks the
// children again, so an override of that hook can run more than once for the same widget and must
// bear it.
void WidgetContainer::DetachFromManager(Widget* widget)
{
    const WidgetList children = widget->mChildren;
    for (Widget* child : children)
        if (child->mManager) DetachFromManager(child);
    WidgetManager* manager = widget->mManager;
    // Runs before mManager is cleared, because the leave hooks may still need it, for instance to
    // reset the hand cursor.
    manager->DisableWidget(widget);
    manager->ForgetModalReferences(widget);
    manager->ForgetDialog(widget);
    widget->RemovedFromManager(manager);
    widget->MarkDirtyFull();
    widget->mManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    if (FindChild(widget) == mChildren.end()) return;
    // Detaching needs mParent: the release of held buttons works out the absolute position, and
    // MarkDirtyFull climbs through it to redraw what was covered.
    if (widget->mManager) DetachFromManager(widget);
    widget->mParent = nullptr;
    // The detaching hooks may have changed the list; the node is looked up again.
    WidgetList::iterator node = FindChild(widget);
    if (node != mChildren.end()) Unlink(node);
}

void WidgetContainer::DisableWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    // Taking the front child each time needs no iterator, so removal hooks may change the list
    // meanwhile.
    while (!mChildren.empty()) {
        Widget* child = mChildren.front();
        RemoveWidget(child);
        // A container does not delete its children, so the subtree is emptied before the child
        // itself goes. Without recursive, grandchildren are neither unlinked nor deleted.
        if (recursive) child->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets) delete child;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

// Depth-first from the back: whichever of the two is met first is the lower one, so a parent is
// below its descendants, and a widget counts as below itself. found separates "b came first" from
// "neither is in this subtree".
bool WidgetContainer::IsBelowWalk(Widget* a, Widget* b, bool& found)
{
    for (Widget* child : mChildren) {
        if (child == a) {
            found = true;
            return true;
        }
        if (child == b) {
            found = true;
            return false;
        }
        const bool below = child->IsBelowWalk(a, b, found);
        if (found) return below;
    }
    return false;
}

bool WidgetContainer::IsBelow(Widget* a, Widget* b)
{
    bool found = false;
    return IsBelowWalk(a, b, found);
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mChildren) {
        // Setting the flag first makes the child's own MarkDirty stop at once in its parent, so
        // the walk does not climb to the root again for each node.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

// Moves only within the layer; mZOrder is unchanged, so children of higher layers stay in front.
void WidgetContainer::BringToFront(Widget* widget)
{
    if (!HasWidget(widget)) return;
    Unlink(FindChild(widget));
    InsertByZOrder(mChildren.end(), widget);
    widget->ZOrderChanged();
}

void WidgetContainer::BringToBack(Widget* widget)
{
    if (!HasWidget(widget)) return;
    Unlink(FindChild(widget));
    InsertByZOrder(mChildren.begin(), widget);
    widget->ZOrderChanged();
}

// A reference that is not a child, or is the widget itself, gives the end position, and the widget
// goes to the front of its layer. A reference in another layer cannot pull the widget out of its
// own.
void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    if (!HasWidget(widget)) return;
    Unlink(FindChild(widget));
    InsertByZOrder(FindChild(reference), widget);
    widget->ZOrderChanged();
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    if (!HasWidget(widget)) return;
    Unlink(FindChild(widget));
    WidgetList::iterator start = FindChild(reference);
    // One step past the reference, unless it was not found; the end position must not be advanced.
    if (start != mChildren.end()) ++start;
    InsertByZOrder(start, widget);
    widget->ZOrderChanged();
}

TPoint<int32_t> WidgetContainer::GetAbsPos()
{
    TPoint<int32_t> position(mX, mY);
    if (mParent) {
        // Held, not wrapped: widgets stand wherever a dialog file or a script puts them.
        const TPoint<int32_t> parent = mParent->GetAbsPos();
        position.x = HoldInt32(int64_t(position.x) + parent.x);
        position.y = HoldInt32(int64_t(position.y) + parent.y);
    }
    return position;
}

// The early return also ends the mutual recursion with MarkDirtyOverlapping, since each child is
// flagged before its neighbours are looked at.
void WidgetContainer::MarkDirty(Widget* child)
{
    if (child->mDirty) return;
    MarkDirty();
    child->mDirty = true;
    if (mParent) return;
    // What lies behind a see-through child shows in it, so the siblings behind must be drawn again
    // too.
    if (child->mSeeThrough) {
        MarkDirtyFull(child);
        return;
    }
    WidgetList::iterator node = FindChild(child);
    if (node == mChildren.end()) return;
    // Only siblings after the child are painted over it, so the walk starts one past its node.
    MarkDirtyOverlapping(++node, child);
}

void WidgetContainer::MarkDirtyOverlapping(WidgetList::iterator from, Widget* child)
{
    for (; from != mChildren.end(); ++from) {
        Widget* sibling = *from;
        if (sibling->mVisible && sibling->Intersects(child)) MarkDirty(sibling);
    }
}

// The cast holds because AddWidget sets mParent, and it takes a Widget.
void WidgetContainer::MarkDirty()
{
    if (mParent)
        mParent->MarkDirty(static_cast<Widget*>(this));
    else
        mDirty = true;
}

// Used when what lies behind may be exposed. The root walks back from the child, marking
// overlapping siblings, until an opaque one covers the child's whole on-screen part; nothing
// further back can show there.
void WidgetContainer::MarkDirtyFull(Widget* child)
{
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent) return;
    const WidgetList::iterator node = FindChild(child);
    if (node == mChildren.end()) return;
    const TRect<int32_t> area = IntersectRects(child->GetRect(), TRect<int32_t>(0, 0, mWidth, mHeight));
    for (WidgetList::iterator back = node; back != mChildren.begin();) {
        --back;
        Widget* sibling = *back;
        if (!sibling->mVisible) continue;
        // Two opposite corners are enough for a rectangle: an area of (10,10,20,20) tests (10,10)
        // and (29,29).
        if (!sibling->mTranslucent && !sibling->mSeeThrough && sibling->Contains(area.x, area.y) &&
            sibling->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
            sibling->MarkDirty();
            break;
        }
        if (sibling->Intersects(child)) MarkDirty(sibling);
    }
    // Starts at the child itself, which is already dirty and so is passed over.
    MarkDirtyOverlapping(node, child);
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent)
        mParent->MarkDirtyFull(static_cast<Widget*>(this));
    else
        mDirty = true;
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    // Works on a copy, as the hooks may add or remove children. An override has to call this base
    // version, or the subtree never learns its manager.
    const WidgetList children = mChildren;
    for (Widget* child : children) {
        child->mManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    const WidgetList children = mChildren;
    for (Widget* child : children) {
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->mManager = nullptr;
    }
    if (manager->mPopupWidget == this) manager->mPopupWidget = nullptr;
}

void WidgetContainer::MouseMoveHook(int32_t, int32_t)
{
    // Only dialogs that follow the mouse across the whole screen (the script dialogs) take the report;
    // any other widget hears the mouse through its own MouseMove.
}

void WidgetContainer::DisabledPressHook(Widget*)
{
    // Only dialogs whose scripts say why a control is disabled (the script dialogs) take the report; a
    // press on a disabled widget does nothing else.
}

void WidgetContainer::Update()
{
    mUpdateCount++;
}

// Every pass goes through here. Reaching the base modal widget flips isAbove, so that widget and
// the siblings in front of it count as above. mManager is tested for each child because a hook may
// have detached this container.
void WidgetContainer::VisitChildren(PassFlags& pass, void (*visit)(Widget*, PassFlags&, void*), void* context)
{
    mUpdateIterator = mChildren.begin();
    while (mUpdateIterator != mChildren.end()) {
        mIteratorModified = false;
        Widget* child = *mUpdateIterator;
        if (mManager && child == mManager->mBaseModalWidget) pass.isAbove = true;
        visit(child, pass, context);
        if (!mIteratorModified) ++mUpdateIterator;
    }
    mIteratorModified = false;
}

void WidgetContainer::UpdateAll(PassFlags& pass)
{
    PassFlagsRestore restore(pass, mFlagModifier);
    if (pass.Effective() & kWidgetFlagMarkDirty) MarkDirty();
    if (!mManager) return;
    const uint32_t count = uint32_t(mManager->mUpdateCount);
    // The frame count lets Update run once a frame, even if reordering brings the widget up twice
    // in a pass.
    if ((pass.Effective() & kWidgetFlagUpdate) && count != mLastUpdateCount) {
        mLastUpdateCount = count;
        Update();
    }
    VisitChildren(
        pass, [](Widget* child, PassFlags& flags, void*) { child->UpdateAll(flags); }, nullptr);
}

void WidgetContainer::UpdateF(float) {}

// Has no frame count check, so UpdateF runs at each visit. The fraction travels by address through
// the untyped context.
void WidgetContainer::UpdateFAll(PassFlags& pass, float fraction)
{
    if (!mManager) return;
    PassFlagsRestore restore(pass, mFlagModifier);
    if (pass.Effective() & kWidgetFlagUpdate) UpdateF(fraction);
    VisitChildren(
        pass,
        [](Widget* child, PassFlags& flags, void* value) { child->UpdateFAll(flags, *static_cast<float*>(value)); },
        &fraction);
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(PassFlags& pass, Graphics* g)
{
    if (!mManager) return;
    PassFlagsRestore restore(pass, mFlagModifier);
    const uint32_t flags = pass.Effective();
    if (mClips && (flags & kWidgetFlagClip)) g->ClipRect(0, 0, mWidth, mHeight);
    g->SetTextBox(TRect<int32_t>(0, 0, mWidth, mHeight), this);
    if (mChildren.empty()) {
        // A leaf needs no state of its own here, since the caller restores the graphics state
        // after DrawAll.
        if (flags & kWidgetFlagDraw) Draw(g);
        return;
    }
    if (flags & kWidgetFlagDraw) {
        // Keeps colour, clip or translation changes made by Draw from reaching the children.
        g->PushState();
        Draw(g);
        g->PopState();
    }
    VisitChildren(
        pass,
        [](Widget* child, PassFlags& flags, void* graphics) {
            if (!child->mVisible) return;
            Graphics* g = static_cast<Graphics*>(graphics);
            g->PushState();
            // Moves the origin to the child's corner, so each Draw works in its own coordinates.
            g->Translate(child->mX, child->mY);
            child->DrawAll(flags, g);
            child->mDirty = false;
            g->PopState();
        },
        g);
}

// Searches depth-first from the back and returns the first match; the container's own name is not
// tested.
Widget* WidgetContainer::FindWidget(const std::string& name, bool recursive)
{
    for (Widget* child : mChildren) {
        if (child->mName == name) return child;
        if (recursive) {
            Widget* found = child->FindWidget(name, recursive);
            if (found) return found;
        }
    }
    return nullptr;
}

void WidgetContainer::LanguageReloaded()
{
    // The copy lets a child change the list during its reload, but a child must not delete a
    // sibling still to be visited.
    const WidgetList children = mChildren;
    for (Widget* child : children) child->LanguageReloaded();
}

// The widget is deleted even when it is not a child of this container.
void WidgetContainer::RemoveAndDeleteWidget(Widget* widget)
{
    if (!widget) return;
    RemoveWidget(widget);
    delete widget;
}

}  // namespace Sexy
