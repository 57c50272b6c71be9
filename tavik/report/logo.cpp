#include "tavik/report/logo.h"

#include <algorithm>
#include <cstdint>

#include "tavik/report/logo_data_p.h"

namespace tavik_library::tavik {

Tavik<unsigned char> get_logo() {
    // A function-local static is initialised exactly once, even when two
    // threads arrive together.
    static const Tavik<unsigned char> logo =
        detail::decode_logo_records(detail::logo_records, detail::logo_records_size);
    return logo;
}

}  // namespace tavik_library::tavik

namespace tavik_library::detail {

// Paints the runs in row-major order into the three channel planes. Decoding
// stops once every pixel is painted, and a run never writes past the end;
// pixels that short data leaves unpainted stay black.
Tavik<unsigned char> decode_logo_records(const unsigned char* records, unsigned size) {
    Tavik<unsigned char> logo(tavik::logo_width, tavik::logo_height, 1, 3, 0);
    const uint32_t plane = tavik::logo_width * tavik::logo_height;
    unsigned char* red = logo.data;
    unsigned char* green = red + plane;
    unsigned char* blue = green + plane;
    uint32_t painted = 0;
    for (uint32_t r = 0; r + 4 <= size && painted < plane; r += 4) {
        const unsigned char* record = records + r;
        const uint32_t end = std::min(plane, painted + record[0]);
        std::fill(red + painted, red + end, record[1]);
        std::fill(green + painted, green + end, record[2]);
        std::fill(blue + painted, blue + end, record[3]);
        painted = end;
    }
    return logo;
}

}  // namespace tavik_library::detail
