/*
 * Brings the particle library up and down for the application, working on two pointer fields that
 * the caller keeps. StartParticleLibrary fills them and StopParticleLibrary deletes what they hold
 * and nulls them, while ClearParticleTextures is a separate step for the texture table.
 */
#include "framework/widgets/ParticleLibraryStartup.h"

#include "engine/EngineLog.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/ParticleTextureTable.h"
#include "platform/particles/IPyroParticleLibrary.h"

namespace Sexy {

namespace {

// Null stands for CreateParticleLibrary; the choice is made at each start.
ParticleLibraryFactory gFactory = nullptr;

}  // namespace

void SetParticleLibraryFactory(ParticleLibraryFactory factory)
{
    gFactory = factory;
}

void StartParticleLibrary(IWidgetsHost* application, PyroParticles::CGraphics_RurAze** device,
                          PyroParticles::IPyroParticleLibrary** library)
{
    *device = new PyroParticles::CGraphics_RurAze(application);
    *library = (gFactory ? gFactory : CreateParticleLibrary)(PyroParticles::kPyroLibraryVersion);
    if (!*library) {
        EngineLog("Error: problem with PYRO");
        return;
    }
    (*library)->Init(*device);
}

void ClearParticleTextures()
{
    ParticleTextureTable::Clear();
}

void StopParticleLibrary(PyroParticles::CGraphics_RurAze** device, PyroParticles::IPyroParticleLibrary** library)
{
    delete *device;
    *device = nullptr;
    // Null after a failed start or an earlier stop, when only the device needs deleting.
    if (*library) {
        (*library)->Done();
        DestroyParticleLibrary(*library);
        *library = nullptr;
    }
}

}  // namespace Sexy
