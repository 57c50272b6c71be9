// Tavik<T>::save() and TavikList<T>::save(): the format from the file
// name's extension, the checks of the pictures' shapes and of the options,
// then the encoder writing into a file that replaces the target only when
// complete.
#include <strings.h>

#include <cstring>
#include <deque>

#include "tavik/files/codecs_p.h"
#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/files/replacing_file_p.h"
#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// The value pnm stays apart from pgm and ppm because the choice between those two waits for the
// channel count. The value unknown makes save_images() throw before a file is created.
enum class SaveFormat { png, jpeg, pgm, ppm, pam, pnm, webp, gif, tiff, bmp, unknown };

// Looks for the last dot only after the last folder separator, so "scans.png/picture" has no
// extension and gives unknown, while "a.tiff.png" is a PNG file.
SaveFormat format_of(const char* filename) {
    const char* slash = std::strrchr(filename, '/');
#ifdef _WIN32  // where '\' separates folders too
    // With both kinds of separator in a name, the later one starts the file's own name.
    const char* backslash = std::strrchr(filename, '\\');
    if (backslash && (!slash || backslash > slash)) slash = backslash;
#endif
    const char* dot = std::strrchr(slash ? slash : filename, '.');
    if (!dot) return SaveFormat::unknown;
    static const struct {
        const char* extension;
        SaveFormat format;
    } extensions[] = {{".png", SaveFormat::png}, {".jpg", SaveFormat::jpeg}, {".jpeg", SaveFormat::jpeg},
                      {".pgm", SaveFormat::pgm}, {".ppm", SaveFormat::ppm},  {".pam", SaveFormat::pam},
                      {".pnm", SaveFormat::pnm}, {".webp", SaveFormat::webp}, {".gif", SaveFormat::gif},
                      {".tif", SaveFormat::tiff}, {".tiff", SaveFormat::tiff}, {".bmp", SaveFormat::bmp}};
    // The whole extension is compared, dot included and case ignored: ".PNG" matches, but a name
    // ending in a bare dot matches nothing.
    for (const auto& entry : extensions) {
        if (::strcasecmp(dot, entry.extension) == 0) return entry.format;
    }
    return SaveFormat::unknown;
}

// The channel counts a format holds, as a bit mask (bit c for c channels),
// and how to say it.
struct ChannelRule {
    // 0b1010 has bits 1 and 3 set, so it admits 1 or 3 channels; for 2 channels the test is 0b1010
    // & 0b100, which is 0, and the image is refused.
    unsigned mask;
    // The error message continues this text with " of depth 1", so it has to end where those words
    // can follow.
    const char* text;
};

// The default covers the formats that take 1 to 4 channels, bits 1 to 4 of the mask. It would also
// accept unknown, so the caller must have refused that value first.
ChannelRule channel_rule(SaveFormat format) {
    switch (format) {
        case SaveFormat::jpeg: return {0b1010, "a JPEG file holds 1 or 3 channels"};
        case SaveFormat::pgm: return {0b10, "a PGM file holds 1 channel"};
        case SaveFormat::ppm: return {0b1000, "a PPM file holds 3 channels"};
        case SaveFormat::pnm: return {0b1010, "a PNM file holds 1 channel (PGM) or 3 (PPM)"};
        default: return {0b11110, "an image file holds 1 to 4 channels"};
    }
}

// Formats of several pictures: animations, whose frames share one size, and
// TIFF, whose pages each have their own.
bool holds_several(SaveFormat format) {
    return format == SaveFormat::webp || format == SaveFormat::gif || format == SaveFormat::tiff;
}

// The two names serve only the message for an absent codec, which is why an entry that is always
// present can leave them empty.
struct CodecNeed {
    bool present;
    const char* format;
    const char* library;
};

CodecNeed codec_need(SaveFormat format) {
    switch (format) {
        case SaveFormat::webp: return {files::has_webp(), "WebP", "libwebp"};
        case SaveFormat::gif: return {files::has_gif(), "GIF", "giflib"};
        case SaveFormat::tiff: return {files::has_tiff(), "TIFF", "libtiff"};
        default: return {true, "", ""};
    }
}

