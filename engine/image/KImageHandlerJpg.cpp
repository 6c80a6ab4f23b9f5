/*
 * Turns JPEG bytes into 32-bit pixels and back through libjpeg, with memory-backed source and
 * destination managers in place of files. Both directions install an error manager first, arm
 * setjmp, create the library object, attach the manager and then run the library's header,
 * scanline and finish steps in that order. A fatal library error jumps back to the setjmp, where
 * that function frees what it holds and returns false. Decoding hands the finished array to the
 * image, while encoding collects output in a doubling buffer and returns an exactly sized copy.
 */
#include "engine/image/KImageHandlerJpg.h"

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

// libjpeg reports fatal errors through error_exit, which here logs and longjmps back to the decode
// or encode function. Those functions hold only plain pointers between setjmp and the library calls.

namespace {

// 8 MiB (8 * 1024 * 1024), given to libjpeg's memory manager when decoding; encoding keeps the
// library's default.
constexpr long kMaxMemory = 8388608;

// base must stay the first member: libjpeg keeps a pointer to it, and OnErrorExit casts that
// pointer back to reach jump and what.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    const char* what;
};

// libjpeg expects error_exit never to return, so this must leave by longjmp; the 1 makes the
// caller's setjmp come back non-zero and take its cleanup branch.
void OnErrorExit(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    EngineLog("%s: %s", err->what, message);
    longjmp(err->jump, 1);
}

void OnOutputMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    EngineLog("JPEG: library warning: %s", message);
}

// Memory source: the whole file is handed to the reader at once. Should the reader ever ask for
// more, the data was cut short: it gets an end-of-image code and a warning.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr) {}

