// Image files: PNG save and load of the game's frame (256 x 360 x 3) and of
// 2048 x 2048 x 3, each beside libpng alone on the same pixels and settings;
// JPEG beside TurboJPEG alone; the planar conversion on its own, beside
// memcpy of the same bytes; and the peak memory of a load of each kind of
// file beyond the picture it returns. The files go to a folder in /dev/shm (or
// TMPDIR) so the disk plays no part.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/image/image.h"

using namespace tavik_library;

namespace {

// The folder is made on the first call and kept in a function static, so every benchmark of one
// run shares it and later calls only copy the string.
std::string bench_folder() {
    static const std::string folder = [] {
        // /dev/shm is taken only when this process may write to it; otherwise TMPDIR is used if
        // set, and /tmp as the last resort.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string name = base + "/tavik-files-bench-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable name.data(),
        // and the name returned afterwards is that of the real folder.
        if (!mkdtemp(name.data())) std::abort();
        return name;
    }();
    return folder;
}

std::string bench_path(const char* name) { return bench_folder() + "/" + name; }

// A frame-like picture: smooth gradients with a little noise, so that the
// codecs have work of the usual kind.
Tavik<unsigned char> picture(uint32_t width, uint32_t height) {
    // The noise starts from a fixed state, so a given size always yields the same pixels, and a
    // library benchmark and its bare codec counterpart work on equal input.
    Tavik<unsigned char> image(width, height, 1, 3);
    uint32_t state = 1;
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The noise
                // is taken from bits 28 and 29, because the low bits of such a generator repeat
                // after short periods.
                state = state * 1103515245u + 12345u;
                // The cast keeps the value modulo 256, so large pictures repeat the gradient. At x
                // = 255, y = 359, c = 0 the sum is 255 + 1077 = 1332, a quarter of it is 333, and
                // with no noise the stored byte is 77.
                image.data[image.offset(x, y, 0, c)] =
                    static_cast<unsigned char>((x * (c + 1) + y * (3 - c)) / 4 + ((state >> 28) & 3));
            }
        }
    }
    return image;
}

// Gives the three channel bytes of a pixel side by side, rows packed without padding: pixel (x, y)
// starts at byte (y * width + x) * 3. The bare codec benchmarks rely on this layout and call this
// before their timed loop, so the conversion is not in their times.
std::vector<uint8_t> interleaved(const Tavik<unsigned char>& image) {
    std::vector<uint8_t> pixels(size_t{image.width} * image.height * 3);
    files::ImageSource<unsigned char>(image, 8).get_rows(0, image.height, pixels.data());
    return pixels;
}

