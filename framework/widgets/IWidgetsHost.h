#pragma once
// What the drawing code, images and fonts need of the application object (`Sexy::SexyAppBase`, which
// implements this interface and installs itself with SetWidgetsHost at start-up):
// - the logical size (1024 x 768) and the window (null before it exists);
// - the display-mode counter, raised at every switch between windowed and full screen;
// - the resource manager's getters by identifier, which raise ResourceManagerException for a resource
//   that is unknown or not loaded;
// - the global name table: a resource name resolved to its identifier, entered on first use;
// - the image manager, the system fonts folder and the clipboard;
// - the particle library, its device adapter and the second lock (the particle lock), which the particle
//   effects hold around loading an effect file and starting an effect, and the particle texture table
//   around every use;
// - what the widget manager and the widgets ask: the input block, the cursor, the window's activity,
//   sound samples and deferred deletion.
// Every operation that answers for the application is pure, so an application that misses one does not
// compile. Until an application installs itself, the windowless host (WindowlessWidgetsHost.h) answers.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/SharedItemRef.h"

class KWindow;
class KSysLock;

namespace PyroParticles {
class IPyroParticleLibrary;
class CGraphics_RurAze;
}  // namespace PyroParticles

namespace Sexy {

class SexyImage;
class SexyFont;
class ImageManager;
class FontManager;
class Widget;

class IWidgetsHost {
public:
    virtual ~IWidgetsHost() = default;
    virtual int32_t GetAppWidth() = 0;
    virtual int32_t GetAppHeight() = 0;
    virtual KWindow* GetWindow() = 0;
    virtual int32_t GetDisplayModeCounter() = 0;
    virtual SharedItemRef<SexyImage> GetImageThrow(const std::u16string& id) = 0;
    virtual SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id) = 0;
    // The image's handle when the resource is known and loaded; an empty handle otherwise. Never loads.
    virtual SharedItemRef<SexyImage> GetLoadedImage(const std::u16string& id) = 0;
    // The value the resource manifest gives the image resource's attribute of that name (geometry of the
    // picture that drawing code needs); empty when the resource or the attribute is not there.
    virtual std::u16string GetImageAttribute(const std::u16string& id, const std::string& attribute) = 0;
    // The identifier the table holds for the name; a missing name is entered as its own widened text.
    virtual std::u16string ResolveGlobalName(const std::string& name) = 0;
    // The application's image manager (font pages are shared through it).
    virtual ImageManager* GetImageManager() = 0;
    virtual std::u16string GetSystemFontsFolder() = 0;
    virtual void CopyToClipboard(const std::u16string& text) = 0;
    // The clipboard's text; empty when there is none.
    virtual std::u16string GetClipboardText() = 0;
    // A lock of the process's own unless the host has its own; a host may answer null, and callers then
    // do not lock.
    virtual KSysLock* GetParticleLock();
    // Null before start-up made them, after shutdown destroyed them, or when the library could not be made.
    virtual PyroParticles::IPyroParticleLibrary* GetParticleLibrary() = 0;
    virtual PyroParticles::CGraphics_RurAze* GetParticleDevice() = 0;

    // What the widget manager and the widgets ask. Whether mouse input is blocked (the widget base
    // classes then ignore it).
    virtual bool IsInputBlocked() = 0;
    // 0 arrow, 1 hand, 2 the application's own cursor, 3 I-beam, 4 to 10 further system cursors, 11 and
    // 12 none; larger kinds keep the current one.
    virtual void SetCursor(int32_t kind) = 0;
    // Whether the application's window is active.
    virtual bool IsWindowActive() = 0;
    // The process-wide sound-suspended flag; setting it suspends or resumes all engine sound and logs
    // "===> suspend" or "===> resume" when it changes.
    virtual bool IsSoundSuspended();
    virtual void SetSoundSuspended(bool suspended);
    // The sound id of a sound resource; raises ResourceManagerException when no sound resource has it.
    virtual int GetSoundThrow(const std::u16string& id) = 0;
    // The sound id of a sound resource, or -1, without raising (the resource manager's sound table).
    virtual int FindSound(const std::u16string& id) = 0;
    // Plays a sample of the sound manager by identifier (buttons call it with (id, false, 0)).
    virtual void PlaySample(int id, bool loop, int count) = 0;
    // The font manager that shares fonts by identifier; the default is one of the process's own.
    virtual FontManager* GetFontManager();
    // Queues the widget for deletion between passes, once: it waits in a list of the host's own until
    // DeleteDeferredWidgets runs, unless the host deletes it its own way.
    virtual void DeferDeleteWidget(Widget* widget);
    // Deletes the queued widgets through their virtual destructors.
    void DeleteDeferredWidgets();

private:
    std::vector<Widget*> mDeferredWidgets;
};

// The installed host, or the windowless one.
IWidgetsHost* GetWidgetsHost();
// Installs a host (null restores the windowless one); returns the previous one (null for the windowless one).
IWidgetsHost* SetWidgetsHost(IWidgetsHost* host);

}  // namespace Sexy
