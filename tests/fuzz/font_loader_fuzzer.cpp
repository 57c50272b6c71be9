// libFuzzer entry for the font loader: every input is a font file's bytes.
// The loader may refuse it with the library's exception; a font it accepts
// is measured and drawn in four scripts, which must neither crash, read
// outside the input or the glyphs, nor take memory beyond the glyph bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/report/report.h"
#include "tavik/text/font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavik_library;
    const char* text = "Hello, wAVe fi\nΩμέγα žluť مرحبا بِسْمِ क्षत्रिय नमस्ते";
    try {
        const TavikFont font = TavikFont::from_memory(data, size, 12);
        const TavikTextSize box = font.measure(text);
        if (box.lines != 2) std::abort();
        Tavik<unsigned char> image(64, 32, 1, 3, 0);
        const unsigned char color[] = {255, 128, 0}, background[] = {0, 0, 40};
        image.draw_text(text, 2, 2, font, color, background, 0.8f);
        image.draw_text(text, 60, 30, font.with_size(31), color, nullptr, 1, TavikTextAlign::right);
    } catch (const TavikArgumentException&) {
        return 0;
    }
    return 0;
}
