// Fast paths of the planar conversion for 8-bit samples and 8-bit planes.
// Each converts a leading run of the pixels and returns how many; the caller
// converts the rest by the plain rule. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_library::files {

// Interleaved samples of `channels` (2 to 4) into planes[0 .. channels-1].
size_t deinterleave_bytes_fast(const uint8_t* samples, size_t pixels, uint32_t channels, uint8_t* const* planes);
// Planes into interleaved samples.
size_t interleave_bytes_fast(const uint8_t* const* planes, size_t pixels, uint32_t channels, uint8_t* samples);

}  // namespace tavik_library::files
