#pragma once
// The application's start and end of the particle library. At start-up the application makes its device
// adapter, creates the library for interface version 0x1010A and hands it the device; the results go into
// the application's two fields. At shutdown it first deletes the images of the particle texture table (while
// the window still exists), later deletes the device and shuts down and destroys the library.
//
// When the library cannot be created, "Error: problem with PYRO" is logged and the program goes on without
// particle effects: the library field stays null (the device is still made, so shutdown is the same).

#include <cstdint>

namespace PyroParticles {
class IPyroParticleLibrary;
class CGraphics_RurAze;
}  // namespace PyroParticles

namespace Sexy {

class IWidgetsHost;

// Makes the library for an interface version; CreateParticleLibrary unless a test put another in.
using ParticleLibraryFactory = PyroParticles::IPyroParticleLibrary* (*)(uint32_t version);
// Puts in the factory StartParticleLibrary uses (null restores CreateParticleLibrary).
void SetParticleLibraryFactory(ParticleLibraryFactory factory);

void StartParticleLibrary(IWidgetsHost* application, PyroParticles::CGraphics_RurAze** device,
                          PyroParticles::IPyroParticleLibrary** library);
// Deletes every image of the particle texture table and empties it.
void ClearParticleTextures();
// Deletes the device, calls the library's shut-down operation and destroys it; both fields end null. Effect
// files and emitters may still be deleted afterwards.
void StopParticleLibrary(PyroParticles::CGraphics_RurAze** device, PyroParticles::IPyroParticleLibrary** library);

}  // namespace Sexy
