// WebP encoding through libwebp: a picture lossy (with its quality) or
// lossless, several pictures as an animation through libwebpmux. Grey
// pictures are written as colour, which is all WebP holds.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// A picture's rows as RGB or RGBA bytes, whatever its channels.
std::vector<uint8_t> colour_samples(const PixelSource& source, uint32_t& colour_channels) {
    const Layout& layout = source.layout;
    // An even channel count means the last channel is alpha: 1 and 3 channels give RGB, 2 and 4
    // give RGBA.
    colour_channels = layout.channels % 2 == 0 ? 4 : 3;
    const size_t pixels = size_t{layout.width} * layout.height;
    std::vector<uint8_t> samples(pixels * layout.channels);
    source.get_rows(0, layout.height, samples.data());
    if (layout.channels >= 3) return samples;
    std::vector<uint8_t> colour(pixels * colour_channels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t grey = samples[i * layout.channels];
        colour[i * colour_channels] = colour[i * colour_channels + 1] = colour[i * colour_channels + 2] = grey;
        // Reached with two channels only, hence the fixed 2: a grey and alpha pair (90, 200)
        // becomes (90, 90, 90, 200).
        if (colour_channels == 4) colour[i * 4 + 3] = samples[i * 2 + 1];
    }
    return colour;
}

// WebPPictureFree releases the pixel buffers the picture holds but not the struct itself, so the
// delete has to follow it.
struct PictureDeleter {
    void operator()(WebPPicture* picture) const {
        WebPPictureFree(picture);
        delete picture;
    }
};
using Picture = std::unique_ptr<WebPPicture, PictureDeleter>;

Picture make_picture(const PixelSource& source, bool lossless) {
    Picture picture(new WebPPicture);
    if (!WebPPictureInit(picture.get())) throw std::bad_alloc();
    picture->width = static_cast<int>(source.layout.width);
    picture->height = static_cast<int>(source.layout.height);
    // Set before the import, which fills ARGB samples when this is on and YUV ones otherwise;
    // lossless coding needs the former, as the conversion to YUV loses colour. The import also
    // sizes its buffers from the width and height above.
    picture->use_argb = lossless;
    uint32_t channels = 0;
    const std::vector<uint8_t> samples = colour_samples(source, channels);
    const int stride = static_cast<int>(source.layout.width * channels);
    // The import copies the pixels into the picture's own buffers, so the samples may go when this
    // function returns.
    const int imported = channels == 4 ? WebPPictureImportRGBA(picture.get(), samples.data(), stride)
                                       : WebPPictureImportRGB(picture.get(), samples.data(), stride);
    if (!imported) throw std::bad_alloc();
    return picture;
}

WebPConfig make_config(const WebpSettings& settings) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::bad_alloc();
    config.quality = static_cast<float>(settings.quality);
    config.lossless = settings.lossless;
    // Lossless keeps the colour of transparent pixels too.
    config.exact = settings.lossless;
    // Catches values out of range, such as a quality above 100, before a picture is converted or a
    // byte written.
    if (!WebPValidateConfig(&config)) throw FileError(FileErrorKind::unwritable, "WebP: the settings are refused");
    return config;
}

[[noreturn]] void fail_encoding(WebPEncodingError error) {
    if (error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) throw std::bad_alloc();
    // A refused write comes from write_to_file, whose fwrite may have left its reason in errno;
    // EIO stands in when it left none.
    if (error == VP8_ENC_ERROR_BAD_WRITE) throw FileError(FileErrorKind::unwritable, "%s", std::strerror(errno ? errno : EIO));
    throw FileError(FileErrorKind::unwritable, "WebP: encoding failed (error %d)", static_cast<int>(error));
}

// Called by libwebp with successive pieces of the output. A short write returns 0, which stops the
// encoding with VP8_ENC_ERROR_BAD_WRITE.
int write_to_file(const uint8_t* data, size_t size, const WebPPicture* picture) {
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(picture->custom_ptr)) == size;
}

void encode_still(const PixelSource& source, const WebPConfig& config, std::FILE* out) {
    Picture picture = make_picture(source, config.lossless);
    picture->writer = write_to_file;
    picture->custom_ptr = out;
    if (!WebPEncode(&config, picture.get())) fail_encoding(picture->error_code);
}

struct AnimationDeleter {
    void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

void encode_animation(const FrameSource& frames, const WebPConfig& config, std::FILE* out) {
    // The first frame sets the canvas size; libwebp refuses a later frame of another size.
    const Layout& first = frames.frame(0).layout;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) throw std::bad_alloc();
    options.anim_params.loop_count = static_cast<int>(frames.loop_count);
    std::unique_ptr<WebPAnimEncoder, AnimationDeleter> encoder(
        WebPAnimEncoderNew(static_cast<int>(first.width), static_cast<int>(first.height), &options));
    if (!encoder) throw std::bad_alloc();
    int timestamp = 0;
    for (uint32_t index = 0; index < frames.count; ++index) {
        Picture picture = make_picture(frames.frame(index), config.lossless);
        // The encoder takes start times, not durations: delays of 100, 50 and 200 ms start the
        // frames at 0, 100 and 150.
        if (!WebPAnimEncoderAdd(encoder.get(), picture.get(), timestamp, &config)) fail_encoding(picture->error_code);
        timestamp += static_cast<int>(frames.delay_ms(index));
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    // The call without a frame marks where the last one ends, 350 in the example above; otherwise
    // libwebp would have to estimate its duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &assembled)) {
        throw FileError(FileErrorKind::unwritable, "WebP: %s", WebPAnimEncoderGetError(encoder.get()));
    }
    // Frees the assembled bytes on leaving the scope, also when write_all throws.
    struct Clear {
        WebPData& data;
        ~Clear() { WebPDataClear(&data); }
    } clear{assembled};
    write_all(out, assembled.bytes, assembled.size);
}

}  // namespace

void encode_webp(const FrameSource& frames, const WebpSettings& settings, std::FILE* out) {
    const WebPConfig config = make_config(settings);
    // A single picture is written as a plain still, so its delay and the loop count are not
    // stored.
    if (frames.count == 1) {
        encode_still(frames.frame(0), config, out);
    } else {
        encode_animation(frames, config, out);
    }
}

}  // namespace tavik_library::files
