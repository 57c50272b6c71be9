// Walking a JPEG file's markers: each segment announces its length, and the
// entropy-coded data after a start of scan runs to the next marker that is
// not a restart (a 0xFF byte inside the data is followed by 0x00).
#include "tavik/files/jpeg_markers_p.h"

namespace tavik_library::files {

namespace {

uint32_t big_endian16(const uint8_t* bytes) { return uint32_t{bytes[0]} << 8 | bytes[1]; }

bool is_frame(uint8_t marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }

// Markers without a length: start and end of image, restarts, TEM.
bool stands_alone(uint8_t marker) { return marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

}  // namespace

JpegMarkers read_jpeg_markers(const uint8_t* data, size_t size) {
    JpegMarkers found;
    size_t position = 2;  // after the start of image
    bool in_scan = false;
    while (position + 1 < size) {
        if (data[position] != 0xFF) {  // entropy-coded data, or bytes a decoder skips
            ++position;
            continue;
        }
        const uint8_t marker = data[position + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++position;
            continue;
        }
        if (marker == 0x00 || (in_scan && marker >= 0xD0 && marker <= 0xD7)) {  // stuffed byte or restart
            position += 2;
            continue;
        }
        if (marker == 0xD9) break;
        if (stands_alone(marker)) {
            position += 2;
            continue;
        }
        if (position + 4 > size) break;
        const size_t end = position + 2 + big_endian16(data + position + 2);
        if (is_frame(marker) && !found.has_frame) {
            if (end > size || end < position + 10) break;
            found.has_frame = true;
            found.height = big_endian16(data + position + 5);
            found.width = big_endian16(data + position + 7);
            found.components = data[position + 9];
            found.arithmetic = marker >= 0xC9;
            found.frame_end = end;
        }
        in_scan = marker == 0xDA;
        found.scans += in_scan;
        position = end;
    }
    return found;
}

}  // namespace tavik_library::files
