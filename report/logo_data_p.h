// The built-in logo's run-length records (report/logo_data.cpp): each record
// is a count byte followed by red, green and blue bytes.
#pragma once

namespace tavik_library::detail {

extern const unsigned char logo_records[];
extern const unsigned int logo_records_size;  // in bytes, four per record

}  // namespace tavik_library::detail
