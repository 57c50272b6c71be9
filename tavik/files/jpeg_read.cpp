// JPEG decoding through libjpeg's interface (libjpeg-turbo, as under
// TurboJPEG, with the same default settings): grey files give one channel,
// colour files three (RGB); CMYK files are refused.
//
// The file is read as decoding goes and the picture handed on a strip of
// rows at a time, so that a load holds the result and little more (the
// coefficients of every block as well, for a progressive file).
//
// libjpeg reports errors by longjmp, as libpng does, with the same fence:
// read_fenced() keeps its state in a plain record, and the callbacks libjpeg
// jumps from are plain functions.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// Huffman coding takes at least one bit for each block of 8 x 8 samples of
// the component at full resolution, in its first scan.
constexpr uint64_t most_pixels_per_byte = 8 * 64;

// Each scan of a progressive file passes over the blocks of its components
// once; the usual encoders write up to 10 for three components and 6 for
// one. Past this many for each component the file is refused rather than
// decoded many times over.
constexpr int most_scans_per_component = 16;

// A JPEG file's bytes before its frame header (metadata, profiles,
// thumbnails) and after its coded pixels may take this much.
constexpr uint64_t most_metadata_bytes = uint64_t{64} << 20;
// More than any coding of a pixel takes: a Huffman-coded block of 64
// samples takes at most 208 bytes a component.
constexpr uint64_t most_bytes_per_pixel = 16;

// Rows decoded and handed on at a time.
constexpr uint32_t strip_rows = 16;

struct ReadJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_source_mgr input;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    ByteSource* source;
    PixelSink* sink;
    // Where the pixels go: the sink, or a sink that turns them upright by
    // the file's EXIF orientation, made in decode_jpeg()'s frame.
    PixelSink* target;
    std::optional<OrientingSink>* upright;
    FileErrorKind error_kind;
    bool failed;
    char message[JMSG_LENGTH_MAX];
    uint64_t bytes_read;
    uint64_t byte_limit;
    int most_scans;
    // Past the header, warnings of damaged data are let pass.
    bool header_read;
    uint8_t bytes[16384];
    // Allocated by read_fenced(), freed by decode_jpeg().
    uint8_t* strip;
};

ReadJob* job_of(j_common_ptr info) { return reinterpret_cast<ReadJob*>(info->client_data); }

[[noreturn]] void stop(ReadJob* job, FileErrorKind kind, const char* text) {
    if (!job->failed) {
        job->failed = true;
        job->error_kind = kind;
        std::snprintf(job->message, sizeof job->message, "%s", text);
    }
    std::longjmp(job->jump, 1);
}

// libjpeg's messages for data that ends early; its own sources fill the rest
// with grey and go on, but the picture is incomplete.
bool reports_missing_data(const char* text) { return std::strstr(text, "remature end") != nullptr; }

void on_error(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    stop(job_of(info), reports_missing_data(text) ? FileErrorKind::truncated : FileErrorKind::corrupt, text);
}

// As under TurboJPEG: a warning in the header makes the file corrupt; past
// it, only those of missing data end the load.
void on_message(j_common_ptr info, int level) {
    if (level >= 0) return;
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ReadJob* job = job_of(info);
    if (reports_missing_data(text)) stop(job, FileErrorKind::truncated, text);
    if (!job->header_read) stop(job, FileErrorKind::corrupt, text);
}

void on_progress(j_common_ptr info) {
    ReadJob* job = job_of(info);
    if (job->info.input_scan_number > job->most_scans) {
        char text[80];
        std::snprintf(text, sizeof text, "more than %d scans", job->most_scans);
        stop(job, FileErrorKind::corrupt, text);
    }
}

void start_input(j_decompress_ptr) {}

boolean fill_input(j_decompress_ptr info) {
    ReadJob* job = job_of(reinterpret_cast<j_common_ptr>(info));
    const size_t got = job->source->read(job->bytes, sizeof job->bytes);
    if (got == 0) {
        if (job->source->failed()) stop(job, FileErrorKind::unreadable, "");
        stop(job, FileErrorKind::truncated, "");
    }
    job->bytes_read += got;
    if (job->bytes_read > job->byte_limit) stop(job, FileErrorKind::too_large, "");
    job->input.next_input_byte = job->bytes;
    job->input.bytes_in_buffer = got;
    return TRUE;
}

void skip_input(j_decompress_ptr info, long count) {
    ReadJob* job = job_of(reinterpret_cast<j_common_ptr>(info));
    while (count > 0) {
        if (job->input.bytes_in_buffer == 0) fill_input(info);
        const size_t skipped = std::min<size_t>(size_t(count), job->input.bytes_in_buffer);
        job->input.next_input_byte += skipped;
        job->input.bytes_in_buffer -= skipped;
        count -= long(skipped);
    }
}

