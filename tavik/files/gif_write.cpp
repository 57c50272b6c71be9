// GIF encoding through giflib. A picture of at most 256 colours keeps them
// exactly; one of more gets a palette of 256 chosen by libimagequant, with
// Floyd-Steinberg dithering where asked. Alpha below half is transparent,
// above it opaque: GIF has nothing between. Each frame carries its own
// palette, delay and, where it has transparent pixels, the disposal that
// clears it before the next one; several frames loop as asked.
#include <gif_lib.h>
#include <libimagequant.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// The state shared between giflib's write callback and fail(). It lives in encode_gif()'s frame
// and is declared before the GIF handle there, so it is still alive when that handle is closed
// during unwinding, which may write once more.
struct Output {
    std::FILE* file;
    int write_error = 0;
};

int write_bytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* output = static_cast<Output*>(gif->UserData);
    const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), output->file);
    // Only the first failure is kept, as later ones may merely follow from it. EIO stands in where
    // errno is 0, because fail() takes a write_error of 0 to mean that the stream did not fail.
    if (written != static_cast<size_t>(count) && output->write_error == 0) output->write_error = errno ? errno : EIO;
    return static_cast<int>(written);
}

// The stream's own error goes first: giflib's code would say only that a write failed, not why.
[[noreturn]] void fail(int error, const Output& output) {
    if (output.write_error != 0) throw FileError(FileErrorKind::unwritable, "%s", std::strerror(output.write_error));
    if (error == E_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
    const char* text = GifErrorString(error);
    throw FileError(FileErrorKind::unwritable, "GIF: %s", text ? text : "unknown error");
}

// One frame as palette indices.
struct Indexed {
    std::vector<uint8_t> indices;
    std::vector<GifColorType> palette;
    int transparent = NO_TRANSPARENT_COLOR;
};

// The frame's pixels as RGBA bytes, alpha made 0 or 255 (a clear pixel
// all 0, so that the clear pixels share one colour).
std::vector<uint8_t> rgba_of(const PixelSource& source) {
    const Layout& layout = source.layout;
    // Widened before multiplying, so that the product is not cut to 32 bits.
    const size_t pixels = size_t{layout.width} * layout.height;
    std::vector<uint8_t> samples(pixels * layout.channels);
    source.get_rows(0, layout.height, samples.data());
    std::vector<uint8_t> rgba(pixels * 4);
    const uint32_t channels = layout.channels;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* in = &samples[i * channels];
        uint8_t* out = &rgba[i * 4];
        if (channels >= 3) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        } else {
            out[0] = out[1] = out[2] = in[0];
        }
        // An even channel count (2 or 4) has alpha as its last channel, an odd one has none. Alpha
        // 127 gives a clear pixel, 128 an opaque one.
        const bool opaque = channels % 2 == 1 || in[channels - 1] >= 128;
        if (opaque) {
            out[3] = 255;
        } else {
            std::memset(out, 0, 4);
        }
    }
    return rgba;
}

// The exact palette where there are at most 256 colours; false otherwise.
bool index_exactly(const std::vector<uint8_t>& rgba, Indexed& frame) {
    std::unordered_map<uint32_t, uint8_t> colours;
    const size_t pixels = rgba.size() / 4;
    frame.indices.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t key;
        // The key serves only to tell colours apart, so the machine's byte order does not matter.
        std::memcpy(&key, &rgba[i * 4], 4);
        auto found = colours.find(key);
        if (found == colours.end()) {
            // Tested before the insertion: the 257th distinct colour ends the attempt, and an
            // index never passes 255. The clear colour counts among the 256. On false the frame is
            // left half filled.
            if (colours.size() == 256) return false;
            const auto index = static_cast<uint8_t>(colours.size());
            found = colours.emplace(key, index).first;
            frame.palette.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
            // This happens at most once, as the clear pixels share one key; opaque black differs
            // from them in its alpha and gets its own entry.
            if (rgba[i * 4 + 3] == 0) frame.transparent = index;
        }
        frame.indices[i] = found->second;
    }
    return true;
}

// Owns the libimagequant handles, so that a throw at any step of quantise() frees those made so
// far, in the reverse of their order of creation.
struct Quantiser {
    liq_attr* attributes = nullptr;
    liq_image* image = nullptr;
    liq_result* result = nullptr;
    ~Quantiser() {
        if (result) liq_result_destroy(result);
        if (image) liq_image_destroy(image);
        if (attributes) liq_attr_destroy(attributes);
    }
};

