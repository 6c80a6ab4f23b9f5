/*
 * Turns interleaved float samples into a complete WAV or Ogg Vorbis file held in memory, then puts
 * it on disk in one step. Both writers append to a byte vector and call WriteAll last, so an
 * encoder refusal leaves the disk untouched. The Vorbis path is a chain: samples go to the
 * analysis state, blocks to the bitrate manager, packets to the Ogg stream, and finished pages to
 * the vector.
 */
#include "tools/mkassets/AudioFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mkassets {

namespace {

// Low byte first, as RIFF requires; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is checked too, because buffered bytes may fail only when flushed. Either failure
    // removes the partial file.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

float Clamp1(float v)
{
    return v < -1 ? -1 : (v > 1 ? 1 : v);
}

}  // namespace

void WriteWav(const std::string& path, const Audio& audio, int32_t bits, bool extraChunk)
{
    const uint32_t bytesPerSample = bits == 8 ? 1 : 2;
    const uint32_t dataSize = uint32_t(audio.samples.size()) * bytesPerSample;
    static const char kNote[] = "Harrow";  // 7 bytes with its terminator: an odd chunk length
    // 8 bytes of chunk header, 7 of text and 1 of padding make 16, so "data" still starts at an
    // even offset.
    const uint32_t extraSize = extraChunk ? 8 + sizeof(kNote) + 1 : 0;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // Counts everything after this field: "WAVE" (4), the whole "fmt " chunk (8 + 16), the extra
    // chunk, the "data" header (8), the samples and their pad byte. Three 8-bit mono samples
    // without the extra chunk give 40, a 48-byte file.
    Put32(out, 4 + 24 + extraSize + 8 + dataSize + (dataSize & 1));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint32_t(audio.channels));
    Put32(out, uint32_t(audio.rate));
    Put32(out, uint32_t(audio.rate) * uint32_t(audio.channels) * bytesPerSample);
    Put16(out, uint32_t(audio.channels) * bytesPerSample);
    Put16(out, uint32_t(bits));
    if (extraChunk) {
        PutTag(out, "note");
        // The stored length is 7, without the pad byte; a reader has to skip that byte itself.
        Put32(out, sizeof(kNote));
        out.insert(out.end(), kNote, kNote + sizeof(kNote));
        out.push_back(0);  // pad byte of the odd-length chunk
    }
    PutTag(out, "data");
    Put32(out, dataSize);
    for (float s : audio.samples) {
        if (bits == 8) {
            // Unsigned with silence at 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
            out.push_back(uint8_t(std::lround(Clamp1(s) * 127.0f) + 128));
        } else {
            Put16(out, uint32_t(int32_t(std::lround(Clamp1(s) * 32767.0f))) & 0xFFFF);
        }
    }
    // The pad is left out of the chunk's own length but is included in the RIFF size above.
    if (dataSize & 1) out.push_back(0);
    WriteAll(path, out);
}

void WriteVorbis(const std::string& path, const Audio& audio, float quality, int32_t serial)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, audio.channels, audio.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbis encoder refuses the format of " + path);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "Harrowind mkassets");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::vector<uint8_t> out;
    auto takePages = [&](bool flush) {
        ogg_page page;
        // A plain pageout yields a page only once enough data has gathered, while a flush forces
        // out what is left. The page points into the stream's own memory, so its bytes are copied
        // at once.
        while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Vorbis needs its three headers first and the audio to start on a fresh page, hence the flush
    // here.
    takePages(true);

    const size_t frames = audio.Frames();
    const size_t chunk = 1024;
    auto drain = [&]() {
        // One block may release no packet or several, so both loops run until the encoder has
        // nothing more to give.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                takePages(false);
            }
        }
    };
    for (size_t pos = 0; pos < frames; pos += chunk) {
        const size_t n = std::min(chunk, frames - pos);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (size_t i = 0; i < n; i++) {
            for (int32_t c = 0; c < audio.channels; c++) {
                // The encoder wants one array per channel, so the interleaved samples are split
                // here.
                buffer[c][i] = audio.samples[(pos + i) * size_t(audio.channels) + size_t(c)];
            }
        }
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // A count of zero marks the end of the input. Without it the encoder would hold back the tail
    // and the last packet would lack its end-of-stream mark.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    takePages(true);
    // Torn down from the dependent objects to the ones they refer to: the block before the dsp
    // state, and the info last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    WriteAll(path, out);
}

}  // namespace mkassets
