/*
 * Turns the bytes of a WAV file into a sound format and a block of PCM samples. After checking the
 * RIFF and WAVE marks, parse walks the chunks from byte 12, hands the format chunk to ReadFormat
 * and copies sample chunks into the caller's vector. The two chunk kinds may come in either order,
 * so trimming to whole frames waits until the walk is over and the frame size is known.
 */
#include "engine/sound/KWavParser.h"

#include "engine/EngineLog.h"

#include <cstring>

namespace {

constexpr uint16_t kFormatExtensible = 0xFFFE;

// Numbers are put together byte by byte, so neither the machine's byte order nor the alignment of
// p matters.
uint16_t Le16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Le32(const unsigned char* p)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted
    // by 24, would not fit a signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool ReadFormat(const unsigned char* body, uint64_t bodySize, plat::SoundFormat& format)
{
    if (bodySize < 16) {
        EngineLog("Sound: WAV format chunk is too short");
        return false;
    }
    uint16_t tag = Le16(body);
    // The extensible header names its real format in the first two bytes of its sub-format.
    if (tag == kFormatExtensible && bodySize >= 40 && Le16(body + 16) >= 22) tag = Le16(body + 24);
    const uint16_t channels = Le16(body + 2);
    const uint32_t rate = Le32(body + 4);
    const uint16_t bits = Le16(body + 14);
    if (tag != plat::WAVE_FORMAT_PCM) {
        EngineLog("Sound: unsupported WAV format %d, only PCM is played", int(tag));
        return false;
    }
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < plat::DSBFREQUENCY_MIN ||
        rate > plat::DSBFREQUENCY_MAX) {
        EngineLog("Sound: unsupported WAV sample format (%d channels, %d bits, %u Hz)", int(channels), int(bits),
                  unsigned(rate));
        return false;
    }
    format.formatTag = plat::WAVE_FORMAT_PCM;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
    format.blockAlign = uint16_t(channels * bits / 8);
    format.avgBytesPerSec = format.blockAlign * rate;
    format.extraSize = 18;
    return true;
}

}  // namespace

bool KWavParser::parse(const unsigned char* data, size_t size, plat::SoundFormat& format, std::vector<uint8_t>& pcm)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        EngineLog("Sound: not a RIFF/WAVE file");
        return false;
    }
    // A RIFF size larger than the file is walked only to the end of the data.
    const uint64_t riffEnd = uint64_t(Le32(data + 4)) + 8;
    const uint64_t end = riffEnd < size ? riffEnd : size;
    bool haveFormat = false, haveData = false;
    uint64_t at = 12;
    // A chunk header needs 8 bytes; testing for them here also keeps the subtraction for available
    // from wrapping below zero.
    while (at + 8 <= end && !(haveFormat && haveData)) {
        const unsigned char* header = data + at;
        const uint64_t chunkSize = Le32(header + 4);
        const uint64_t bodyStart = at + 8;
        const uint64_t available = end - bodyStart;
        const uint64_t bodySize = chunkSize < available ? chunkSize : available;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!ReadFormat(data + bodyStart, bodySize, format)) return false;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            pcm.insert(pcm.end(), data + bodyStart, data + bodyStart + bodySize);
            haveData = true;
        }
        // Chunks of odd size are followed by a padding byte.
        at = bodyStart + chunkSize + (chunkSize & 1);
    }
    // This test must come before the trimming, which divides by the blockAlign that ReadFormat
    // sets.
    if (!haveFormat) {
        EngineLog("Sound: WAV file has no format chunk");
        return false;
    }
    // Sample data always holds whole frames.
    pcm.resize(pcm.size() - pcm.size() % format.blockAlign);
    if (pcm.empty()) {
        EngineLog("Sound: WAV file has no sample data");
        return false;
    }
    return true;
}