// The pictures of a save: every image of depth 1, or, for TIFF, every slice
// of an image's depth as a page of its own.
template <typename T>
class Frames final : public files::FrameSource {
public:
    // Appending to a deque does not move the elements already in it, so a reference returned by
    // frame() stays valid while the later sources are added.
    std::deque<files::ImageSource<T>> sources;
    // Borrowed from the caller and null for a single image; it must outlive this object.
    const TavikAnimation* animation = nullptr;
    const files::PixelSource& frame(uint32_t index) const override { return sources[index]; }
    uint32_t delay_ms(uint32_t index) const override {
        // Without delays each frame lasts 100 ms. Otherwise the index relies on save_images()
        // having matched the number of delays to the number of images, which for GIF and WebP is
        // the number of frames, since their images must have depth 1.
        return animation && !animation->delays_ms.empty() ? animation->delays_ms[index] : 100;
    }
};

// The checks and the writing, shared by an image and a list: `owner` names
// the class in messages ("Tavik" or "TavikList").
template <typename T>
void save_images(const char* owner, const Tavik<T>* images, uint32_t count, const char* filename,
                 const TavikSaveOptions& options, const TavikAnimation* animation) {
    // The checks below all come before the ReplacingFile is made, so a refused save touches
    // neither the target nor its folder. The count must be at least 1, because images[0] and the
    // first source are read without a test; both callers throw on an empty instance beforehand.
    const char* type = Tavik<T>::type_name();
    const SaveFormat format = format_of(filename);
    if (format == SaveFormat::unknown) {
        throw TavikArgumentException("%s<%s>::save() : Cannot tell the format of file '%s' from its extension "
                                     "(.png, .jpg, .jpeg, .pgm, .ppm, .pnm, .pam, .webp, .gif, .tif, .tiff or .bmp).",
                                     owner, type, filename);
    }
    const CodecNeed need = codec_need(format);
    if (!need.present) {
        throw TavikArgumentException("%s<%s>::save() : Cannot save file '%s': this build of the library writes no "
                                     "%s files (it was built without %s).",
                                     owner, type, filename, need.format, need.library);
    }
    const ChannelRule rule = channel_rule(format);
    // TIFF takes the slices of an image's depth as pages.
    const bool deep_allowed = format == SaveFormat::tiff;
    // Image 0 passes its own checks first, so its size can serve as the reference for the later
    // frames.
    for (uint32_t i = 0; i < count; ++i) {
        const Tavik<T>& image = images[i];
        // Only a list can get here with an empty image, since Tavik<T>::save() has already refused
        // one; hence the index and "of the list" in the message.
        if (image.is_empty()) {
            throw TavikArgumentException("%s<%s>::save() : Cannot save image %u (%u,%u,%u,%u,%p) of the list as "
                                         "'%s': it is empty.",
                                         owner, type, i, image.width, image.height, image.depth, image.channels,
                                         static_cast<const void*>(image.data), filename);
        }
        // The test for more than 4 channels must stand before the shift: shifting a 32-bit value
        // by 32 or more is undefined, and || stops before it gets there.
        if ((image.depth != 1 && !deep_allowed) || image.channels > 4 || !(rule.mask & (1u << image.channels))) {
            throw TavikArgumentException(
                "%s<%s>::save() : Cannot save image (%u,%u,%u,%u,%p) as '%s': %s of depth 1%s.", owner, type,
                image.width, image.height, image.depth, image.channels, static_cast<const void*>(image.data),
                filename, rule.text, deep_allowed ? " or more" : "");
        }
        if (format == SaveFormat::webp && (image.width > 16383 || image.height > 16383)) {
            throw TavikArgumentException("%s<%s>::save() : Cannot save image (%u,%u,%u,%u,%p) as '%s': a WebP file "
                                         "holds at most 16383 x 16383 pixels.",
                                         owner, type, image.width, image.height, image.depth, image.channels,
                                         static_cast<const void*>(image.data), filename);
        }
        if (format == SaveFormat::gif && (image.width > 65535 || image.height > 65535)) {
            throw TavikArgumentException("%s<%s>::save() : Cannot save image (%u,%u,%u,%u,%p) as '%s': a GIF file "
                                         "holds at most 65535 x 65535 pixels.",
                                         owner, type, image.width, image.height, image.depth, image.channels,
                                         static_cast<const void*>(image.data), filename);
        }
        // Only width and height are compared, so frames may differ in their channel counts. TIFF
        // is left out because each page carries its own size.
        if ((format == SaveFormat::webp || format == SaveFormat::gif) &&
            (image.width != images[0].width || image.height != images[0].height)) {
            throw TavikArgumentException("%s<%s>::save() : Cannot save image %u (%u,%u,%u,%u,%p) of the list as a "
                                         "frame of '%s': the frames of an animation have the size of the first "
                                         "(%u x %u).",
                                         owner, type, i, image.width, image.height, image.depth, image.channels,
                                         static_cast<const void*>(image.data), filename, images[0].width,
                                         images[0].height);
        }
    }
    // This counts images, not slices: one TIFF image of depth 5 has a count of 1 here and still
    // becomes five pages.
    if (count > 1 && !holds_several(format)) {
        throw TavikArgumentException("%s<%s>::save() : Cannot save %u images as '%s': the file holds one picture "
                                     "(GIF, WebP and TIFF files hold several).",
                                     owner, type, count, filename);
    }
    // An empty list of delays is accepted and means the default of delay_ms(); a list that is
    // given must match exactly, so 2 delays for 3 images are refused.
    if (animation && !animation->delays_ms.empty() && animation->delays_ms.size() != count) {
        throw TavikArgumentException("%s<%s>::save() : Specified animation has %llu frame delays for %u images.",
                                     owner, type, static_cast<unsigned long long>(animation->delays_ms.size()), count);
    }
    // Each option is checked only for the format that uses it, so a bad JPEG quality does not stop
    // a PNG save. The level is checked even with png_fast, although the encoder then sets level 1
    // itself.
    if (format == SaveFormat::png && (options.png_compression_level < 0 || options.png_compression_level > 9)) {
        throw TavikArgumentException("%s<%s>::save() : Specified PNG compression level %d is not 0 to 9.", owner,
                                     type, options.png_compression_level);
    }
    if (format == SaveFormat::jpeg && (options.jpeg_quality < 1 || options.jpeg_quality > 100)) {
        throw TavikArgumentException("%s<%s>::save() : Specified JPEG quality %d is not 1 to 100.", owner, type,
                                     options.jpeg_quality);
    }
    if (format == SaveFormat::webp && (options.webp_quality < 0 || options.webp_quality > 100)) {
        throw TavikArgumentException("%s<%s>::save() : Specified WebP quality %d is not 0 to 100.", owner, type,
                                     options.webp_quality);
    }

    // JPEG, WebP and GIF samples are 8-bit whatever the options say.
    uint32_t bits = 8;
    if (options.sixteen_bit && format != SaveFormat::jpeg && format != SaveFormat::webp && format != SaveFormat::gif) {
        bits = 16;
    }
    // Coming after the 16-bit choice, this wins for TIFF when both options are set.
    if (options.tiff_float && format == SaveFormat::tiff) bits = 32;
    Frames<T> frames;
    frames.animation = animation;
    frames.loop_count = animation ? animation->loop_count : 0;
    // Images go in order, and the slices of each in order of depth: images of depth 3 and 1 give
    // frames 0 to 2 and then frame 3.
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t z = 0; z < images[i].depth; ++z) frames.sources.emplace_back(images[i], bits, z);
    }
    // Taken from the sources rather than from the number of images, since deep TIFF images add
    // several each.
    frames.count = static_cast<uint32_t>(frames.sources.size());
    // For the formats of one picture this is the whole save, as the checks above leave them one
    // image of depth 1.
    const files::PixelSource& source = frames.sources[0];
    const uint32_t channels = images[0].channels;
    try {
        // Made inside the try block so that a failure to create the file is reported like a failed
        // write. If an encoder throws, the destructor removes the unfinished file and the target
        // stays as it was.
        files::ReplacingFile file(filename);
        switch (format) {
            case SaveFormat::png:
                files::encode_png(source, {options.png_compression_level, options.png_fast}, file.stream());
                break;
            case SaveFormat::jpeg:
                files::encode_jpeg(source, {options.jpeg_quality, options.jpeg_full_chroma}, file.stream());
                break;
            case SaveFormat::pgm: files::encode_pnm(source, files::PnmKind::pgm, file.stream()); break;
            case SaveFormat::ppm: files::encode_pnm(source, files::PnmKind::ppm, file.stream()); break;
            case SaveFormat::pnm:
                // The channel rule admits only 1 or 3 here, so anything but 1 means 3.
                files::encode_pnm(source, channels == 1 ? files::PnmKind::pgm : files::PnmKind::ppm, file.stream());
                break;
            case SaveFormat::webp:
                files::encode_webp(frames, {options.webp_quality, options.webp_lossless}, file.stream());
                break;
            case SaveFormat::gif: files::encode_gif(frames, {options.gif_dither}, file.stream()); break;
            case SaveFormat::bmp: files::encode_bmp(source, file.stream()); break;
            case SaveFormat::tiff:
                // The cast carries the number over unchanged, so the values of the public option
                // and of files::TiffCompression must agree.
                files::encode_tiff(frames, {static_cast<files::TiffCompression>(options.tiff_compression)},
                                   file.stream());
                break;
            // Only PAM arrives here, because unknown was refused at the start.
            default: files::encode_pnm(source, files::PnmKind::pam, file.stream()); break;
        }
        // Must follow the encoder, since it flushes and closes the stream before the rename.
        // Without this call the destructor would discard the new file.
        file.commit();
    } catch (const files::FileError& error) {
        // Only FileError is translated; other exceptions, such as the std::bad_alloc of
        // encode_png(), pass through unchanged, and the temporary file is still removed on the
        // way.
        throw TavikFileException("%s<%s>::save() : Cannot write file '%s' (%s).", owner, type, filename,
                                 error.detail);
    }
}

}  // namespace

