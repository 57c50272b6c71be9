// What a JPEG file's markers say before any decoding: the frame's size and
// coding, and how many scans it holds. The decoders use it to bound what a
// file may cost: the bytes read, the scans decoded, the pixels allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_library::files {

struct JpegMarkers {
    // A start-of-frame marker was read whole; the fields below are its.
    bool has_frame = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    // Arithmetic coding, whose minimum coded size is far below a bit a block.
    bool arithmetic = false;
    // The bytes up to the end of the frame header.
    size_t frame_end = 0;
    // Start-of-scan markers up to the end of the image or of the bytes.
    size_t scans = 0;
};

// Walks the markers of `size` bytes from the start of a file; stops at the
// end of the image or where the bytes end, whichever comes first.
JpegMarkers read_jpeg_markers(const uint8_t* data, size_t size);

}  // namespace tavik_library::files
