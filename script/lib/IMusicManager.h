#pragma once
// What the sound facade needs of the framework's music manager (`Sexy::MusicManager`), which implements
// this interface: registered music streams (ids 0 to 255) started, stopped and faded.

namespace Sexy {

class IMusicManager {
public:
    virtual ~IMusicManager() = default;

    // Starts a registered stream; a non-zero speed fades it in from silence.
    virtual void PlayStream(int id, bool loop, double fadeInSpeed) = 0;
    virtual void StopStream(int id) = 0;
    virtual void FadeOutStream(int id, double speed) = 0;
    // Fades out every stream that plays.
    virtual void FadeOutAllStreams(double speed) = 0;
    // True while the stream plays or has a fade pending.
    virtual bool IsStreamPlaying(int id) = 0;
    // True when a stream is registered under the id: one whose file could not be read has none.
    virtual bool HasStream(int id) = 0;
};

}  // namespace Sexy
