/*
 * Connects a SoundDevice's mixer to SDL2 audio. open() starts SDL's audio subsystem and opens a
 * device, which SDL leaves paused; start() hands over the mixer and lets the device run, after
 * which SDL's audio thread asks callback() for each block of samples. That thread reads mDevice,
 * so start() and stop() change it under SDL's device lock, which SDL holds during a callback.
 */
#include "platform/sound/SdlSoundOutput.h"

#include "core/LogHook.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundTypes.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace plat {

SdlSoundOutput::~SdlSoundOutput()
{
    stop();
    if (mDeviceId) SDL_CloseAudioDevice(mDeviceId);
    if (mSubsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundOutput::open()
{
    // Sound starts SDL's events too, whose handlers would turn SIGTERM and SIGINT into a close request;
    // the program handles those signals itself (plat::TerminationSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        char line[512];
        std::snprintf(line, sizeof(line), "Sound: no audio output (%s)", SDL_GetError());
        Sexy::LogHookWrite(line);
        return false;
    }
    // Set as soon as the subsystem runs, so that the destructor shuts it down even when open()
    // fails further on.
    mSubsystemStarted = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) return false;

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = int(kMixRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kMixChannels;
    // Frames per callback: 1024 at 44100 Hz is about 23 ms of sound.
    wanted.samples = 1024;
    wanted.callback = &SdlSoundOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // SDL converts to whatever the device wants, so the mixer always produces one format.
    mDeviceId = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (mDeviceId == 0) {
        char line[512];
        std::snprintf(line, sizeof(line), "Sound: cannot open the audio device (%s)", SDL_GetError());
        Sexy::LogHookWrite(line);
        return false;
    }
    return true;
}

bool SdlSoundOutput::start(SoundDevice* device)
{
    if (!mDeviceId) return false;
    SDL_LockAudioDevice(mDeviceId);
    mDevice = device;
    SDL_UnlockAudioDevice(mDeviceId);
    // Comes last, so that the first callback already finds the mixer.
    SDL_PauseAudioDevice(mDeviceId, 0);
    return true;
}

void SdlSoundOutput::stop()
{
    if (!mDeviceId) return;
    SDL_PauseAudioDevice(mDeviceId, 1);
    // Taking the lock waits for a running callback, so once stop() returns the SoundDevice can be
    // destroyed.
    SDL_LockAudioDevice(mDeviceId);
    mDevice = nullptr;
    SDL_UnlockAudioDevice(mDeviceId);
}

void SdlSoundOutput::callback(void* user, uint8_t* stream, int length)
{
    SdlSoundOutput* self = static_cast<SdlSoundOutput*>(user);
    // A frame is 2 bytes for each of 2 channels, so 4096 bytes are 1024 frames.
    const int frames = length / int(sizeof(int16_t) * kMixChannels);
    if (self->mDevice)
        self->mDevice->mix(reinterpret_cast<int16_t*>(stream), frames);
    else
        std::memset(stream, 0, size_t(length));
}

}  // namespace plat
