// PNG decoding through libpng's classic interface.
//
// libpng reports errors by longjmp to the setjmp point of the caller. That
// jump must never pass a C++ frame with something to destroy, so all of it
// happens inside read_fenced(): it keeps its state in a plain record, calls
// only libpng and functions that have returned before libpng runs again, and
// the callbacks libpng jumps from are plain functions too. Everything that
// owns memory lives in decode_png(), above the fence.
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

struct ReadJob {
    ByteSource* source;
    PixelSink* sink;
    FileErrorKind error_kind;
    bool failed;
    char message[200];
    // The file's first 24 bytes: the signature, and IHDR's length, name,
    // width and height, for saying what a refused header announced.
    uint8_t head[24];
    size_t bytes_read;
    bool over_user_limit;
    // Allocated by read_fenced(), freed by decode_png().
    png_bytep pixels;
};

// A deflate stream codes at most 1032 bytes a byte.
constexpr uint64_t most_bytes_per_coded_byte = 1032;

// Chunks held in memory whole (text, palettes, profiles) are refused past
// this size, as libpng's own default would; none of them is needed to
// decode the pixels.
constexpr png_alloc_size_t most_chunk_bytes = 8000000;

// The ancillary chunks that play no part in the pixels the library loads,
// skipped unread instead of kept in memory.
constexpr png_byte skipped_chunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
                                      "tEXt\0tIME\0zTXt";

void fail(ReadJob* job, FileErrorKind kind, const char* text) {
    if (job->failed) return;
    job->failed = true;
    job->error_kind = kind;
    std::snprintf(job->message, sizeof job->message, "%s", text);
}

void on_error(png_structp png, png_const_charp text) {
    auto* job = static_cast<ReadJob*>(png_get_error_ptr(png));
    // libpng refuses a size over the user limits with a warning that says
    // so, then this error; a chunk over the allocation limit with this text.
    const bool too_large = job->over_user_limit || std::strstr(text, "too large") != nullptr;
    fail(job, too_large ? FileErrorKind::too_large : FileErrorKind::corrupt, text);
    png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp text) {
    if (std::strstr(text, "exceeds user limit")) static_cast<ReadJob*>(png_get_error_ptr(png))->over_user_limit = true;
}

void read_bytes(png_structp png, png_bytep target, size_t count) {
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    const size_t got = job->source->read(target, count);
    for (size_t i = 0; i < got && job->bytes_read + i < sizeof job->head; ++i) job->head[job->bytes_read + i] = target[i];
    job->bytes_read += got;
    if (got != count) {
        fail(job, job->source->failed() ? FileErrorKind::unreadable : FileErrorKind::truncated, "");
        png_longjmp(png, 1);
    }
}

// Returns false after any libpng error, with the reason in *job; throws only
// what the sink and the checks throw (an image too large or a file too short
// for it, or allocation failure).
bool read_fenced(png_structp png, png_infop info, ReadJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job, read_bytes);
    // Width and height alone may each reach the pixel limit; their product
    // is checked by the sink.
    const uint64_t most_side = std::max<uint64_t>(1, std::min<uint64_t>(job->sink->max_pixels, PNG_UINT_31_MAX));
    png_set_user_limits(png, static_cast<png_uint_32>(most_side), static_cast<png_uint_32>(most_side));
    png_set_chunk_malloc_max(png, most_chunk_bytes);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped_chunks, sizeof skipped_chunks / 5);
    png_read_info(png, info);
    // The filtered rows as stored: a filter byte and the packed samples each.
    const uint64_t stored_bytes =
        uint64_t{png_get_image_height(png, info)} *
        (1 + (uint64_t{png_get_image_width(png, info)} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8);

    const png_byte color_type = png_get_color_type(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    png_read_update_info(png, info);

    Layout layout;
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.channels = png_get_channels(png, info);
    layout.bits = png_get_bit_depth(png, info);
    // The limit first, then whether the file can hold the picture, then the
    // sink's own checks, all before any allocation.
    job->sink->check(layout);
    check_coded_size(layout, job->source->expected_size(), stored_bytes / most_bytes_per_coded_byte);
    job->sink->begin(layout);

    job->pixels = static_cast<png_bytep>(std::malloc(png_get_rowbytes(png, info)));
    if (!job->pixels) throw std::bad_alloc();
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        for (uint32_t y = 0; y < layout.height; ++y) {
            png_read_row(png, job->pixels, nullptr);
            job->sink->put_rows(y, 1, job->pixels);
        }
    } else {
        // Adam7: libpng hands out each pass's rows as they are stored, and
        // their pixels go straight to their places in the picture.
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            const uint32_t columns = PNG_PASS_COLS(layout.width, pass);
            const uint32_t rows = PNG_PASS_ROWS(layout.height, pass);
            if (columns == 0 || rows == 0) continue;  // libpng skips empty passes
            for (uint32_t row = 0; row < rows; ++row) {
                png_read_row(png, job->pixels, nullptr);
                job->sink->put_pixels(PNG_PASS_START_COL(pass), PNG_ROW_FROM_PASS_ROW(row, pass),
                                      1u << PNG_PASS_COL_SHIFT(pass), columns, job->pixels);
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

uint32_t big_endian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

void decode_png(ByteSource& source, PixelSink& sink) {
    ReadJob job{&source, &sink, FileErrorKind::corrupt, false, {}, {}, 0, false, nullptr};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ReadJob& job;
        ~Cleanup() {
            if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
            std::free(job.pixels);
        }
    } cleanup{png, info, job};
    if (!png || !info) throw std::bad_alloc();

    if (!read_fenced(png, info, &job)) {
        switch (job.error_kind) {
            case FileErrorKind::truncated: throw FileError(job.error_kind, "is truncated");
            case FileErrorKind::unreadable: throw FileError(job.error_kind, "cannot be read (input error)");
            case FileErrorKind::too_large:
                if (job.over_user_limit && job.bytes_read >= sizeof job.head) {
                    throw FileError(job.error_kind, "announces %ux%u pixels, more than the limit of %llu",
                                    big_endian(job.head + 16), big_endian(job.head + 20),
                                    static_cast<unsigned long long>(sink.max_pixels));
                }
                throw FileError(job.error_kind, "is too large (PNG: %s)", job.message);
            default: throw FileError(job.error_kind, "is corrupt (PNG: %s)", job.message);
        }
    }
}

}  // namespace tavik_library::files
