// Tavik<T>::save(): the format from the file name's extension, the checks
// of the image's shape and of the options, then the encoder writing into a
// file that replaces the target only when complete.
#include <strings.h>

#include <cstring>

#include "tavik/files/codecs_p.h"
#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/files/replacing_file_p.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

enum class SaveFormat { png, jpeg, pgm, ppm, pam, unknown };

SaveFormat format_of(const char* filename) {
    const char* slash = std::strrchr(filename, '/');
#ifdef _WIN32  // where '\' separates folders too
    const char* backslash = std::strrchr(filename, '\\');
    if (backslash && (!slash || backslash > slash)) slash = backslash;
#endif
    const char* dot = std::strrchr(slash ? slash : filename, '.');
    if (!dot) return SaveFormat::unknown;
    static const struct {
        const char* extension;
        SaveFormat format;
    } extensions[] = {{".png", SaveFormat::png}, {".jpg", SaveFormat::jpeg}, {".jpeg", SaveFormat::jpeg},
                      {".pgm", SaveFormat::pgm}, {".ppm", SaveFormat::ppm},  {".pam", SaveFormat::pam}};
    for (const auto& entry : extensions) {
        if (::strcasecmp(dot, entry.extension) == 0) return entry.format;
    }
    return SaveFormat::unknown;
}

// The channel counts a format holds, as a bit mask (bit c for c channels),
// and how to say it.
struct ChannelRule {
    unsigned mask;
    const char* text;
};

ChannelRule channel_rule(SaveFormat format) {
    switch (format) {
        case SaveFormat::jpeg: return {0b1010, "a JPEG file holds 1 or 3 channels"};
        case SaveFormat::pgm: return {0b10, "a PGM file holds 1 channel"};
        case SaveFormat::ppm: return {0b1000, "a PPM file holds 3 channels"};
        default: return {0b11110, "an image file holds 1 to 4 channels"};
    }
}

}  // namespace

template <typename T>
const Tavik<T>& Tavik<T>::save(const char* filename) const {
    return save(filename, TavikSaveOptions{});
}

template <typename T>
const Tavik<T>& Tavik<T>::save(const char* filename, const TavikSaveOptions& options) const {
    if (filename == nullptr) {
        throw TavikArgumentException("Tavik<%s>::save() : Specified filename is (null).", type_name());
    }
    if (is_empty()) {
        throw TavikInstanceException("Tavik<%s>::save() : Instance image (%u,%u,%u,%u,%p) is empty.", type_name(),
                                     width, height, depth, channels, static_cast<const void*>(data));
    }
    const SaveFormat format = format_of(filename);
    if (format == SaveFormat::unknown) {
        throw TavikArgumentException("Tavik<%s>::save() : Cannot tell the format of file '%s' from its extension "
                                     "(.png, .jpg, .jpeg, .pgm, .ppm or .pam).",
                                     type_name(), filename);
    }
    const ChannelRule rule = channel_rule(format);
    if (depth != 1 || channels > 4 || !(rule.mask & (1u << channels))) {
        throw TavikArgumentException("Tavik<%s>::save() : Cannot save image (%u,%u,%u,%u,%p) as '%s': %s of depth 1.",
                                     type_name(), width, height, depth, channels, static_cast<const void*>(data),
                                     filename, rule.text);
    }
    if (format == SaveFormat::png && (options.png_compression_level < 0 || options.png_compression_level > 9)) {
        throw TavikArgumentException("Tavik<%s>::save() : Specified PNG compression level %d is not 0 to 9.",
                                     type_name(), options.png_compression_level);
    }
    if (format == SaveFormat::jpeg && (options.jpeg_quality < 1 || options.jpeg_quality > 100)) {
        throw TavikArgumentException("Tavik<%s>::save() : Specified JPEG quality %d is not 1 to 100.", type_name(),
                                     options.jpeg_quality);
    }

    // JPEG samples are 8-bit whatever the option says.
    const files::ImageSource<T> source(*this, options.sixteen_bit && format != SaveFormat::jpeg ? 16 : 8);
    try {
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
            default: files::encode_pnm(source, files::PnmKind::pam, file.stream()); break;
        }
        file.commit();
    } catch (const files::FileError& error) {
        throw TavikFileException("Tavik<%s>::save() : Cannot write file '%s' (%s).", type_name(), filename,
                                     error.detail);
    }
    return *this;
}

#define TAVIK_INSTANTIATE_SAVE(T)                                              \
    template const Tavik<T>& Tavik<T>::save(const char*) const;                \
    template const Tavik<T>& Tavik<T>::save(const char*, const TavikSaveOptions&) const;
TAVIK_INSTANTIATE_SAVE(unsigned char)
TAVIK_INSTANTIATE_SAVE(int)
TAVIK_INSTANTIATE_SAVE(float)
TAVIK_INSTANTIATE_SAVE(double)

}  // namespace tavik_library
