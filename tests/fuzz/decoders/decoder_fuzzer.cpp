// libFuzzer entry for one image-file decoder, chosen when this file is built:
// TAVIK_FUZZ_DECODER is 0 for PNG, 1 for JPEG, 2 for binary PNM. Every input
// is a file's bytes; a decoder may refuse it, never crash or read outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tavik/files/codecs_p.h"
#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/report/report.h"

namespace files = tavik_library::files;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files::ImageSink<unsigned char> sink;
    // The library's default: a file can announce no more than its bytes can
    // code, which keeps the fuzzer's inputs fast.
    sink.max_pixels = tavik_library::TavikLoadOptions{}.max_pixels;
    try {
        files::ByteSource source(data, size);
#if TAVIK_FUZZ_DECODER == 0
        files::decode_png(source, sink);
#elif TAVIK_FUZZ_DECODER == 1
        files::decode_jpeg(source, sink);
#else
        if (files::detect_format(source) != files::Format::pnm) return 0;
        files::decode_pnm(source, sink);
#endif
    } catch (const files::FileError&) {
        return 0;
    }
    const auto& image = sink.image;
    // A decoded picture is a whole image of 1 to 4 channels within the limit.
    if (image.is_empty() || image.depth != 1 || image.channels < 1 || image.channels > 4 ||
        uint64_t{image.width} * image.height > sink.max_pixels) {
        std::abort();
    }
    return 0;
}
