// Binary PNM encoding: PGM (P5) for one channel, PPM (P6) for three, PAM (P7)
// for one to four; 16-bit samples are written most significant byte first.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

void encode_pnm(const PixelSource& source, PnmKind kind, std::FILE* out) {
    const Layout& layout = source.layout;
    const unsigned maximum = layout.bits == 16 ? 65535 : 255;
    char header[200];
    int length = 0;
    if (kind == PnmKind::pam) {
        static const char* tuple_types[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
        length = std::snprintf(header, sizeof header, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %u\nMAXVAL %u\nTUPLTYPE %s\nENDHDR\n",
                               layout.width, layout.height, layout.channels, maximum, tuple_types[layout.channels - 1]);
    } else {
        length = std::snprintf(header, sizeof header, "P%c\n%u %u\n%u\n", kind == PnmKind::pgm ? '5' : '6',
                               layout.width, layout.height, maximum);
    }
    write_all(out, header, static_cast<size_t>(length));

    // Rows go out in bands of about 256 KiB.
    const uint32_t band = static_cast<uint32_t>(std::max<size_t>(1, (256 * 1024) / layout.row_bytes()));
    std::vector<uint16_t> storage((layout.row_bytes() * std::min(band, layout.height) + 1) / 2);
    for (uint32_t y = 0; y < layout.height; y += band) {
        const uint32_t count = std::min(band, layout.height - y);
        source.get_rows(y, count, storage.data());
        if (layout.bits == 16 && std::endian::native == std::endian::little) {
            for (size_t i = 0; i < layout.row_samples() * count; ++i) storage[i] = __builtin_bswap16(storage[i]);
        }
        write_all(out, storage.data(), layout.row_bytes() * count);
    }
}

}  // namespace tavik_library::files
