/*
 * Draws a short animation and a two-note tone and encodes them into one Ogg file with a Theora and
 * a Vorbis stream. Finished pages are gathered in memory: the first page of each stream, then the
 * other headers, then the data pages of each stream with their times. The data pages are merged by
 * time at the end. This order matters, because Ogg wants the first pages of all streams before any
 * other page, and both decoders need their headers before data. The output file is opened only
 * when all encoding is done.
 */
#include "tools/mkassets/MovieWriter.h"

#include "tools/mkassets/AudioFiles.h"
#include "tools/mkassets/SoundSynth.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace mkassets {

namespace {

// One finished Ogg page; time is its granule position converted to seconds, which the final merge
// compares.
struct TimedPage {
    double time;
    std::vector<uint8_t> bytes;
};

// Copies the page, because an ogg_page only points into buffers of its stream that later libogg
// calls may reuse.
std::vector<uint8_t> PageBytes(const ogg_page& page)
{
    std::vector<uint8_t> b(page.header, page.header + page.header_len);
    b.insert(b.end(), page.body, page.body + page.body_len);
    return b;
}

// Limits the value before the cast and rounds to nearest: 59.6 gives 60, 300 gives 255.
uint8_t Clamp8(float v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f));
}

}  // namespace

void WriteMovie(const std::string& path, const MovieSettings& settings)
{
    // Theora wants frame dimensions in multiples of 16; the picture region is the real size.
    const int32_t frameW = (settings.width + 15) & ~15;
    // A height of 120 becomes 135 & ~15 = 128; a multiple of 16 stays the same.
    const int32_t frameH = (settings.height + 15) & ~15;
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = uint32_t(frameW);
    ti.frame_height = uint32_t(frameH);
    ti.pic_width = uint32_t(settings.width);
    ti.pic_height = uint32_t(settings.height);
    ti.pic_x = 0;
    ti.pic_y = 0;
    ti.fps_numerator = uint32_t(settings.fps);
    ti.fps_denominator = 1;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    // 4:2:0 halves the colour planes in both directions, hence the quarter-sized cb and cr below.
    ti.pixel_fmt = TH_PF_420;
    // A bitrate of 0 makes the encoder go by quality, on a scale from 0 to 63.
    ti.target_bitrate = 0;
    ti.quality = 40;
    ti.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    // The encoder keeps its own copy of the settings. Clearing before the null test frees them on
    // the failure path too.
    th_info_clear(&ti);
    if (!enc) throw std::runtime_error("theora encoder refuses the format of " + path);

    ogg_stream_state videoStream, audioStream;
    // Streams in one Ogg file are told apart by serial number, so the two must differ: seed 5
    // gives 11 and 12.
    ogg_stream_init(&videoStream, int(settings.seed * 2 + 1));
    ogg_stream_init(&audioStream, int(settings.seed * 2 + 2));
    std::vector<uint8_t> firstPages;  // the two beginning-of-stream pages, video first
    std::vector<uint8_t> headerPages;
    std::vector<TimedPage> videoPages, audioPages;

    th_comment tc;
    th_comment_init(&tc);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(enc, &tc, &packet) > 0) {
        ogg_stream_packetin(&videoStream, &packet);
        ogg_page page;
        if (first) {
            // The first header packet must have a page to itself, so it is pushed out before the
            // next one goes in. The remaining headers wait in the stream for the flush further
            // down.
            if (ogg_stream_pageout(&videoStream, &page) || ogg_stream_flush(&videoStream, &page)) {
                const auto b = PageBytes(page);
                firstPages.insert(firstPages.end(), b.begin(), b.end());
            }
            first = false;
        }
    }
    th_comment_clear(&tc);

    // The sound: a soft two-note tone.
    Audio audio;
    audio.rate = 22050;
    audio.channels = 1;
    const size_t frames = size_t(settings.seconds * float(audio.rate));
    audio.samples.resize(frames);
    for (size_t i = 0; i < frames; i++) {
        const float t = float(i) / float(audio.rate);
        const float f = t < settings.seconds / 2 ? 440.0f : 554.4f;
        // Fades in over the first 1/20 second and out over the last 1/10, so the tone starts and
        // ends without a click.
        const float env = std::min(1.0f, t * 20) * std::min(1.0f, (settings.seconds - t) * 10);
        audio.samples[i] = 0.4f * env * std::sin(2 * 3.14159265f * f * t);
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, audio.rate, 0.1f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_packet vh, vcp, vcode;
    vorbis_analysis_headerout(&vd, &vc, &vh, &vcp, &vcode);
    ogg_stream_packetin(&audioStream, &vh);
    {
        ogg_page page;
        // The identification header also needs its own page, so it is flushed before the other two
        // packets are added.
        if (ogg_stream_flush(&audioStream, &page)) {
            const auto b = PageBytes(page);
            firstPages.insert(firstPages.end(), b.begin(), b.end());
        }
    }
    ogg_stream_packetin(&audioStream, &vcp);
    ogg_stream_packetin(&audioStream, &vcode);
    {
        ogg_page page;
        // Flushing both streams here ends the header pages, so that the first data packet of each
        // begins on a fresh page.
        while (ogg_stream_flush(&videoStream, &page)) {
            const auto b = PageBytes(page);
            headerPages.insert(headerPages.end(), b.begin(), b.end());
        }
        while (ogg_stream_flush(&audioStream, &page)) {
            const auto b = PageBytes(page);
            headerPages.insert(headerPages.end(), b.begin(), b.end());
        }
    }

    // Video frames.
    std::vector<uint8_t> y(size_t(frameW) * size_t(frameH)), cb(y.size() / 4), cr(y.size() / 4);
    const int32_t total = int32_t(settings.seconds * float(settings.fps));
    for (int32_t n = 0; n < total; n++) {
        const float t = float(n) / float(settings.fps);
        const float sq = 24;
        // A triangle wave that bounces the square between the edges: at width 160 it starts at x =
        // 136, reaches 0 after about 1.5 seconds and turns back. Width and height must exceed the
        // square's 24 pixels, or the fmod range is not positive.
        const float sx = std::fabs(std::fmod(t * 90.0f, 2 * (settings.width - sq)) - (settings.width - sq));
        const float sy = std::fabs(std::fmod(t * 70.0f + 20, 2 * (settings.height - sq)) - (settings.height - sq));
        // Runs over the full frame, padding included, since the encoder reads whole 16-pixel
        // blocks.
        for (int32_t py = 0; py < frameH; py++) {
            for (int32_t px = 0; px < frameW; px++) {
                const bool inSquare = px >= sx && px < sx + sq && py >= sy && py < sy + sq;
                const float g = 0.5f + 0.5f * std::sin(px * 0.04f + py * 0.02f + t * 2.5f);
                y[size_t(py) * size_t(frameW) + size_t(px)] = Clamp8(inSquare ? 220 : 60 + 110 * g);
            }
        }
        for (int32_t py = 0; py < frameH / 2; py++) {
            for (int32_t px = 0; px < frameW / 2; px++) {
                // Doubling the coordinates maps a colour sample to its brightness pixel, so both
                // parts of the square coincide.
                const bool inSquare = px * 2 >= sx && px * 2 < sx + sq && py * 2 >= sy && py * 2 < sy + sq;
                const float g = 0.5f + 0.5f * std::sin(px * 0.05f - t * 1.5f);
                cb[size_t(py) * size_t(frameW / 2) + size_t(px)] = Clamp8(inSquare ? 40 : 150 + 50 * g);
                cr[size_t(py) * size_t(frameW / 2) + size_t(px)] = Clamp8(inSquare ? 190 : 110 - 30 * g);
            }
        }
        th_ycbcr_buffer buf;
        buf[0] = {frameW, frameH, frameW, y.data()};
        buf[1] = {frameW / 2, frameH / 2, frameW / 2, cb.data()};
        buf[2] = {frameW / 2, frameH / 2, frameW / 2, cr.data()};
        if (th_encode_ycbcr_in(enc, buf) != 0) throw std::runtime_error("theora encoding failed for " + path);
        // The flag on the last frame lets the encoder mark the end of the stream in its final
        // packet.
        while (th_encode_packetout(enc, n == total - 1, &packet) > 0) {
            ogg_stream_packetin(&videoStream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&videoStream, &page)) {
                videoPages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), PageBytes(page)});
            }
        }
    }
    {
        ogg_page page;
        // pageout only yields pages that are full enough; the flush brings out what remains.
        while (ogg_stream_flush(&videoStream, &page)) {
            videoPages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), PageBytes(page)});
        }
    }

    // Audio packets.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // The null packet sends the block through bitrate management, which then hands out the
            // packets in the inner loop.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet p;
            while (vorbis_bitrate_flushpacket(&vd, &p)) {
                ogg_stream_packetin(&audioStream, &p);
                ogg_page page;
                while (ogg_stream_pageout(&audioStream, &page)) {
                    audioPages.push_back({vorbis_granule_time(&vd, ogg_page_granulepos(&page)), PageBytes(page)});
                }
            }
        }
    };
    for (size_t pos = 0; pos < frames; pos += 1024) {
        // The last block may be shorter: 3 seconds are 66150 samples, which makes 64 full blocks
        // and one of 614.
        const size_t n = std::min<size_t>(1024, frames - pos);
        float** b = vorbis_analysis_buffer(&vd, int(n));
        for (size_t i = 0; i < n; i++) b[0][i] = audio.samples[pos + i];
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // Writing 0 samples tells libvorbis that the input has ended; the drain after it collects the
    // final packets.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    {
        ogg_page page;
        while (ogg_stream_flush(&audioStream, &page)) {
            audioPages.push_back({vorbis_granule_time(&vd, ogg_page_granulepos(&page)), PageBytes(page)});
        }
    }

    // Interleave by time so a player reading front to back has both streams at hand.
    std::vector<uint8_t> out = firstPages;
    out.insert(out.end(), headerPages.begin(), headerPages.end());
    size_t v = 0, a = 0;
    while (v < videoPages.size() || a < audioPages.size()) {
        // The size tests come first, so neither list is read past its end once it runs out. On
        // equal times video goes first.
        const bool takeVideo =
            a >= audioPages.size() || (v < videoPages.size() && videoPages[v].time <= audioPages[a].time);
        const TimedPage& p = takeVideo ? videoPages[v++] : audioPages[a++];
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }

    th_encode_free(enc);
    ogg_stream_clear(&videoStream);
    ogg_stream_clear(&audioStream);
    // The Vorbis objects are released in reverse order of their setup, as the block depends on vd
    // and vd on vi.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose writes out buffered data and can fail as well. It stands first in the condition so
    // that the file is closed even after a short write; a partial file is then removed.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace mkassets