// TRUE tells libjpeg that bytes are ready, whereas FALSE would ask it to suspend. Each call offers
// the same two marker bytes again, so a reader that keeps asking still meets an end of image.
boolean SourceFill(j_decompress_ptr cinfo)
{
    std::fputs("jmem_src: fill_input_buffer: should not be called.\n", stderr);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

// Skips across refills. With 10 bytes left and a count of 15, the loop takes the 10, then two
// refills of 2, and the last 1 comes off a third refill, leaving 1 byte.
void SourceSkip(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void SourceTerm(j_decompress_ptr) {}

// Needs a created cinfo, because the manager comes from its permanent pool and is released when
// cinfo is destroyed. The data is not copied, so it must stay valid until decoding ends.
void jpeg_memory_src(j_decompress_ptr cinfo, const unsigned char* data, size_t size)
{
    jpeg_source_mgr* src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    src->init_source = SourceInit;
    src->fill_input_buffer = SourceFill;
    src->skip_input_data = SourceSkip;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = SourceTerm;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
    cinfo->src = src;
}

// Memory destination: a malloc'd array that doubles whenever the writer fills it, so the encoded
// picture is never cut short.
struct GrowingDestination {
    // First member for the same reason as in ErrorManager: the callbacks cast cinfo->dest back to
    // the whole struct.
    jpeg_destination_mgr base;
    JOCTET* buffer;
    size_t capacity;
};

void DestinationInit(j_compress_ptr cinfo)
{
    GrowingDestination* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = dest->capacity;
}

// libjpeg calls this when the buffer is full, so the entire old capacity counts as written. A
// 4096-byte buffer becomes 8192, with writing resumed at offset 4096 and 4096 bytes free. If
// realloc fails, dest->buffer still holds the old block, which encode's error branch frees.
boolean DestinationGrow(j_compress_ptr cinfo)
{
    GrowingDestination* dest = reinterpret_cast<GrowingDestination*>(cinfo->dest);
    const size_t used = dest->capacity;
    JOCTET* bigger = static_cast<JOCTET*>(std::realloc(dest->buffer, dest->capacity * 2));
    if (!bigger) ERREXIT(cinfo, JERR_BUFFER_SIZE);
    dest->buffer = bigger;
    dest->capacity *= 2;
    dest->base.next_output_byte = bigger + used;
    dest->base.free_in_buffer = dest->capacity - used;
    return TRUE;
}

void DestinationTerm(j_compress_ptr) {}

void jpeg_memory_dest(j_compress_ptr cinfo, GrowingDestination* dest)
{
    dest->base.init_destination = DestinationInit;
    dest->base.empty_output_buffer = DestinationGrow;
    dest->base.term_destination = DestinationTerm;
    cinfo->dest = &dest->base;
}

}  // namespace

bool KImageHandlerJpg::decode(const unsigned char* data, size_t size, KImage* image)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // The error manager goes in before jpeg_create_decompress, since creation itself can report an
    // error.
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnErrorExit;
    err.base.output_message = OnOutputMessage;
    err.what = "JPEG DECODE FAILED";
    // volatile because both are assigned after setjmp; without it their values would be
    // indeterminate once longjmp returns here. Null until allocated, so deleting them early is
    // harmless.
    uint32_t* volatile pixels = nullptr;
    JSAMPROW* volatile rows = nullptr;
    if (setjmp(err.jump)) {
        delete[] pixels;
        delete[] rows;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // cinfo.mem exists only after jpeg_create_decompress, so the limit can't be set sooner.
    cinfo.mem->max_memory_to_use = kMaxMemory;
    jpeg_memory_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        EngineLog("Jpeg: unsupported number of color components (%d)", cinfo.num_components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Checked on the header's size, before jpeg_start_decompress allocates its working buffers.
    if (!KImage::isAcceptableSize(cinfo.image_width, cinfo.image_height)) {
        EngineLog("Jpeg: unsupported image size %ux%u", unsigned(cinfo.image_width), unsigned(cinfo.image_height));
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey and colour pictures both come out as red, green, blue and an opaque fourth byte, which
    // is the engine's pixel layout.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
    // The array below is sized from the output dimensions, which are known only now, so they are
    // checked as well as the header's. Four components make one pixel exactly one uint32_t.
    if (cinfo.output_components != 4 || !KImage::isAcceptableSize(width, height)) {
        EngineLog("Jpeg: unsupported number of color components (%d)", cinfo.num_components);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    pixels = new uint32_t[size_t(width) * size_t(height)];
    rows = new JSAMPROW[height];
    for (JDIMENSION y = 0; y < height; y++) rows[y] = reinterpret_cast<JSAMPROW>(pixels + size_t(y) * width);
    // One call may deliver fewer rows than requested; output_scanline advances by the number
    // delivered, so the loop resumes at the first missing row.
    while (cinfo.output_scanline < height)
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline, height - cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] rows;
    // The array is not freed here after this call. JPEG carries no transparency, hence false for
    // alpha.
    image->setPixels(int32_t(width), int32_t(height), false, pixels);
    return true;
}

bool KImageHandlerJpg::encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality)
{
    const uint32_t* pixels = image->GetPixels();
    const int32_t width = image->getWidth(), height = image->getHeight();
    if (!pixels || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        image->getCompressedFormat() != 0)
        return false;

    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnErrorExit;
    err.base.output_message = OnOutputMessage;
    err.what = "JPEG ENCODE FAILED";
    // Held through a pointer that does not change after setjmp, so the longjmp path sees its fields.
    GrowingDestination* const dest = new GrowingDestination();
    // A starting guess of a quarter byte per pixel plus 4096: a 256x256 picture begins with 16384
    // + 4096 = 20480 bytes. DestinationGrow covers anything larger.
    dest->capacity = size_t(width) * size_t(height) / 4 + 4096;
    dest->buffer = static_cast<JOCTET*>(std::malloc(dest->capacity));
    if (!dest->buffer) {
        delete dest;
        return false;
    }
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(dest->buffer);
        delete dest;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_memory_dest(&cinfo, dest);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;  // red, green, blue from each pixel; the fourth byte is skipped
    // Reads in_color_space to choose its defaults, so the input fields must be filled in first,
    // and it resets quality, so jpeg_set_quality follows it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality < 0 ? 0 : (quality > 100 ? 100 : quality), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels + size_t(cinfo.next_scanline) * size_t(width)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Valid only after jpeg_finish_compress has pushed out the last bytes. A capacity of 20480
    // with 480 free means 20000 written.
    const size_t written = dest->capacity - dest->base.free_in_buffer;
    jpeg_destroy_compress(&cinfo);

    // The caller receives a new[] array, not the malloc'd working buffer, so it must be released
    // with delete[].
    unsigned char* result = new unsigned char[written];
    std::memcpy(result, dest->buffer, written);
    std::free(dest->buffer);
    delete dest;
    *outBuffer = result;
    *outSize = written;
    return true;
}
