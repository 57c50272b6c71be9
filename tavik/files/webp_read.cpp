// WebP decoding through libwebp: still pictures (lossy, lossless, with or
// without alpha) by the simple decoder into a buffer of our own, animations
// by the animation decoder of libwebpdemux, which composes each frame on the
// canvas as a viewer shows it.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

[[noreturn]] void fail_status(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA: throw FileError(FileErrorKind::truncated, "is truncated");
        case VP8_STATUS_OUT_OF_MEMORY: throw std::bad_alloc();
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            throw FileError(FileErrorKind::unsupported, "is a WebP file of a kind that is not read");
        default: throw FileError(FileErrorKind::corrupt, "is corrupt (WebP: status %d)", static_cast<int>(status));
    }
}

void decode_still(const uint8_t* data, size_t size, const Layout& layout, PixelSink& sink) {
    sink.frame(0);
    sink.begin(layout);  // the size check comes before any allocation
    std::vector<uint8_t> pixels(layout.row_bytes() * layout.height);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw std::bad_alloc();
    config.output.colorspace = layout.channels == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(layout.row_bytes());
    config.output.u.RGBA.size = pixels.size();
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);  // frees nothing of ours: the memory is external
    if (status != VP8_STATUS_OK) fail_status(status);
    sink.put_rows(0, layout.height, pixels.data());
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The orientation in the file's EXIF chunk, 1 without one.
int orientation_of(const uint8_t* data, size_t size) {
    const WebPData bytes = {data, size};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&bytes));
    if (!demuxer || !(WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return 1;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) return 1;
    // The chunk holds the EXIF data with or without its "Exif\0\0" prefix.
    static const uint8_t prefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<uint8_t> exif(prefix, prefix + 6);
    const uint8_t* begin = chunk.chunk.bytes;
    size_t length = chunk.chunk.size;
    if (length >= 6 && std::memcmp(begin, prefix, 6) == 0) begin += 6, length -= 6;
    exif.insert(exif.end(), begin, begin + length);
    WebPDemuxReleaseChunkIterator(&chunk);
    return exif_orientation(exif.data(), exif.size());
}

struct AnimationDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

void decode_animation(const uint8_t* data, size_t size, const Layout& canvas, PixelSink& sink) {
    // The decoder allocates two canvases when it is made: the limit holds first.
    check_size(canvas, sink.max_pixels, 1);
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw std::bad_alloc();
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData bytes = {data, size};
    std::unique_ptr<WebPAnimDecoder, AnimationDeleter> decoder(WebPAnimDecoderNew(&bytes, &options));
    if (!decoder) throw FileError(FileErrorKind::corrupt, "is corrupt (WebP: the animation cannot be read)");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) throw FileError(FileErrorKind::corrupt, "is corrupt (WebP)");
    sink.loop_count = info.loop_count;

    // Frames come as RGBA; an opaque animation keeps three of the channels.
    std::vector<uint8_t> rgb(canvas.channels == 3 ? canvas.row_bytes() * canvas.height : 0);
    int shown_until = 0;
    for (uint32_t index = 0; WebPAnimDecoderHasMoreFrames(decoder.get()); ++index) {
        if (index == 1 && !sink.all_frames) break;
        uint8_t* frame = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) {
            throw FileError(FileErrorKind::corrupt, "is corrupt (WebP: frame %u cannot be decoded)", index + 1);
        }
        // Timestamps are when each frame ends, in milliseconds.
        sink.frame(static_cast<uint32_t>(timestamp > shown_until ? timestamp - shown_until : 0));
        shown_until = timestamp;
        sink.begin(canvas);
        if (canvas.channels == 3) {
            const size_t pixels = size_t{canvas.width} * canvas.height;
            for (size_t i = 0; i < pixels; ++i) {
                rgb[i * 3] = frame[i * 4];
                rgb[i * 3 + 1] = frame[i * 4 + 1];
                rgb[i * 3 + 2] = frame[i * 4 + 2];
            }
            frame = rgb.data();
        }
        sink.put_rows(0, canvas.height, frame);
    }
}

}  // namespace

void decode_webp(const uint8_t* data, size_t size, PixelSink& sink) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) fail_status(status);
    Layout layout;
    layout.width = static_cast<uint32_t>(features.width);
    layout.height = static_cast<uint32_t>(features.height);
    layout.channels = features.has_alpha ? 4 : 3;
    if (features.has_animation) {
        decode_animation(data, size, layout, sink);
        return;
    }
    const int orientation = sink.keep_orientation ? 1 : orientation_of(data, size);
    if (orientation == 1) {
        decode_still(data, size, layout, sink);
        return;
    }
    OrientingSink upright(sink, orientation);
    sink.frame(0);
    decode_still(data, size, layout, upright);
    upright.finish();
}

}  // namespace tavik_library::files