// libpng alone: rows from an interleaved buffer to a file, and back.
void libpng_write(const char* path, const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, bool fast) {
    std::FILE* out = std::fopen(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a nonzero value. This must be set before
    // the calls below that can fail; aborting keeps a failed write from being timed as a fast one.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The level and the filter have to be chosen before the first row is written. The fast case
    // fixes the Sub filter, which spares libpng from choosing a filter for each row.
    png_set_compression_level(png, fast ? 1 : 6);
    if (fast) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // Widening y to size_t keeps the byte offset from wrapping in 32 bits on very large pictures.
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, pixels.data() + size_t{y} * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so the whole write to the file falls within the
    // timed call.
    std::fclose(out);
}

// The caller keeps the vector between calls, so at an unchanged size only the first call
// allocates.
void libpng_read(const char* path, std::vector<uint8_t>& pixels) {
    std::FILE* in = std::fopen(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, in);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // No libpng transformation is requested, so rows of width * 3 bytes fit only 8-bit RGB files.
    // Another format with longer rows would overrun the buffer.
    pixels.resize(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) png_read_row(png, pixels.data() + size_t{y} * width * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
}

// Arguments: width, height, fast (0 or 1).
void BM_PngSave(benchmark::State& state) {
    const Tavik<unsigned char> image = picture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    TavikSaveOptions options;
    options.png_fast = state.range(2) != 0;
    const std::string path = bench_path("save.png");
    // Each pass overwrites the same file, so opening and closing it is part of the time, as it is
    // in libpng_write.
    for (auto _ : state) image.save(path.c_str(), options);
}
BENCHMARK(BM_PngSave)->Args({256, 360, 0})->Args({256, 360, 1})->Args({2048, 2048, 0})->Args({2048, 2048, 1})->Unit(benchmark::kMillisecond);

// The pixels are interleaved once before timing. The gap to BM_PngSave therefore includes the
// library's conversion from planes.
void BM_PngSaveLibpngAlone(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::vector<uint8_t> pixels = interleaved(picture(width, height));
    const std::string path = bench_path("libpng.png");
    for (auto _ : state) libpng_write(path.c_str(), pixels, width, height, state.range(2) != 0);
}
BENCHMARK(BM_PngSaveLibpngAlone)->Args({256, 360, 0})->Args({256, 360, 1})->Args({2048, 2048, 0})->Args({2048, 2048, 1})->Unit(benchmark::kMillisecond);

void BM_PngLoad(benchmark::State& state) {
    const std::string path = bench_path("load.png");
    picture(uint32_t(state.range(0)), uint32_t(state.range(1))).save(path.c_str());
    // The image lives outside the loop, so from the second pass on, load meets an image that
    // already has the right size.
    Tavik<unsigned char> image;
    for (auto _ : state) image.load(path.c_str());
}
BENCHMARK(BM_PngLoad)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

void BM_PngLoadLibpngAlone(benchmark::State& state) {
    const std::string path = bench_path("load_libpng.png");
    // The file comes from the library's own save with default options, as in BM_PngLoad, so both
    // readers decode the same picture stored the same way.
    picture(uint32_t(state.range(0)), uint32_t(state.range(1))).save(path.c_str());
    std::vector<uint8_t> pixels;
    for (auto _ : state) libpng_read(path.c_str(), pixels);
}
BENCHMARK(BM_PngLoadLibpngAlone)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

// TurboJPEG alone: compress from an interleaved buffer and write the file;
// read the file and decompress. Quality 90, 4:2:0, as the library's default.
void BM_JpegSave(benchmark::State& state) {
    const Tavik<unsigned char> image = picture(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const std::string path = bench_path("save.jpg");
    for (auto _ : state) image.save(path.c_str());
}
BENCHMARK(BM_JpegSave)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

void BM_JpegSaveTurboJpegAlone(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> pixels = interleaved(picture(uint32_t(width), uint32_t(height)));
    const std::string path = bench_path("turbojpeg.jpg");
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        // A null pointer asks TurboJPEG to allocate the output itself, so that allocation is timed
        // in each pass and tjFree has to release it.
        unsigned char* encoded = nullptr;
        unsigned long size = 0;
        // The 0 after width is the pitch and means tightly packed rows of width * 3 bytes, which
        // is what interleaved delivers.
        tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &encoded, &size, TJSAMP_420, 90, 0);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(encoded, 1, size, out);
        std::fclose(out);
        tjFree(encoded);
    }
    tjDestroy(handle);
}
BENCHMARK(BM_JpegSaveTurboJpegAlone)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

void BM_JpegLoad(benchmark::State& state) {
    const std::string path = bench_path("load.jpg");
    picture(uint32_t(state.range(0)), uint32_t(state.range(1))).save(path.c_str());
    Tavik<unsigned char> image;
    for (auto _ : state) image.load(path.c_str());
}
BENCHMARK(BM_JpegLoad)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

// Argument 3: 1 decodes into a new buffer each time, as a program does that
// loads a file into a new picture (the same work as get_load); 0 reuses one.
void BM_JpegLoadTurboJpegAlone(benchmark::State& state) {
    const std::string path = bench_path("load_turbojpeg.jpg");
    picture(uint32_t(state.range(0)), uint32_t(state.range(1))).save(path.c_str());
    const bool fresh = state.range(2) != 0;
    tjhandle handle = tjInitDecompress();
    std::vector<uint8_t> reused;
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        // The position at the end of the file gives its size. This buffer is new in each pass,
        // whichever way the pixel buffer is chosen.
        std::vector<uint8_t> bytes(size_t(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
        std::fclose(in);
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling, &colorspace);
        const size_t size = size_t(width) * size_t(height) * 3;
        // new uint8_t[size] leaves the bytes unset, so the decoder is the first to touch the new
        // memory and no zero fill is timed. A vector would clear it first.
        std::unique_ptr<uint8_t[]> buffer(fresh ? new uint8_t[size] : nullptr);
        // Only the first pass grows the vector; later ones find the size unchanged.
        if (!fresh) reused.resize(size);
        uint8_t* pixels = fresh ? buffer.get() : reused.data();
        tjDecompress2(handle, bytes.data(), bytes.size(), pixels, width, 0, height, TJPF_RGB, 0);
        benchmark::DoNotOptimize(pixels);
    }
    tjDestroy(handle);
}
BENCHMARK(BM_JpegLoadTurboJpegAlone)->Args({256, 360, 0})->Args({256, 360, 1})->Args({2048, 2048, 0})->Args({2048, 2048, 1})->Unit(benchmark::kMillisecond);

// The planar conversion on its own, both ways, of the game's frame and of
// 2048 x 2048 x 3, beside memcpy of the same bytes.
void set_bytes(benchmark::State& state) {
    // Arguments 0 and 1 must be the width and height. One pass over 256 x 360 counts 276,480
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 3);
}