template <typename T>
const Tavik<T>& Tavik<T>::save(const char* filename) const {
    return save(filename, TavikSaveOptions{});
}

template <typename T>
const Tavik<T>& Tavik<T>::save(const char* filename, const TavikSaveOptions& options) const {
    // Tested first because format_of() hands the name straight to strrchr(), which needs a valid
    // string.
    if (filename == nullptr) {
        throw TavikArgumentException("Tavik<%s>::save() : Specified filename is (null).", type_name());
    }
    if (is_empty()) {
        throw TavikInstanceException("Tavik<%s>::save() : Instance image (%u,%u,%u,%u,%p) is empty.", type_name(),
                                     width, height, depth, channels, static_cast<const void*>(data));
    }
    // The image is passed as an array of one, without an animation.
    save_images("Tavik", this, 1, filename, options, nullptr);
    return *this;
}

template <typename T>
const TavikList<T>& TavikList<T>::save(const char* filename) const {
    return save(filename, TavikSaveOptions{});
}

template <typename T>
const TavikList<T>& TavikList<T>::save(const char* filename, const TavikSaveOptions& options,
                                       const TavikAnimation* animation) const {
    if (filename == nullptr) {
        throw TavikArgumentException("TavikList<%s>::save() : Specified filename is (null).", Tavik<T>::type_name());
    }
    // This covers the list itself; an empty image within it is found by save_images(), which
    // reports its index.
    if (is_empty()) {
        throw TavikInstanceException("TavikList<%s>::save() : Instance list (%u,%u,%p) is empty.",
                                     Tavik<T>::type_name(), size, capacity, static_cast<const void*>(data));
    }
    save_images("TavikList", data, size, filename, options, animation);
    return *this;
}

// The member templates are defined in this source file, so other files can link to them only for
// the types instantiated here. A new sample type needs a line of its own below.
#define TAVIK_INSTANTIATE_SAVE(T)                                                        \
    template const Tavik<T>& Tavik<T>::save(const char*) const;                          \
    template const Tavik<T>& Tavik<T>::save(const char*, const TavikSaveOptions&) const; \
    template const TavikList<T>& TavikList<T>::save(const char*) const;                  \
    template const TavikList<T>& TavikList<T>::save(const char*, const TavikSaveOptions&, const TavikAnimation*) const;
TAVIK_INSTANTIATE_SAVE(unsigned char)
TAVIK_INSTANTIATE_SAVE(int)
TAVIK_INSTANTIATE_SAVE(float)
TAVIK_INSTANTIATE_SAVE(double)

}  // namespace tavik_library
