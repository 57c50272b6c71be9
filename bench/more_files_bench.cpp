// WebP, GIF, TIFF and BMP files: each save and load of a frame-like picture
// (256 x 360 x 3, the game's frame, and 1024 x 1024 x 3) through the
// library, beside the codec alone on the same interleaved pixels and
// settings (libwebp; libimagequant and giflib; libtiff). BMP, written by
// hand, is timed beside a plain write and read of the same bytes; OpenCV's
// imread and imwrite beside them where it is found. The files
// go to /dev/shm (or TMPDIR) so the disk plays no part.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <libimagequant.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef TAVIK_BENCH_OPENCV_FILES
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#endif

#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/image/image.h"

using namespace tavik_library;

namespace {

// The lambda initialises a function-local static, so it runs once and all benchmarks of the
// process share one folder. They therefore need distinct file names, except where one may
// overwrite another's file.
std::string path_of(const char* name) {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // A writable /dev/shm wins even when TMPDIR is set; /tmp is the last resort.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
        std::string made = base + "/tavik-more-files-bench-XXXXXX";
        // mkdtemp replaces the six trailing X characters in place, which is why it gets the
        // string's writable buffer. Without a folder no benchmark can run, so failure ends the
        // process.
        if (!mkdtemp(made.data())) std::abort();
        return made;
    }();
    return folder + "/" + name;
}

// Smooth gradients with a little noise, as in files_bench.cpp.
Tavik<unsigned char> frame_like(uint32_t width, uint32_t height) {
    Tavik<unsigned char> image(width, height, 1, 3);
    // The fixed seed gives the same pixels on every call, so a library benchmark and its baseline
    // work on the same picture.
    uint32_t state = 1;
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Unsigned arithmetic wraps modulo 2^32, as this generator needs. Two high bits of
                // the state become noise of 0 to 3. At x = 100, y = 40, c = 0 the gradient is (100
                // * 1 + 40 * 3) / 4 = 55, so the stored value lies between 55 and 58. Sums above
                // 255 wrap in the cast, which puts sharp edges into the larger picture.
                state = state * 1103515245u + 12345u;
                image.data[image.offset(x, y, 0, c)] =
                    static_cast<unsigned char>((x * (c + 1) + y * (3 - c)) / 4 + ((state >> 28) & 3));
            }
        }
    }
    return image;
}

// Gives the codec baselines their input: red, green and blue side by side, rows without padding,
// hence a stride of width * 3 wherever the result is used.
std::vector<uint8_t> rgb_of(const Tavik<unsigned char>& image) {
    std::vector<uint8_t> pixels(size_t{image.width} * image.height * 3);
    files::ImageSource<unsigned char>(image, 8).get_rows(0, image.height, pixels.data());
    return pixels;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    uint8_t block[65536];
    // An element size of 1 makes fread return a byte count, so a short final block is kept whole.
    // A file of 150,000 bytes arrives as 65,536, 65,536 and 18,928 bytes, and the next read
    // returns 0 and ends the loop.
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) bytes.insert(bytes.end(), block, block + got);
    std::fclose(in);
    return bytes;
}

// Mode "wb" truncates, so repeated iterations replace the file instead of growing it. Closing
// flushes the stream's buffer, so that cost falls inside the caller's timing.
void write_file(const std::string& path, const uint8_t* bytes, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, size, out);
    std::fclose(out);
}

// Expands to calls chained onto the BENCHMARK registration, so it must follow the macro directly.
// Each Args pair is width then height, the order in which width_of and height_of read the ranges.
#define SIZES ->Args({256, 360})->Args({1024, 1024})->Unit(benchmark::kMillisecond)

uint32_t width_of(const benchmark::State& state) { return uint32_t(state.range(0)); }
uint32_t height_of(const benchmark::State& state) { return uint32_t(state.range(1)); }

// Saving through the library with `options`, to a file of `name`.
void save_bench(benchmark::State& state, const char* name, const TavikSaveOptions& options) {
    // Picture and path are made before the loop, so only the save is timed.
    const Tavik<unsigned char> image = frame_like(width_of(state), height_of(state));
    const std::string path = path_of(name);
    for (auto _ : state) image.save(path.c_str(), options);
}

