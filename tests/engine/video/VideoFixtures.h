/*
 * Builds complete Ogg files in memory from a description of the picture and the sound. Theora
 * encodes the headers, then the whole soundtrack, then the video frames, and gathers the data
 * pages of both streams in one list with their end times. Sorting that list by time interleaves
 * the streams behind the header pages. VorbisOnly takes the same path with zero video frames and
 * then picks the soundtrack's pages out of the result by serial number.
 */
#pragma once
// Small Ogg Theora files (optionally with a Vorbis soundtrack) made at test time with libtheoraenc
// and libvorbisenc.

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace videofixtures {

using Bytes = std::vector<uint8_t>;

// Components must stay within 0..1: Theora casts the converted values to uint8_t without clamping
// them.
struct Rgb {
    double r, g, b;  // 0..1
};

// The defaults give ten grey 32x32 frames without sound. The length of the soundtrack is
// independent of frames / fps; neither stream is cut or padded to match the other.
struct VideoSpec {
    int width = 32;
    int height = 32;
    // Offset of the picture inside the coded frame. A non-zero offset enlarges the frame and
    // leaves a black border before the picture.
    int picX = 0;
    int picY = 0;
    int fps = 30;
    int frames = 10;
    th_pixel_fmt format = TH_PF_420;
    // Theora's scale runs from 0 to 63, so the default loses the least detail.
    int quality = 63;
    // Colour of picture pixel (x, y) in frame n.
    std::function<Rgb(int frame, int x, int y)> colour = [](int, int, int) { return Rgb{0.5, 0.5, 0.5}; };
    // Interleaved 16-bit soundtrack; empty for none.
    int channels = 1;
    long rate = 22050;
    std::vector<int16_t> audio;
};

// A page with the time it ends at, for muxing.
struct TimedPage {
    double time;
    Bytes bytes;
};

// Copies the page because ogg_page only points into memory of its ogg_stream_state, which later
// calls on that stream may reuse.
inline Bytes PageBytes(const ogg_page& page)
{
    Bytes b(page.header, page.header + page.header_len);
    b.insert(b.end(), page.body, page.body + page.body_len);
    return b;
}

inline Bytes Theora(const VideoSpec& s)
{
    // Theora codes whole 16x16 macroblocks, so offset plus size is rounded up to a multiple of 16:
    // 32 stays 32, while 33 becomes 48.
    const int frameWidth = (s.picX + s.width + 15) & ~15;
    const int frameHeight = (s.picY + s.height + 15) & ~15;
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = unsigned(frameWidth);
    ti.frame_height = unsigned(frameHeight);
    ti.pic_width = unsigned(s.width);
    ti.pic_height = unsigned(s.height);
    ti.pic_x = unsigned(s.picX);
    ti.pic_y = unsigned(s.picY);
    ti.fps_numerator = unsigned(s.fps);
    ti.fps_denominator = 1;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = s.format;
    // A target bitrate of zero makes the encoder work from the quality value instead.
    ti.target_bitrate = 0;
    ti.quality = s.quality;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    if (!enc) std::abort();
    ogg_stream_state vs;
    // The two streams need different serial numbers within one file; the soundtrack uses 22, which
    // VorbisOnly looks for.
    ogg_stream_init(&vs, 11);
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    ogg_page page;
    Bytes bos, headers;
    bool first = true;
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&vs, &op);
        if (first) {
            ogg_stream_flush(&vs, &page);  // the identification header alone on the first page
            bos = PageBytes(page);
            first = false;
        }
    }
    // Flushing here puts the remaining header packets on pages of their own, so the first frame
    // starts on a fresh page.
    while (ogg_stream_flush(&vs, &page)) {
        const Bytes b = PageBytes(page);
        headers.insert(headers.end(), b.begin(), b.end());
    }

    // Vorbis headers and pages, when there is a soundtrack.
    Bytes audioBos, audioHeaders;
    std::vector<TimedPage> pages;
    double lastTime = 0.0;
    // Pages that end no packet carry no time: they keep the time of the page before them.
    auto addPage = [&](double time) {
        // Such a page has granule position -1, which comes out as a negative time here, for
        // example -1 / 22050.
        if (time < 0) time = lastTime;
        lastTime = time;
        pages.push_back({time, PageBytes(page)});
    };
    if (!s.audio.empty()) {
        vorbis_info vi;
        vorbis_info_init(&vi);
        vorbis_encode_init_vbr(&vi, s.channels, s.rate, 0.3f);
        vorbis_comment vc;
        vorbis_comment_init(&vc);
        vorbis_dsp_state vd;
        vorbis_block vb;
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_state as;
        ogg_stream_init(&as, 22);
        ogg_packet h1, h2, h3;
        vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
        ogg_stream_packetin(&as, &h1);
        ogg_stream_flush(&as, &page);
        // Kept apart from audioHeaders because the first pages of all streams must precede every
        // other page in the file.
        audioBos = PageBytes(page);
        ogg_stream_packetin(&as, &h2);
        ogg_stream_packetin(&as, &h3);
        while (ogg_stream_flush(&as, &page)) {
            Bytes b = PageBytes(page);
            audioHeaders.insert(audioHeaders.end(), b.begin(), b.end());
        }
        // Counts samples per channel. An incomplete last group is dropped: 5 stereo values give 2
        // frames.
        const size_t frames = s.audio.size() / size_t(s.channels);
        size_t at = 0;
        for (bool finished = false; !finished;) {
            // 2500 frames go in as 1024, 1024 and 452; the next chunk is 0, and writing 0 samples
            // tells the encoder that the sound has ended.
            const size_t chunk = std::min<size_t>(1024, frames - at);
            if (chunk == 0) {
                vorbis_analysis_wrote(&vd, 0);
                finished = true;
            } else {
                float** buffer = vorbis_analysis_buffer(&vd, int(chunk));
                for (size_t i = 0; i < chunk; i++)
                    for (int c = 0; c < s.channels; c++)
                        buffer[c][i] = s.audio[(at + i) * size_t(s.channels) + size_t(c)] / 32768.0f;
                vorbis_analysis_wrote(&vd, int(chunk));
                at += chunk;
            }
            // Drained after every write, and also after the closing write of 0, which releases the
            // last blocks.
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                    ogg_stream_packetin(&as, &packet);
                    while (ogg_stream_pageout(&as, &page)) addPage(double(ogg_page_granulepos(&page)) / double(s.rate));
                }
            }
        }
        while (ogg_stream_flush(&as, &page)) addPage(double(ogg_page_granulepos(&page)) / double(s.rate));
        // The video pages follow through the same addPage, so a first page without a time must not
        // inherit the end time of the soundtrack.
        lastTime = 0.0;
        ogg_stream_clear(&as);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }

    // Video frames, converted to Y'CbCr with the studio-range matrix.
    const int xShift = s.format == TH_PF_444 ? 0 : 1;
    const int yShift = s.format == TH_PF_420 ? 1 : 0;
    std::vector<uint8_t> planes[3];
    th_ycbcr_buffer buffer;
    for (int p = 0; p < 3; p++) {
        const int w = p ? frameWidth >> xShift : frameWidth;
        const int h = p ? frameHeight >> yShift : frameHeight;
        // Luma 16 with chroma 128 is black. Only picture pixels are overwritten later, so the
        // padding around them normally stays black in every frame.
        planes[p].assign(size_t(w) * size_t(h), p ? 128 : 16);
        buffer[p].width = w;
        buffer[p].height = h;
        buffer[p].stride = w;
        buffer[p].data = planes[p].data();
    }
    for (int n = 0; n < s.frames; n++) {
        for (int y = 0; y < s.height; y++) {
            for (int x = 0; x < s.width; x++) {
                const Rgb c = s.colour(n, x, y);
                // White gives Y = 16 + 219 = 235 with Cb = Cr = 128; pure red gives Y 81, Cb 90
                // and Cr 240 after rounding.
                const double Y = 16 + 65.481 * c.r + 128.553 * c.g + 24.966 * c.b;
                const double Cb = 128 - 37.797 * c.r - 74.203 * c.g + 112.0 * c.b;
                const double Cr = 128 + 112.0 * c.r - 93.786 * c.g - 18.214 * c.b;
                const int fx = s.picX + x, fy = s.picY + y;
                planes[0][size_t(fy * frameWidth + fx)] = uint8_t(Y + 0.5);
                const int cw = frameWidth >> xShift;
                // Chroma is not averaged: the last pixel written to a cell wins. In 4:2:0 with
                // even offsets and sizes that is the bottom right pixel of each 2x2 block, so
                // one-pixel colour patterns do not survive.
                planes[1][size_t((fy >> yShift) * cw + (fx >> xShift))] = uint8_t(Cb + 0.5);
                planes[2][size_t((fy >> yShift) * cw + (fx >> xShift))] = uint8_t(Cr + 0.5);
            }
        }
        th_encode_ycbcr_in(enc, buffer);
        // The flag marks the packet of the last frame as the end of the stream. With zero frames
        // the loop never runs and the stream holds headers only.
        while (th_encode_packetout(enc, n == s.frames - 1, &op) > 0) {
            ogg_stream_packetin(&vs, &op);
            while (ogg_stream_pageout(&vs, &page)) addPage(th_granule_time(enc, ogg_page_granulepos(&page)));
        }
    }
    while (ogg_stream_flush(&vs, &page)) addPage(th_granule_time(enc, ogg_page_granulepos(&page)));
    th_encode_free(enc);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    ogg_stream_clear(&vs);

    // Stability matters: pages of one stream may share a time and must keep their order. On a tie
    // between streams the audio page comes first, as it was added first.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const TimedPage& a, const TimedPage& b) { return a.time < b.time; });
    Bytes out = bos;
    out.insert(out.end(), audioBos.begin(), audioBos.end());
    out.insert(out.end(), headers.begin(), headers.end());
    out.insert(out.end(), audioHeaders.begin(), audioHeaders.end());
    for (const TimedPage& p : pages) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
}

// A Vorbis-only Ogg file.
inline Bytes VorbisOnly(int channels, long rate, const std::vector<int16_t>& samples)
{
    // With no samples no soundtrack is encoded, and the result is empty.
    VideoSpec s;
    s.frames = 0;
    s.channels = channels;
    s.rate = rate;
    s.audio = samples;
    Bytes all = Theora(s);
    // Drop the Theora stream: keep only the pages of the soundtrack's serial number.
    Bytes out;
    size_t at = 0;
    while (at + 27 <= all.size()) {
        // Byte 26 holds the number of segment sizes that follow the 27-byte header; their sum is
        // the body length. Two segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
        const int segments = all[at + 26];
        size_t length = 27 + size_t(segments);
        for (int i = 0; i < segments; i++) length += all[at + 27 + size_t(i)];
        // The serial number is stored with its lowest byte first.
        const uint32_t serial = uint32_t(all[at + 14]) | uint32_t(all[at + 15]) << 8 | uint32_t(all[at + 16]) << 16 |
                                uint32_t(all[at + 17]) << 24;
        if (serial == 22) out.insert(out.end(), all.begin() + long(at), all.begin() + long(at + length));
        at += length;
    }
    return out;
}

}  // namespace videofixtures
