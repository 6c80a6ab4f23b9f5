#pragma once
// What the sound and music manager tests share: sound files made at test time in a scratch folder, the
// engine's null output with its clock held still (a play lasts until the test ends it), and a way to
// see whether a sample was started.

#include "engine/TestFiles.h"
#include "engine/sound/KSound.h"
#include "engine/sound/SoundFixtures.h"
#include "framework/widgets/SoundManager.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace soundtest {

// No test may reach a real sound device.
inline const int gNoAudioDevice = (setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

// "beep.wav" (WAV), "tone.ogg" and "music.ogg" (Ogg Vorbis, the music two seconds long).
class SoundFiles {
public:
    SoundFiles() : mFolder("sounds")
    {
        using namespace soundfixtures;
        (void)gNoAudioDevice;
        Write("beep.wav", SimpleWav(1, 22050, Tone(1, 22050, 0.05)));
        Write("tone.ogg", Vorbis(1, 22050, Tone(1, 22050, 0.1, 660.0)));
        Write("music.ogg", Vorbis(2, 22050, Tone(2, 22050, 2.0, 330.0)));
    }
    // The file's path relative to the working folder, as the resource layer takes it.
    std::string File(const std::string& name) const { return mFolder / name; }
    std::u16string Path(const std::string& name) const
    {
        const std::string path = File(name);
        return std::u16string(path.begin(), path.end());
    }

private:
    void Write(const std::string& name, const fixturebytes::Bytes& bytes)
    {
        mFolder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    enginetest::ScratchFolder mFolder;
};

// Once a sound exists: play cursors move only when a test mixes, and streams refill only by hand.
inline void HoldSoundClock()
{
    KSound::device()->setClock([] { return int64_t(0); });
    KSound::setManualRefill(true);
}

// True when some buffer of the sample sounds; stops them all, so the next play can be seen again.
inline bool TakePlay(KSound* sound)
{
    bool sounding = false;
    for (int i = 0; i < KSound::kMaxInstances; i++) {
        plat::SoundBuffer* buffer = sound->getBuffer(i);
        if (!buffer) continue;
        uint32_t status = 0;
        buffer->getStatus(&status);
        if (status & plat::DSBSTATUS_PLAYING) sounding = true;
        buffer->stop();
    }
    return sounding;
}

// The sound manager with its samples' sounds and paths open to the tests.
class TestSoundManager : public Sexy::SoundManager {
public:
    KSound* Sound(int id) const { return mSamples[id].sound; }
    const std::u16string& PathOf(int id) const { return mSamples[id].path; }
};

// The sound and music manager tests' fixture: the sound files, the held clock at full global volumes,
// and the engine log, whose lines the tests count.
class SoundManagerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        HoldSoundClock();
        KSound::setGlobalVolumes(100, 100);
    }

    // How many times the text stands in the log.
    size_t Count(const std::string& text) const
    {
        const std::string all = log.text();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
        return n;
    }

    SoundFiles files;
    enginetest::LogCapture log;
};

}  // namespace soundtest