// The options shape only the file written during setup; the timed load receives just the path. One
// image object is reused by all iterations.
void load_bench(benchmark::State& state, const char* name, const TavikSaveOptions& options) {
    const std::string path = path_of(name);
    frame_like(width_of(state), height_of(state)).save(path.c_str(), options);
    Tavik<unsigned char> image;
    for (auto _ : state) image.load(path.c_str());
}

TavikSaveOptions lossless_webp() {
    TavikSaveOptions options;
    options.webp_lossless = true;
    return options;
}

// --- WebP: lossy at 75 and lossless ---
void BM_WebpSaveLossy(benchmark::State& state) { save_bench(state, "save.webp", {}); }
BENCHMARK(BM_WebpSaveLossy) SIZES;
void BM_WebpSaveLossyLibwebpAlone(benchmark::State& state) {
    const std::vector<uint8_t> pixels = rgb_of(frame_like(width_of(state), height_of(state)));
    const std::string path = path_of("alone.webp");
    for (auto _ : state) {
        uint8_t* out = nullptr;
        // The stride is width * 3 because rgb_of leaves no padding. libwebp allocates the output
        // and hands it over through `out`, so each iteration must release it with WebPFree.
        const size_t size = WebPEncodeRGB(pixels.data(), int(width_of(state)), int(height_of(state)),
                                          int(width_of(state) * 3), 75, &out);
        write_file(path, out, size);
        WebPFree(out);
    }
}
BENCHMARK(BM_WebpSaveLossyLibwebpAlone) SIZES;
void BM_WebpSaveLossless(benchmark::State& state) { save_bench(state, "lossless.webp", lossless_webp()); }
BENCHMARK(BM_WebpSaveLossless) SIZES;
void BM_WebpSaveLosslessLibwebpAlone(benchmark::State& state) {
    const std::vector<uint8_t> pixels = rgb_of(frame_like(width_of(state), height_of(state)));
    const std::string path = path_of("alone_lossless.webp");
    for (auto _ : state) {
        uint8_t* out = nullptr;
        // Unlike the lossy call, this one takes no quality argument; ownership of `out` is the
        // same.
        const size_t size = WebPEncodeLosslessRGB(pixels.data(), int(width_of(state)), int(height_of(state)),
                                                  int(width_of(state) * 3), &out);
        write_file(path, out, size);
        WebPFree(out);
    }
}
BENCHMARK(BM_WebpSaveLosslessLibwebpAlone) SIZES;
void BM_WebpLoad(benchmark::State& state) { load_bench(state, "load.webp", {}); }
BENCHMARK(BM_WebpLoad) SIZES;
void BM_WebpLoadLibwebpAlone(benchmark::State& state) {
    const std::string path = path_of("load_alone.webp");
    // The file comes from the library's own save with default options, as in BM_WebpLoad, so both
    // loads decode the same kind of file.
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    std::vector<uint8_t> pixels(size_t{width_of(state)} * height_of(state) * 3);
    for (auto _ : state) {
        // Reading the file stays inside the loop because the library's load is timed from a path
        // too.
        const std::vector<uint8_t> bytes = read_file(path);
        WebPDecodeRGBInto(bytes.data(), bytes.size(), pixels.data(), pixels.size(), int(width_of(state) * 3));
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_WebpLoadLibwebpAlone) SIZES;

// --- GIF: libimagequant's palette of 256 (the picture has more colours) ---
void BM_GifSave(benchmark::State& state) { save_bench(state, "save.gif", {}); }
BENCHMARK(BM_GifSave) SIZES;
void BM_GifSaveLibrariesAlone(benchmark::State& state) {
    const uint32_t width = width_of(state), height = height_of(state);
    const std::vector<uint8_t> rgb = rgb_of(frame_like(width, height));
    // Filling with 255 sets every alpha byte to opaque; the loop below then overwrites only the
    // three colour bytes of each pixel.
    std::vector<uint8_t> rgba(size_t{width} * height * 4, 255), indices(size_t{width} * height);
    for (size_t i = 0; i < indices.size(); ++i) {
        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = rgb[i * 3 + c];
    }
    const std::string path = path_of("alone.gif");
    for (auto _ : state) {
        liq_attr* attributes = liq_attr_create();
        // libimagequant keeps a pointer to these pixels rather than a copy, so `rgba` must stay
        // alive and unchanged until the image is destroyed. A gamma of 0 selects its default.
        liq_image* image = liq_image_create_rgba(attributes, rgba.data(), int(width), int(height), 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attributes, &result) != LIQ_OK) std::abort();
        // Level 0 turns dithering off, so no error is spread between neighbouring pixels.
        liq_set_dithering_level(result, 0);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        // Fetched after remapping, because remapping can still refine the palette. It belongs to
        // `result`, so its colours are copied out before that is destroyed.
        const liq_palette* palette = liq_get_palette(result);
        // Zeroed because the palette may hold fewer than 256 colours while the map below is always
        // made with 256; giflib requires a power of two.
        GifColorType colours[256] = {};
        for (unsigned i = 0; i < palette->count; ++i) {
            colours[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
        }
        int error = 0;
        // The false argument lets giflib overwrite an existing file, which every iteration after
        // the first needs.
        GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
        // No global colour map is given here; the palette goes into the image descriptor below as
        // a local one.
        EGifPutScreenDesc(gif, int(width), int(height), 8, 0, nullptr);
        ColorMapObject* map = GifMakeMapObject(256, colours);
        EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, map);
        for (uint32_t y = 0; y < height; ++y) EGifPutLine(gif, &indices[size_t{y} * width], int(width));
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attributes);
    }
}
BENCHMARK(BM_GifSaveLibrariesAlone) SIZES;
void BM_GifLoad(benchmark::State& state) { load_bench(state, "load.gif", {}); }
BENCHMARK(BM_GifLoad) SIZES;
void BM_GifLoadGiflibAlone(benchmark::State& state) {
    const std::string path = path_of("load_alone.gif");
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    std::vector<uint8_t> rgb(size_t{width_of(state)} * height_of(state) * 3);
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        // Reads and decodes the whole file at once, filling SavedImages with palette indices.
        DGifSlurp(gif);
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's local colour map takes precedence over the file's global one.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        // Expands one index per pixel into three bytes: index 5 at i = 10 puts colour 5 into
        // rgb[30] to rgb[32]. The frame must cover the whole picture, since the count comes from
        // the output buffer.
        for (size_t i = 0; i < rgb.size() / 3; ++i) {
            const GifColorType& colour = map->Colors[frame.RasterBits[i]];
            rgb[i * 3] = colour.Red, rgb[i * 3 + 1] = colour.Green, rgb[i * 3 + 2] = colour.Blue;
        }
        DGifCloseFile(gif, &error);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_GifLoadGiflibAlone) SIZES;

