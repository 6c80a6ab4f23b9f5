/*
 * Builds sound files in memory for the sound tests. A WAV file grows from the inside out:
 * FormatBody makes the body of a format chunk, Chunk appends a body with its id and size, and Wav
 * puts the RIFF header in front, so a test can leave out, reorder or misstate the parts. SimpleWav
 * does all of this for 16-bit PCM. Tone makes samples that Vorbis can encode, and Owned copies
 * finished bytes into an array that a loader can take over.
 */
#pragma once
// Sound files made at test time: WAV files byte by byte and Ogg Vorbis files with libvorbisenc.

#include "engine/FixtureBytes.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace soundfixtures {

using fixturebytes::Bytes;
using fixturebytes::Put16;
using fixturebytes::Put32;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The size field leaves out the padding byte: a body of 3 bytes is stored as 8 + 3 + 1 bytes with
// size 3.
inline void Chunk(Bytes& b, const char* id, const Bytes& body, bool pad = true)
{
    b.insert(b.end(), id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
}

inline Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    // For 44100 Hz stereo at 16 bits this is 176400 bytes a second, and the next field is 4 bytes
    // a frame.
    Put32(f, rate * channels * bits / 8);
    Put16(f, uint16_t(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// A RIFF/WAVE file of the given chunks; the RIFF size is the true one unless given.
inline Bytes Wav(const Bytes& chunks, int64_t riffSize = -1)
{
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the first eight bytes but counts "WAVE", hence the 4.
    Put32(b, uint32_t(riffSize >= 0 ? riffSize : int64_t(chunks.size() + 4)));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

inline Bytes SimpleWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    Bytes chunks;
    Chunk(chunks, "fmt ", FormatBody(1, channels, rate, 16));
    Bytes data;
    for (int16_t s : samples) Put16(data, uint16_t(s));
    Chunk(chunks, "data", data);
    return Wav(chunks);
}

// Encodes interleaved 16-bit samples as Ogg Vorbis.
inline Bytes Vorbis(int channels, long rate, const std::vector<int16_t>& samples, float quality = 0.4f)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // A page points into memory of the ogg stream, so its bytes are copied before the next call on
    // it. The flush below closes the header pages, because the audio has to begin on a new page.
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    while (ogg_stream_flush(&stream, &page)) writePage();
    const size_t frames = samples.size() / size_t(channels);
    size_t at = 0;
    for (bool finished = false; !finished;) {
        // 11025 frames go in as ten chunks of 1024 and one of 785; the empty chunk after them
        // marks the end.
        const size_t chunk = frames - at < 1024 ? frames - at : 1024;
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of the stream
            finished = true;
        } else {
            // The encoder takes one float array per channel with values from -1 to 1, so the
            // samples are separated and scaled.
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (size_t i = 0; i < chunk; i++)
                for (int c = 0; c < channels; c++)
                    buffer[c][i] = samples[(at + i) * size_t(channels) + size_t(c)] / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(chunk));
            at += chunk;
        }
        // A write may complete no block or several, so the encoder is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) writePage();
            }
        }
    }
    while (ogg_stream_flush(&stream, &page)) writePage();
    // The info is cleared last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A sine tone, interleaved over the channels.
inline std::vector<int16_t> Tone(int channels, long rate, double seconds, double hertz = 440.0)
{
    std::vector<int16_t> s;
    const long frames = long(rate * seconds);
    for (long i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            s.push_back(int16_t(12000 * std::sin(2 * M_PI * hertz * double(i) / double(rate))));
    return s;
}

// A copy in a new[] array, as loadFile hands files out.
inline unsigned char* Owned(const Bytes& b)
{
    // Empty input still gets one byte, and the array must be freed with delete[].
    unsigned char* p = new unsigned char[b.empty() ? 1 : b.size()];
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}

}  // namespace soundfixtures
