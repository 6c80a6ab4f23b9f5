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
//   around every use.
// Until an application installs itself, a default host answers: 1024 x 768, no window, counter 0, no
// resources (the getters log and raise), a name table and an image manager of its own,
// "res/fonts/sys/", no clipboard, input never blocked, no particle library or device and a particle lock
// of its own. Hosts that leave the particle operations alone answer the same.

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
    // The identifier the table holds for the name; a missing name is entered as its own widened text.
    virtual std::u16string ResolveGlobalName(const std::string& name) = 0;
    // The application's image manager (font pages are shared through it).
    virtual ImageManager* GetImageManager() = 0;
    virtual std::u16string GetSystemFontsFolder() = 0;
    virtual void CopyToClipboard(const std::u16string& text) = 0;
    // Never null for the default host; an application may answer null, and callers then do not lock.
    virtual KSysLock* GetParticleLock();
    // Null before start-up made them, after shutdown destroyed them, or when the library could not be made.
    virtual PyroParticles::IPyroParticleLibrary* GetParticleLibrary();
    virtual PyroParticles::CGraphics_RurAze* GetParticleDevice();

    // What the widget manager and the widgets ask. The defaults suit a host without a window: input is
    // never blocked, cursors are ignored, and deferred widgets wait in a list of the host's own until
    // DeleteDeferredWidgets runs between passes.
    virtual bool IsInputBlocked() { return false; }
    // 0 arrow, 1 hand, 2 the application's own cursor, 3 I-beam, 4 to 10 further system cursors, 11 and
    // 12 none; larger kinds keep the current one.
    virtual void SetCursor(int32_t) {}
    // Whether the application's window is active; true without a window.
    virtual bool IsWindowActive() { return true; }
    // The process-wide sound-suspended flag; setting it suspends or resumes all engine sound and logs
    // "===> suspend" or "===> resume" when it changes.
    virtual bool IsSoundSuspended();
    virtual void SetSoundSuspended(bool suspended);
    // The sound id of a sound resource; raises ResourceManagerException when no sound resource has it.
    virtual int GetSoundThrow(const std::u16string& id);
    // The sound id of a sound resource, or -1, without raising (the resource manager's sound table).
    virtual int FindSound(const std::u16string&) { return -1; }
    // The clipboard's text; empty when there is none.
    virtual std::u16string GetClipboardText() { return std::u16string(); }
    // Plays a sample of the sound manager by identifier (buttons call it with (id, false, 0)).
    virtual void PlaySample(int id, bool loop, int count);
    // The font manager that shares fonts by identifier; the default is one of the process's own.
    virtual FontManager* GetFontManager();
    // Queues the widget for deletion between passes, once.
    virtual void DeferDeleteWidget(Widget* widget);
    // Deletes the queued widgets through their virtual destructors.
    void DeleteDeferredWidgets();

private:
    std::vector<Widget*> mDeferredWidgets;
};

// The installed host, or the default one.
IWidgetsHost* GetWidgetsHost();
// Installs a host (null restores the default); returns the previous one (null for the default).
IWidgetsHost* SetWidgetsHost(IWidgetsHost* host);

}  // namespace Sexy