// Expects an untouched frame, since it appends to the palette and looks for a transparent index
// already set. The image refers to the caller's pixels without copying them, so rgba must outlive
// q.
void quantise(const std::vector<uint8_t>& rgba, const Layout& layout, bool dither, Indexed& frame) {
    Quantiser q;
    q.attributes = liq_attr_create();
    if (!q.attributes) throw std::bad_alloc();
    q.image = liq_image_create_rgba(q.attributes, rgba.data(), static_cast<int>(layout.width),
                                    static_cast<int>(layout.height), 0);
    if (!q.image || liq_image_quantize(q.image, q.attributes, &q.result) != LIQ_OK) {
        throw FileError(FileErrorKind::unwritable, "GIF: the palette cannot be chosen");
    }
    // Has to come before the remapping, which is where dithering is applied.
    liq_set_dithering_level(q.result, dither ? 1.0f : 0.0f);
    frame.indices.resize(rgba.size() / 4);
    if (liq_write_remapped_image(q.result, q.image, frame.indices.data(), frame.indices.size()) != LIQ_OK) {
        throw FileError(FileErrorKind::unwritable, "GIF: the palette cannot be applied");
    }
    // Fetched after the remapping, which may still refine the colours. The palette belongs to
    // q.result and goes with it.
    const liq_palette* palette = liq_get_palette(q.result);
    // Entries of low alpha all become the one transparent index.
    std::vector<uint8_t> remap(palette->count);
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& colour = palette->entries[i];
        if (colour.a < 128) {
            if (frame.transparent == NO_TRANSPARENT_COLOR) frame.transparent = static_cast<int>(i);
            // If entries 3 and 7 are both of low alpha, transparent becomes 3 and remap[7] is 3 as
            // well. Entry 7 stays in the palette, unused, so that the other indices need not move.
            remap[i] = static_cast<uint8_t>(frame.transparent);
        } else {
            remap[i] = static_cast<uint8_t>(i);
        }
        frame.palette.push_back({colour.r, colour.g, colour.b});
    }
    if (frame.transparent != NO_TRANSPARENT_COLOR) {
        for (uint8_t& index : frame.indices) index = remap[index];
    }
}

// Closes the handle when an exception leaves encode_gif(). The close's own error is dropped, as
// the exception under way already tells of the failure.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

void put_frame(GifFileType* gif, const PixelSource& source, uint32_t delay_ms, bool animated, bool dither,
               const Output& output) {
    const Layout& layout = source.layout;
    const std::vector<uint8_t> rgba = rgba_of(source);
    Indexed frame;
    if (!index_exactly(rgba, frame)) {
        // Drops the partial palette, indices and transparent index that index_exactly() left.
        frame = Indexed{};
        quantise(rgba, layout, dither, frame);
    }
    // The control block applies to the image that follows it, so it is written before the image
    // descriptor. A single opaque picture needs none.
    if (animated || frame.transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.DisposalMode = frame.transparent != NO_TRANSPARENT_COLOR ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        // GIF counts delays in hundredths of a second, in 16 bits. Adding 5 rounds to the nearest:
        // 34 ms gives 3, 35 ms gives 4.
        control.DelayTime = static_cast<int>(std::min<uint32_t>((delay_ms + 5) / 10, 65535));
        control.TransparentColor = frame.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR) {
            fail(gif->Error, output);
        }
    }
    // A palette's size is a power of two, 2 to 256.
    int size = 2;
    while (size < static_cast<int>(frame.palette.size())) size *= 2;
    frame.palette.resize(size_t(size), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(size, frame.palette.data()));
    // giflib also returns null for a size that is not a power of two; the padding above rules that
    // out, which leaves lack of memory.
    if (!map) throw std::bad_alloc();
    if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(layout.width), static_cast<int>(layout.height), false,
                         map.get()) == GIF_ERROR) {
        fail(gif->Error, output);
    }
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (EGifPutLine(gif, &frame.indices[size_t{y} * layout.width], static_cast<int>(layout.width)) == GIF_ERROR) {
            fail(gif->Error, output);
        }
    }
}

}  // namespace

// Needs at least one frame, as frame 0 is read whatever the count. The stream remains the
// caller's: it is neither flushed nor closed here, so bytes may still sit in its buffer on return.
void encode_gif(const FrameSource& frames, const GifSettings& settings, std::FILE* out) {
    Output output{out};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&output, write_bytes, &error));
    if (!gif) fail(error, output);
    // Set before the screen descriptor, since the version is written with it; the extensions used
    // below belong to GIF89a.
    EGifSetGifVersion(gif.get(), true);
    // The first frame's size becomes the screen's; every frame is then placed at its top left
    // corner.
    const Layout& first = frames.frame(0).layout;
    if (EGifPutScreenDesc(gif.get(), static_cast<int>(first.width), static_cast<int>(first.height), 8, 0, nullptr) ==
        GIF_ERROR) {
        fail(gif->Error, output);
    }
    const bool animated = frames.count > 1;
    // The file counts the repeats after the first showing (0: forever);
    // an animation shown once has no count at all.
    if (animated && frames.loop_count != 1) {
        // A loop_count of 300 means 299 repeats, 0x012B, stored low byte first as 0x2B, 0x01.
        const uint32_t repeats = frames.loop_count == 0 ? 0 : std::min<uint32_t>(frames.loop_count - 1, 65535);
        const GifByteType loop[3] = {1, static_cast<GifByteType>(repeats & 0xFF), static_cast<GifByteType>(repeats >> 8)};
        if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif.get()) == GIF_ERROR) {
            fail(gif->Error, output);
        }
    }
    for (uint32_t i = 0; i < frames.count; ++i) {
        put_frame(gif.get(), frames.frame(i), frames.delay_ms(i), animated, settings.dither, output);
    }
    // Released first, because EGifCloseFile() frees the handle and the deleter would close it
    // again. The close writes the file's last byte, so its failure counts, and the code comes
    // through error, as the handle is gone.
    GifFileType* closing = gif.release();
    if (EGifCloseFile(closing, &error) == GIF_ERROR) fail(error, output);
}

}  // namespace tavik_library::files