void BM_PlanesToInterleaved(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const Tavik<unsigned char> image = picture(width, height);
    std::vector<uint8_t> pixels(size_t{width} * height * 3);
    const files::ImageSource<unsigned char> source(image, 8);
    // Source and target exist before the loop, so only get_rows is timed.
    for (auto _ : state) {
        source.get_rows(0, height, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    set_bytes(state);
}
BENCHMARK(BM_PlanesToInterleaved)->Args({256, 360})->Args({2048, 2048});

void BM_InterleavedToPlanes(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::vector<uint8_t> pixels = interleaved(picture(width, height));
    files::ImageSink<unsigned char> sink;
    // The limit is set before begin and equals the picture's exact pixel count; a larger picture
    // needs it raised along with the size.
    sink.max_pixels = uint64_t{width} * height;
    sink.begin({width, height, 3, 8});
    for (auto _ : state) {
        // begin runs once, and each pass then puts the same rows again from row 0, so its cost
        // stays out of the time.
        sink.put_rows(0, height, pixels.data());
        benchmark::DoNotOptimize(sink.image.data);
    }
    set_bytes(state);
}
BENCHMARK(BM_InterleavedToPlanes)->Args({256, 360})->Args({2048, 2048});

void BM_ConversionMemcpyBaseline(benchmark::State& state) {
    const std::vector<uint8_t> source(size_t(state.range(0)) * size_t(state.range(1)) * 3, 7);
    // The vector clears its bytes here, so the target's pages are already in memory when timing
    // starts.
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    set_bytes(state);
}
BENCHMARK(BM_ConversionMemcpyBaseline)->Args({256, 360})->Args({2048, 2048});

// Peak memory of a load beyond its result: each iteration loads the file in
// a child process and measures how far the child's peak resident size rose
// above its resident size before the load.
// The counters are KiB: `result` the picture's elements, `beyond_result`
// the rest of the rise (buffers of the codec and of the library).
// Argument: 0 PNG, 1 PNG Adam7 of 16 bits, 2 baseline JPEG, 3 progressive
// JPEG, 4 PPM; each of 2048 x 2048 x 3 (Adam7: 4 channels).
std::string peak_file(int kind) {
    const uint32_t size = 2048;
    const Tavik<unsigned char> image = picture(size, size);
    const char* names[] = {"peak.png", "peak_adam7.png", "peak.jpg", "peak_progressive.jpg", "peak.ppm"};
    const std::string path = bench_path(names[kind]);
    if (kind == 0 || kind == 2 || kind == 4) {
        image.save(path.c_str());
    } else if (kind == 1) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) std::abort();
        png_init_io(png, out);
        png_set_IHDR(png, info, size, size, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        std::vector<uint8_t> pixels(size_t{size} * size * 8);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 8);
        std::vector<png_bytep> rows(size);
        for (uint32_t y = 0; y < size; ++y) rows[y] = pixels.data() + size_t{y} * size * 8;
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
    } else {
        const std::vector<uint8_t> pixels = interleaved(image);
        tjhandle handle = tjInitCompress();
        unsigned char* encoded = nullptr;
        unsigned long encoded_size = 0;
        tjCompress2(handle, pixels.data(), int(size), 0, int(size), TJPF_RGB, &encoded, &encoded_size, TJSAMP_420, 90,
                    TJFLAG_PROGRESSIVE);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(encoded, 1, encoded_size, out);
        std::fclose(out);
        tjFree(encoded);
        tjDestroy(handle);
    }
    return path;
}

// The peak resident size since the last reset, and the reset, in KiB from
// /proc/self/status ("VmHWM") and /proc/self/clear_refs.
long resident_kib(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) kib = std::atol(line + length);
    }
    std::fclose(status);
    return kib;
}

void reset_peak_resident() {
    // Memory freed earlier but still resident would serve the load unseen.
    malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

void BM_LoadPeakMemory(benchmark::State& state) {
    const std::string path = peak_file(int(state.range(0)));
    long result_kib = 0, beyond_kib = 0;
    for (auto _ : state) {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        const pid_t child = fork();
        if (child == 0) {
            reset_peak_resident();
            const long before = resident_kib("VmRSS:");
            const Tavik<unsigned char> image = Tavik<unsigned char>::get_load(path.c_str());
            const long figures[2] = {long(image.size() / 1024), resident_kib("VmHWM:") - before};
            _exit(write(ends[1], figures, sizeof figures) == sizeof figures ? 0 : 1);
        }
        close(ends[1]);
        long figures[2] = {0, 0};
        if (read(ends[0], figures, sizeof figures) != sizeof figures) std::abort();
        close(ends[0]);
        waitpid(child, nullptr, 0);
        result_kib = figures[0];
        beyond_kib = std::max(beyond_kib, figures[1] - figures[0]);
    }
    state.counters["result_KiB"] = double(result_kib);
    state.counters["beyond_result_KiB"] = double(beyond_kib);
}
BENCHMARK(BM_LoadPeakMemory)->DenseRange(0, 4)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
