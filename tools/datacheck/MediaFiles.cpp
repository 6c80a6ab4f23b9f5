/*
 * Opens pictures, sounds and movies and decodes them, so that a damaged file is noticed and not
 * just an absent one; it also reads the assets list that names them. The picture, WAV and movie
 * readers load the whole file into memory through ReadBytes, while the Vorbis reader lets its
 * library stream from disk. Failures come back as return values, and the callers turn them into
 * problems.
 */
#include "tools/datacheck/MediaFiles.h"

#include <jpeglib.h>
#include <png.h>
#include <pugixml.hpp>
#include <theora/theoradec.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace datacheck {

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does; the readers
// below reject both by their size tests.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts the bytes together by shifts, so the result depends on neither the host's byte order nor
// the alignment of p: 16, 0, 0, 0 gives 16, and 0, 1, 0, 0 gives 256.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// mgr must remain the first member: libjpeg keeps a pointer to it, and JpegFail casts that pointer
// back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping back lets JpegSize return false instead.
void JpegFail(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Decodes every row although only the size is wanted, so that errors the decoder raises in the
// picture data count as well as those in the header.
bool JpegSize(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // setjmp returns 0 on the direct call and 1 when JpegFail jumps here. The jump skips C++
    // destructors, so no object that owns memory may be created between this point and the end of
    // the decoding.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The row comes from the decoder's own pool: an error jumps out of here and must leave nothing behind.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
    *width = int32_t(cinfo.output_width);
    *height = int32_t(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool PngSize(const std::vector<uint8_t>& bytes, int32_t* width, int32_t* height)
{
    // libpng's simplified interface needs the struct zeroed and its version set before the first
    // call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // The format has to be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on
    // it: RGBA takes 4 bytes a pixel, so a 10x10 picture needs 400. Finishing the read then
    // decodes all pixels.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    return true;
}

}  // namespace

// The leading bytes choose the decoder, not the extension, so a JPEG named .png is still measured.
// Any other format fails.
bool PictureSize(const std::string& path, int32_t* width, int32_t* height)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P') return PngSize(bytes, width, height);
    if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8) return JpegSize(bytes, width, height);
    return false;
}

// Walks the chunks from behind the 12-byte header until "data" and looks at nothing after it. A
// "fmt " chunk of at least 16 bytes must come before a "data" chunk that is not empty; the samples
// themselves are not examined.
bool WavLooksRight(const std::string& path, std::string* why)
{
    const std::vector<uint8_t> b = ReadBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF WAVE file";
        return false;
    }
    bool fmt = false;
    for (size_t pos = 12; pos + 8 <= b.size();) {
        const uint32_t size = Le32(b.data() + pos + 4);
        if (pos + 8 + size > b.size()) {
            *why = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) fmt = size >= 16;
        if (std::memcmp(b.data() + pos, "data", 4) == 0) {
            if (!fmt) *why = "\"data\" before \"fmt \"";
            if (size == 0) *why = "empty \"data\"";
            return fmt && size > 0;
        }
        // Chunks are padded to an even length, and the padding byte is not part of the size: a
        // chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    *why = "no \"data\" chunk";
    return false;
}

// Counts the bytes of the whole stream as 16-bit samples, so one second of stereo at 44100 Hz
// gives 176400. Returns -1 if the file does not open or any read reports an error, even after good
// data.
int64_t VorbisDecodedBytes(const std::string& path)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return -1;
    int64_t total = 0;
    char buffer[8192];
    int section = 0;
    for (;;) {
        const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n < 0) {
            total = -1;
            break;
        }
        if (n == 0) break;
        total += n;
    }
    ov_clear(&vf);
    return total;
}