void end_input(j_decompress_ptr) {}

// The orientation in the file's EXIF block (1: as stored).
int exif_orientation_of(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            return exif_orientation(marker->data, marker->data_length);
        }
    }
    return 1;
}

// Returns false after any libjpeg error, with the reason in *job; throws only
// what the sink and the checks throw (an image too large or a file too short
// for it, or allocation failure).
bool read_fenced(ReadJob* job) {
    if (setjmp(job->jump)) return false;
    jpeg_decompress_struct& info = job->info;
    info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = on_error;
    job->errors.emit_message = on_message;
    jpeg_create_decompress(&info);
    info.client_data = job;
    job->input = {};
    job->input.init_source = start_input;
    job->input.fill_input_buffer = fill_input;
    job->input.skip_input_data = skip_input;
    job->input.resync_to_restart = jpeg_resync_to_restart;
    job->input.term_source = end_input;
    info.src = &job->input;
    job->progress.progress_monitor = on_progress;
    info.progress = &job->progress;

    // The APP1 blocks, one of which may be EXIF data with an orientation.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    job->header_read = true;
    // A damaged header can announce a width or height of 0.
    if (info.image_width == 0 || info.image_height == 0) stop(job, FileErrorKind::corrupt, "no pixels");
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        throw FileError(FileErrorKind::unsupported, "is a CMYK JPEG, which is not read (grey and colour JPEGs are)");
    }
    Layout layout;
    layout.width = info.image_width;
    layout.height = info.image_height;
    layout.channels = info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    if (!job->sink->keep_orientation) {
        const int orientation = exif_orientation_of(info);
        if (orientation != 1) {
            job->upright->emplace(*job->sink, orientation);
            job->target = &**job->upright;
        }
    }
    job->target->check(layout);
    if (!info.arith_code) {
        check_coded_size(layout, job->source->expected_size(), uint64_t{layout.width} * layout.height / most_pixels_per_byte);
    }
    // The rest of the file is read no further than such a picture can take.
    job->byte_limit = job->bytes_read + uint64_t{layout.width} * layout.height * most_bytes_per_pixel + most_metadata_bytes;
    job->most_scans = most_scans_per_component * std::max(info.num_components, 1);
    info.out_color_space = layout.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    job->target->begin(layout);

    job->strip = static_cast<uint8_t*>(std::malloc(layout.row_bytes() * strip_rows));
    if (!job->strip) throw std::bad_alloc();
    jpeg_start_decompress(&info);
    JSAMPROW rows[strip_rows];
    for (uint32_t i = 0; i < strip_rows; ++i) rows[i] = job->strip + i * layout.row_bytes();
    while (info.output_scanline < info.output_height) {
        const uint32_t y = info.output_scanline;
        uint32_t count = 0;
        while (count < strip_rows && info.output_scanline < info.output_height) {
            count += jpeg_read_scanlines(&info, rows + count, strip_rows - count);
        }
        job->target->put_rows(y, count, job->strip);
    }
    // Up to the end-of-image marker, as a whole file has.
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

void decode_jpeg(ByteSource& source, PixelSink& sink) {
    // Large (the input buffer), so not on the stack; allocated as a plain
    // record, since libjpeg keeps pointers into it.
    auto* job = static_cast<ReadJob*>(std::calloc(1, sizeof(ReadJob)));
    if (!job) throw std::bad_alloc();
    std::optional<OrientingSink> upright;
    job->source = &source;
    job->sink = &sink;
    job->target = &sink;
    job->upright = &upright;
    job->error_kind = FileErrorKind::corrupt;
    job->byte_limit = most_metadata_bytes;
    job->most_scans = most_scans_per_component;
    struct Cleanup {
        ReadJob* job;
        ~Cleanup() {
            jpeg_destroy_decompress(&job->info);
            std::free(job->strip);
            std::free(job);
        }
    } cleanup{job};
    if (!read_fenced(job)) {
        switch (job->error_kind) {
            case FileErrorKind::truncated: throw FileError(job->error_kind, "is truncated");
            case FileErrorKind::unreadable: throw FileError(job->error_kind, "cannot be read (input error)");
            case FileErrorKind::too_large:
                if (job->info.image_width == 0) {
                    throw FileError(job->error_kind, "is too large (no JPEG frame in its first %llu bytes)",
                                    static_cast<unsigned long long>(most_metadata_bytes));
                }
                throw FileError(job->error_kind, "is too large (more than %llu bytes for %ux%u pixels)",
                                static_cast<unsigned long long>(job->byte_limit), job->info.image_width,
                                job->info.image_height);
            default: throw FileError(job->error_kind, "is corrupt (JPEG: %s)", job->message);
        }
    }
    if (upright) upright->finish();
}

}  // namespace tavik_library::files
