// The built-in logo's run-length records (report/logo_data.cpp) and their
// decoder: each record is a count byte followed by red, green and blue bytes.
#pragma once

#include "tavik/image/image.h"

namespace tavik_library::detail {

extern const unsigned char logo_records[];
extern const unsigned int logo_records_size;  // in bytes, four per record

// The 40 x 38 x 1 x 3 picture that `size` bytes of records paint.
Tavik<unsigned char> decode_logo_records(const unsigned char* records, unsigned size);

}  // namespace tavik_library::detail
