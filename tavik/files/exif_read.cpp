// The orientation that a picture's EXIF data gives, read through libexif.
#include <libexif/exif-data.h>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

int exif_orientation(const uint8_t* data, size_t size) {
    // A JPEG file, or EXIF data that begins "Exif\0\0"; libexif finds the
    // block in the first and refuses anything else.
    if (size == 0 || size > 0xFFFFFFFFu) return 1;
    ExifData* exif = exif_data_new_from_data(data, static_cast<unsigned int>(size));
    if (!exif) return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
            orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        }
    }
    exif_data_unref(exif);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

}  // namespace tavik_library::files