// --- TIFF: Deflate with the horizontal predictor, strips of 64 KiB ---
void BM_TiffSave(benchmark::State& state) { save_bench(state, "save.tif", {}); }
BENCHMARK(BM_TiffSave) SIZES;
void BM_TiffSaveLibtiffAlone(benchmark::State& state) {
    const uint32_t width = width_of(state), height = height_of(state);
    const std::vector<uint8_t> rgb = rgb_of(frame_like(width, height));
    const std::string path = path_of("alone.tif");
    // Whole rows that fit in 64 KiB. At width 256 a row is 768 bytes, so 65536 / 768 gives 85
    // rows, and 360 rows make four full strips and one of 20. The lower bound of 1 matters once a
    // single row exceeds 64 KiB, where the division gives 0.
    const uint32_t rows = std::max<uint32_t>(1, 65536 / (width * 3));
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // Has to come after the compression tag, because libtiff knows the predictor tag only once
        // a codec that supports it is selected. All tags are set before the first strip is
        // written.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
        for (uint32_t y = 0, strip = 0; y < height; y += rows, ++strip) {
            // The last strip holds only the rows that remain, so the source is not read past its
            // end.
            const uint32_t count = std::min(rows, height - y);
            // The cast is needed because libtiff takes a pointer to non-const data.
            TIFFWriteEncodedStrip(tiff, strip, const_cast<uint8_t*>(&rgb[size_t{y} * width * 3]),
                                  tmsize_t(size_t{count} * width * 3));
        }
        TIFFClose(tiff);
    }
}
BENCHMARK(BM_TiffSaveLibtiffAlone) SIZES;
void BM_TiffLoad(benchmark::State& state) { load_bench(state, "load.tif", {}); }
BENCHMARK(BM_TiffLoad) SIZES;
void BM_TiffLoadLibtiffAlone(benchmark::State& state) {
    const std::string path = path_of("load_alone.tif");
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    std::vector<uint8_t> rgb(size_t{width_of(state)} * height_of(state) * 3);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        size_t at = 0;
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            // Strips are decoded back to back. Advancing by the size returned, not by a fixed
            // strip size, handles a shorter last strip, and the remaining space passed in bounds
            // each write.
            const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, rgb.data() + at, tmsize_t(rgb.size() - at));
            at += size_t(got);
        }
        TIFFClose(tiff);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_TiffLoadLibtiffAlone) SIZES;

