// What the image-file code shares inside the library: the failure record,
// the byte source the decoders read, and the two interfaces between the
// codecs (which see interleaved samples) and Tavik<T> (which keeps planes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tavik_library::files {

enum class FileErrorKind { missing, unreadable, not_an_image, unsupported, truncated, corrupt, too_large, unwritable };

// Thrown by the codecs and turned into the library's exception, with the
// operation and the file name, by load() and save().
struct FileError {
    FileErrorKind kind;
    char detail[256];
    FileError(FileErrorKind kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

// Shape of a picture as a file holds it: rows top down, pixels interleaved,
// `bits` 8 (one byte a sample), 16 (a uint16_t a sample, host byte order)
// or 32 (a float a sample).
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    uint32_t bits = 8;
    size_t row_samples() const { return size_t{width} * channels; }
    size_t row_bytes() const { return row_samples() * (bits / 8); }
};

// Refuses a layout of more than `max_pixels` pixels, or one whose elements
// would not fit a Tavik<T> with `element_size`-byte elements.
void check_size(const Layout& layout, uint64_t max_pixels, size_t element_size);

// Refuses, as truncated, a picture that needs at least `least_bytes` of a
// file that has `file_size` (0: not known). Called after the limit and before
// begin(), so that a short file announcing a large picture allocates nothing.
void check_coded_size(const Layout& layout, uint64_t file_size, uint64_t least_bytes);

// Where the decoders put a picture. begin() is called once, after the size
// check and before any row; then either put_rows() receives every row once,
// or put_pixels() every pixel once (an interlaced file's passes).
class PixelSink {
public:
    uint64_t max_pixels = 0;
    // The size checks of begin() alone, for a decoder to make before its own.
    virtual void check(const Layout& layout) const = 0;
    virtual void begin(const Layout& layout) = 0;
    virtual void put_rows(uint32_t y, uint32_t count, const void* samples) = 0;
    // `count` pixels of row y, at x, x + step, x + 2 step ...
    virtual void put_pixels(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const void* samples) = 0;
    // Files of several pictures (animation frames, TIFF pages): a decoder
    // gives all of them, each announced by frame() before its begin(), when
    // `all_frames` is set, and the first alone otherwise.
    bool all_frames = false;
    virtual void frame(uint32_t delay_ms) { (void)delay_ms; }
    // Set by the decoder of a file that holds a loop count (0: forever).
    uint32_t loop_count = 0;
    // Whether pictures stay as stored instead of turned upright by their
    // EXIF (or TIFF) orientation.
    bool keep_orientation = false;

protected:
    ~PixelSink() = default;
};

// What the encoders read: `layout`, and rows on request, interleaved and
// clamped to the layout's bits.
class PixelSource {
public:
    Layout layout;
    virtual void get_rows(uint32_t y, uint32_t count, void* samples) const = 0;

protected:
    ~PixelSource() = default;
};

// The EXIF orientation, 1 (upright) to 8, of a JPEG file or of EXIF data
// that begins "Exif\0\0"; 1 where none is given or the build has no libexif.
int exif_orientation(const uint8_t* data, size_t size);

// Takes a picture as stored and hands it on to `target` turned upright by
// an orientation (2 to 8, as EXIF numbers them) once finish() is called.
class OrientingSink final : public PixelSink {
public:
    OrientingSink(PixelSink& target, int orientation);
    void check(const Layout& layout) const override;
    void begin(const Layout& layout) override;
    void put_rows(uint32_t y, uint32_t count, const void* samples) override;
    void put_pixels(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const void* samples) override;
    void finish();

private:
    PixelSink& target_;
    int orientation_;
    Layout layout_;
    std::vector<uint8_t> stored_;
};

// Pictures to encode as the frames of an animation or the pages of a file;
// one picture is a list of one.
class FrameSource {
public:
    uint32_t count = 0;
    uint32_t loop_count = 0;  // 0: forever
    virtual const PixelSource& frame(uint32_t index) const = 0;
    virtual uint32_t delay_ms(uint32_t index) const = 0;

protected:
    ~FrameSource() = default;
};


// The bytes of a file or of a memory block, read front to back. Reading
// never throws: read() returns what it could, and failed() tells a read
// error from the end of the data.
class ByteSource {
public:
    // `expected_size`: the file's size where known (0 if not), so that a
    // reader of the whole file can size its buffer once.
    explicit ByteSource(std::FILE* file, size_t expected_size = 0) : file_(file), expected_size_(expected_size) {}
    ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(void* target, size_t count);
    // Up to `count` (at most 16) bytes ahead, left to be read again.
    size_t peek(uint8_t* target, size_t count);
    bool failed() const { return failed_; }
    size_t expected_size() const { return file_ ? expected_size_ : size_; }

private:
    size_t read_underlying(uint8_t* target, size_t count);

    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t expected_size_ = 0;
    size_t position_ = 0;
    uint8_t ahead_[16] = {};
    size_t ahead_count_ = 0;
    size_t ahead_position_ = 0;
    bool failed_ = false;
};

enum class Format { png, jpeg, pnm, webp, gif, tiff, bmp };

// The format that the first bytes announce; FileError not_an_image otherwise.
Format detect_format(ByteSource& source);

void decode_png(ByteSource& source, PixelSink& sink);
void decode_jpeg(ByteSource& source, PixelSink& sink);
void decode_pnm(ByteSource& source, PixelSink& sink);
// WebP and TIFF are decoded from one block in memory. A build without the
// codec's library refuses its files (FileError unsupported).
void decode_webp(const uint8_t* data, size_t size, PixelSink& sink);
void decode_gif(ByteSource& source, PixelSink& sink);
void decode_tiff(const uint8_t* data, size_t size, PixelSink& sink);
void decode_bmp(ByteSource& source, PixelSink& sink);
// Detects the format and decodes; the file form reads `filename`.
void decode(ByteSource& source, PixelSink& sink);
void decode_file(const char* filename, PixelSink& sink);

struct PngSettings {
    int compression_level = 6;
    bool fast = false;
};
struct JpegSettings {
    int quality = 90;
    bool full_chroma = false;
};
enum class PnmKind { pgm, ppm, pam };

void encode_png(const PixelSource& source, const PngSettings& settings, std::FILE* out);
void encode_jpeg(const PixelSource& source, const JpegSettings& settings, std::FILE* out);
void encode_pnm(const PixelSource& source, PnmKind kind, std::FILE* out);

struct WebpSettings {
    int quality = 75;
    bool lossless = false;
};
struct GifSettings {
    bool dither = false;
};
enum class TiffCompression { none, lzw, deflate, packbits };
struct TiffSettings {
    TiffCompression compression = TiffCompression::deflate;
};
// Whether this build has the codec (its library was found when it was configured).
bool has_webp();
bool has_gif();
bool has_tiff();
// Several frames make an animated WebP or GIF, several pages a TIFF file.
void encode_webp(const FrameSource& frames, const WebpSettings& settings, std::FILE* out);
void encode_gif(const FrameSource& frames, const GifSettings& settings, std::FILE* out);
void encode_tiff(const FrameSource& frames, const TiffSettings& settings, std::FILE* out);
void encode_bmp(const PixelSource& source, std::FILE* out);

// Writes `count` bytes or throws FileError unwritable.
void write_all(std::FILE* out, const void* bytes, size_t count);

}  // namespace tavik_library::files