// Feeds the whole file to the Ogg layer, which splits it into pages, and sorts the packets by
// stream serial number. Theora packets are decoded, Vorbis packets only counted once their headers
// are read. The counts in facts are added to, so they must start at zero.
bool MovieDecodes(const std::string& path, MovieFacts* facts)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (bytes.empty()) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));

    std::map<int, ogg_stream_state> streams;
    th_info ti;
    th_comment tc;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    th_info_init(&ti);
    th_comment_init(&tc);
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    int theora = -1, vorbis = -1, vorbisHeaders = 0;
    bool ok = true;
    ogg_page page;
    while (ok && ogg_sync_pageout(&sync, &page) == 1) {
        const int serial = ogg_page_serialno(&page);
        // Each serial number gets its own stream state on its first page. The state must exist
        // before the page is handed in, and all of them are cleared at the end.
        if (!streams.count(serial)) ogg_stream_init(&streams[serial], serial);
        ogg_stream_pagein(&streams[serial], &page);
        ogg_packet packet;
        while (ok && ogg_stream_packetout(&streams[serial], &packet) == 1) {
            // The first packet of a stream tells its codec. The first Theora and the first Vorbis
            // stream are kept; the packets of any other stream match neither serial and are
            // dropped.
            if (packet.b_o_s) {
                if (theora < 0 && th_decode_headerin(&ti, &tc, &setup, &packet) > 0) {
                    theora = serial;
                } else if (vorbis < 0 && vorbis_synthesis_headerin(&vi, &vc, &packet) == 0) {
                    vorbis = serial;
                    vorbisHeaders = 1;
                }
            } else if (serial == theora) {
                if (!decoder) {
                    // A positive result means another header was consumed. Zero means the headers
                    // are complete and this packet is already the first frame, so it must go on to
                    // the decoder below instead of being skipped.
                    const int r = th_decode_headerin(&ti, &tc, &setup, &packet);
                    if (r > 0) continue;
                    decoder = r == 0 ? th_decode_alloc(&ti, setup) : nullptr;
                    if (!decoder) {
                        ok = false;
                        break;
                    }
                }
                ogg_int64_t granule = 0;
                const int r = th_decode_packetin(decoder, &packet, &granule);
                // A duplicate frame repeats the previous picture and is valid, so it counts as a
                // frame.
                if (r == 0 || r == TH_DUPFRAME) {
                    facts->frames++;
                } else {
                    ok = false;
                }
            } else if (serial == vorbis) {
                // Vorbis has three header packets: the first was taken at the start of the stream,
                // the other two are read here, and everything after them is audio.
                if (vorbisHeaders < 3) {
                    ok = vorbis_synthesis_headerin(&vi, &vc, &packet) == 0;
                    vorbisHeaders++;
                } else {
                    facts->audioPackets++;
                }
            }
        }
    }
    // This is the visible picture area, which can be smaller than the coded frame, whose sides are
    // multiples of 16.
    facts->width = int32_t(ti.pic_width);
    facts->height = int32_t(ti.pic_height);
    facts->audioChannels = vi.channels;
    // Errors leave the loops by way of ok and not by returning, so this cleanup runs for them too.
    // The decoder exists only if the headers were complete.
    if (decoder) th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    for (auto& s : streams) ogg_stream_clear(&s.second);
    ogg_sync_clear(&sync);
    // Clean decoding is not enough: both streams must be present, the Vorbis headers complete, and
    // at least one frame and one audio packet found.
    return ok && theora >= 0 && vorbis >= 0 && vorbisHeaders == 3 && facts->frames > 0 && facts->audioPackets > 0;
}

// Returns false only when the file does not load; a document without an "assets" root gives true
// and adds no records.
bool ReadAssets(const std::string& path, std::vector<AssetRecord>* out)
{
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return false;
    for (pugi::xml_node n : doc.child("assets").children()) {
        if (n.type() != pugi::node_element) continue;
        AssetRecord r;
        r.kind = n.name();
        // Every attribute is also kept by name, so a check can look up ones without a field of
        // their own, such as "alpha" or a movie's "width".
        for (pugi::xml_attribute a : n.attributes()) r.attrs[a.name()] = a.value();
        r.id = n.attribute("id").value();
        r.path = n.attribute("path").value();
        // Expects the form "640x480". A record without a size keeps the values it was created
        // with.
        std::sscanf(n.attribute("size").value(), "%dx%d", &r.width, &r.height);
        r.cols = n.attribute("cols").as_int(1);
        r.rows = n.attribute("rows").as_int(1);
        out->push_back(r);
    }
    return true;
}

}  // namespace datacheck
