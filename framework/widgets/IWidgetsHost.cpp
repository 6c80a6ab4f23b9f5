/*
 * Holds the process-wide pointer to the current host, falling back to a windowless one, and
 * supplies the defaults a host may override: the particle lock, the font manager, the sound switch
 * and the queue of widgets to delete later.
 */
#include "framework/widgets/IWidgetsHost.h"

#include <atomic>

#include "engine/KSysLock.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/MusicSoundBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WindowlessWidgetsHost.h"

namespace Sexy {

namespace {

WindowlessWidgetsHost gWindowlessHost;
std::atomic<IWidgetsHost*> gHost{nullptr};

}  // namespace

KSysLock* IWidgetsHost::GetParticleLock()
{
    static KSysLock lock;
    return &lock;
}

bool IWidgetsHost::IsSoundSuspended()
{
    return MusicSoundBase::IsSoundSuspended();
}

void IWidgetsHost::SetSoundSuspended(bool suspended)
{
    if (suspended)
        MusicSoundBase::SuspendSound();
    else
        MusicSoundBase::ResumeSound();
}

FontManager* IWidgetsHost::GetFontManager()
{
    static FontManager manager;
    return &manager;
}

void IWidgetsHost::DeferDeleteWidget(Widget* widget)
{
    // The search keeps a widget from standing in the list twice, which would delete it twice.
    for (Widget* queued : mDeferredWidgets)
        if (queued == widget) return;
    mDeferredWidgets.push_back(widget);
}

void IWidgetsHost::DeleteDeferredWidgets()
{
    // A destructor may queue more widgets; they are deleted in the same call.
    while (!mDeferredWidgets.empty()) {
        std::vector<Widget*> batch;
        // Swapping the list out first lets destructors append to mDeferredWidgets without
        // invalidating the iterators of the loop below.
        batch.swap(mDeferredWidgets);
        for (Widget* widget : batch) delete widget;
    }
}

IWidgetsHost* GetWidgetsHost()
{
    IWidgetsHost* host = gHost.load();
    return host ? host : &gWindowlessHost;
}

IWidgetsHost* SetWidgetsHost(IWidgetsHost* host)
{
    return gHost.exchange(host);
}

}  // namespace Sexy
