// libFuzzer entry: every input is UTF-8, well formed or not, for the
// conversion into the fonts' code page. The sanitizers catch a read past the
// input; the checks below catch a wrong count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tavik/draw/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavik_library;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string converted = tavik::code_page_from_utf8(text);
    // One output byte per character, each character at least one input byte.
    size_t characters = 0;
    for (size_t position = 0; position < text.size(); ++characters) {
        const size_t before = position;
        const uint32_t point = tavik::next_code_point(text, position);
        if (position <= before || position > text.size() || position - before > 4 || point > 0x10FFFF) std::abort();
    }
    if (converted.size() != characters) std::abort();
    // Pure ASCII passes unchanged.
    bool ascii = true;
    for (const char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii && converted != text) std::abort();
    return 0;
}
