// PNG encoding through libpng's classic interface. As in png_read.cpp, the
// setjmp/longjmp error handling is fenced inside one function, write_fenced(),
// which holds nothing that needs destroying; the row buffer belongs to
// encode_png() above it.
#include <png.h>
#include <zlib.h>  // the compression strategies

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

struct WriteJob {
    const PixelSource* source;
    const PngSettings* settings;
    std::FILE* out;
    png_bytep row;
    bool failed;
    int write_error;  // errno of a failed write, 0 for a libpng error
    char message[200];
};

void on_error(png_structp png, png_const_charp text) {
    auto* job = static_cast<WriteJob*>(png_get_error_ptr(png));
    if (!job->failed) {
        job->failed = true;
        std::snprintf(job->message, sizeof job->message, "%s", text);
    }
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep bytes, size_t count) {
    auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
    if (std::fwrite(bytes, 1, count, job->out) != count) {
        job->failed = true;
        job->write_error = errno ? errno : EIO;
        png_longjmp(png, 1);
    }
}

void flush_bytes(png_structp) {}

bool write_fenced(png_structp png, png_infop info, WriteJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, job, write_bytes, flush_bytes);
    static const int color_types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    const Layout& layout = job->source->layout;
    png_set_IHDR(png, info, layout.width, layout.height, static_cast<int>(layout.bits),
                 color_types[layout.channels - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (job->settings->fast) {
        // Runs of equal bytes after the SUB filter are what flat and
        // synthetic pictures are made of: run-length matching finds them as
        // well as the full search and in less time.
        png_set_compression_level(png, 1);
        png_set_compression_strategy(png, Z_RLE);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    } else {
        png_set_compression_level(png, job->settings->compression_level);
    }
    png_write_info(png, info);
    if (layout.bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    for (uint32_t y = 0; y < layout.height; ++y) {
        job->source->get_rows(y, 1, job->row);
        png_write_row(png, job->row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void encode_png(const PixelSource& source, const PngSettings& settings, std::FILE* out) {
    std::vector<png_byte> row(source.layout.row_bytes());
    WriteJob job{&source, &settings, out, row.data(), false, 0, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    struct Cleanup {
        png_structp& png;
        png_infop& info;
        ~Cleanup() {
            if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        }
    } cleanup{png, info};
    if (!png || !info) throw std::bad_alloc();
    if (!write_fenced(png, info, &job)) {
        if (job.write_error != 0) throw FileError(FileErrorKind::unwritable, "%s", std::strerror(job.write_error));
        throw FileError(FileErrorKind::unwritable, "PNG: %s", job.message);
    }
}

}  // namespace tavik_library::files
