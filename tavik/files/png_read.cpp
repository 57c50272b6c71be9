// PNG decoding through libpng's classic interface.
//
// libpng reports errors by longjmp to the setjmp point of the caller. That
// jump must never pass a C++ frame with something to destroy, so all of it
// happens inside read_fenced(): it keeps its state in a plain record, calls
// only libpng and functions that have returned before libpng runs again, and
// the callbacks libpng jumps from are plain functions too. Everything that
// owns memory lives in decode_png(), above the fence.
#include <png.h>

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
    // Allocated by read_fenced(), freed by decode_png().
    png_bytep pixels;
    png_bytepp rows;
};

void fail(ReadJob* job, FileErrorKind kind, const char* text) {
    if (job->failed) return;
    job->failed = true;
    job->error_kind = kind;
    std::snprintf(job->message, sizeof job->message, "%s", text);
}

void on_error(png_structp png, png_const_charp text) {
    fail(static_cast<ReadJob*>(png_get_error_ptr(png)), FileErrorKind::corrupt, text);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep target, size_t count) {
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    if (job->source->read(target, count) != count) {
        fail(job, job->source->failed() ? FileErrorKind::unreadable : FileErrorKind::truncated, "");
        png_longjmp(png, 1);
    }
}

// Returns false after any libpng error, with the reason in *job; throws only
// what the sink throws (an image too large, or allocation failure).
bool read_fenced(png_structp png, png_infop info, ReadJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job, read_bytes);
    png_read_info(png, info);

    const png_byte color_type = png_get_color_type(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (png_get_bit_depth(png, info) == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Layout layout;
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.channels = png_get_channels(png, info);
    layout.bits = png_get_bit_depth(png, info);
    job->sink->begin(layout);  // the size check comes before any allocation

    const size_t row_bytes = png_get_rowbytes(png, info);
    if (passes == 1) {
        job->pixels = static_cast<png_bytep>(std::malloc(row_bytes));
        if (!job->pixels) throw std::bad_alloc();
        for (uint32_t y = 0; y < layout.height; ++y) {
            png_read_row(png, job->pixels, nullptr);
            job->sink->put_rows(y, 1, job->pixels);
        }
    } else {
        // Adam7 fills every row over seven passes: the whole picture is kept.
        job->pixels = static_cast<png_bytep>(std::malloc(row_bytes * layout.height));
        job->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * layout.height));
        if (!job->pixels || !job->rows) throw std::bad_alloc();
        for (uint32_t y = 0; y < layout.height; ++y) job->rows[y] = job->pixels + y * row_bytes;
        png_read_image(png, job->rows);
        job->sink->put_rows(0, layout.height, job->pixels);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

void decode_png(ByteSource& source, PixelSink& sink) {
    ReadJob job{&source, &sink, FileErrorKind::corrupt, false, {}, nullptr, nullptr};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ReadJob& job;
        ~Cleanup() {
            if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
            std::free(job.pixels);
            std::free(job.rows);
        }
    } cleanup{png, info, job};
    if (!png || !info) throw std::bad_alloc();

    if (!read_fenced(png, info, &job)) {
        switch (job.error_kind) {
            case FileErrorKind::truncated: throw FileError(job.error_kind, "is truncated");
            case FileErrorKind::unreadable: throw FileError(job.error_kind, "cannot be read (input error)");
            default: throw FileError(job.error_kind, "is corrupt (PNG: %s)", job.message);
        }
    }
}

}  // namespace tavik_library::files