// --- BMP: 24-bit, against writing and reading the same bytes ---
void BM_BmpSave(benchmark::State& state) { save_bench(state, "save.bmp", {}); }
BENCHMARK(BM_BmpSave) SIZES;
void BM_BmpSaveBytesAlone(benchmark::State& state) {
    const std::string path = path_of("bytes.bmp");
    // The library writes the file once and it is read back, so the loop writes exactly those bytes
    // with no pixel conversion.
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    const std::vector<uint8_t> bytes = read_file(path);
    for (auto _ : state) write_file(path, bytes.data(), bytes.size());
}
BENCHMARK(BM_BmpSaveBytesAlone) SIZES;
void BM_BmpLoad(benchmark::State& state) { load_bench(state, "load.bmp", {}); }
BENCHMARK(BM_BmpLoad) SIZES;
void BM_BmpLoadBytesAlone(benchmark::State& state) {
    const std::string path = path_of("load_bytes.bmp");
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    // The vector is built anew each time, so its growth and release count towards this baseline.
    for (auto _ : state) benchmark::DoNotOptimize(read_file(path).data());
}
BENCHMARK(BM_BmpLoadBytesAlone) SIZES;

#ifdef TAVIK_BENCH_OPENCV_FILES
// OpenCV's imread and imwrite of the same pictures and settings (it reads
// no GIF), one thread.
void opencv_save(benchmark::State& state, const char* name, const std::vector<int>& parameters) {
    // Zero makes OpenCV run its functions sequentially.
    cv::setNumThreads(0);
    const Tavik<unsigned char> image = frame_like(width_of(state), height_of(state));
    std::vector<uint8_t> bgr = rgb_of(image);
    // OpenCV expects blue first, so red and blue trade places in each pixel; this happens before
    // timing.
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    // The Mat takes rows before columns and only wraps the buffer, so `bgr` must outlive it.
    const cv::Mat mat(int(height_of(state)), int(width_of(state)), CV_8UC3, bgr.data());
    const std::string path = path_of(name);
    for (auto _ : state) cv::imwrite(path, mat, parameters);
}
void opencv_load(benchmark::State& state, const char* name) {
    cv::setNumThreads(0);
    const std::string path = path_of(name);
    // OpenCV reads a file the library wrote, so its decoder faces the same input as the library's
    // load.
    frame_like(width_of(state), height_of(state)).save(path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(path, cv::IMREAD_UNCHANGED).data);
}
// The parameters are a flat list of key and value pairs, here quality 75 as in the libwebp
// baseline.
void BM_WebpSaveLossyOpenCV(benchmark::State& state) { opencv_save(state, "cv.webp", {cv::IMWRITE_WEBP_QUALITY, 75}); }
BENCHMARK(BM_WebpSaveLossyOpenCV) SIZES;
void BM_WebpLoadOpenCV(benchmark::State& state) { opencv_load(state, "cv_load.webp"); }
BENCHMARK(BM_WebpLoadOpenCV) SIZES;
void BM_TiffSaveOpenCV(benchmark::State& state) {
    // This setting takes libtiff's own compression number, hence the constant from tiffio.h.
    opencv_save(state, "cv.tif", {cv::IMWRITE_TIFF_COMPRESSION, COMPRESSION_ADOBE_DEFLATE});
}
BENCHMARK(BM_TiffSaveOpenCV) SIZES;
void BM_TiffLoadOpenCV(benchmark::State& state) { opencv_load(state, "cv_load.tif"); }
BENCHMARK(BM_TiffLoadOpenCV) SIZES;
void BM_BmpSaveOpenCV(benchmark::State& state) { opencv_save(state, "cv.bmp", {}); }
BENCHMARK(BM_BmpSaveOpenCV) SIZES;
void BM_BmpLoadOpenCV(benchmark::State& state) { opencv_load(state, "cv_load.bmp"); }
BENCHMARK(BM_BmpLoadOpenCV) SIZES;
#endif

}  // namespace
