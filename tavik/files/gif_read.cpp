// GIF decoding through giflib, record by record (never the whole-file
// reader, which would allocate every frame as its header announces it). The
// frames are composed on the logical screen as a viewer shows them: each
// frame's transparent colour lets the canvas show through, its local or the
// global palette colours it, interlaced rows are put back in order, and each
// frame's disposal (keep, clear to transparent, restore) is applied before
// the next one is drawn. A frame is RGBA where any pixel of the composed
// canvas is transparent and RGB otherwise.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

int read_bytes(GifFileType* gif, GifByteType* target, int count) {
    auto* source = static_cast<ByteSource*>(gif->UserData);
    return static_cast<int>(source->read(target, static_cast<size_t>(count)));
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

[[noreturn]] void fail(int error, const ByteSource& source) {
    if (source.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (input error)");
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) {
        throw FileError(FileErrorKind::truncated, "is truncated");
    }
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) throw std::bad_alloc();
    const char* text = GifErrorString(error);
    throw FileError(FileErrorKind::corrupt, "is corrupt (GIF: %s)", text ? text : "unknown error");
}

// The canvas of RGBA pixels and how the frames change it.
class Composer {
public:
    Composer(uint32_t width, uint32_t height) : width_(width), height_(height), canvas_(size_t{width} * height * 4, 0) {}

    // Draws a frame's indices (rows in order) at its place, clipped.
    void draw(const GifImageDesc& place, const std::vector<uint8_t>& indices, const ColorMapObject* palette,
              int transparent, int disposal) {
        if (disposal == DISPOSE_PREVIOUS) saved_ = canvas_;
        for (int row = 0; row < place.Height; ++row) {
            const int64_t y = int64_t{place.Top} + row;
            if (y >= height_) break;
            for (int column = 0; column < place.Width; ++column) {
                const int64_t x = int64_t{place.Left} + column;
                if (x >= width_) break;
                const int index = indices[size_t(row) * place.Width + column];
                if (index == transparent) continue;
                uint8_t* pixel = &canvas_[(size_t(y) * width_ + size_t(x)) * 4];
                if (palette && index < palette->ColorCount) {
                    pixel[0] = palette->Colors[index].Red;
                    pixel[1] = palette->Colors[index].Green;
                    pixel[2] = palette->Colors[index].Blue;
                } else {
                    pixel[0] = pixel[1] = pixel[2] = 0;  // an index beyond the palette is black
                }
                pixel[3] = 255;
            }
        }
        place_ = place;
        disposal_ = disposal;
    }

    // What the frame just drawn leaves for the next one.
    void dispose() {
        if (disposal_ == DISPOSE_BACKGROUND) {
            const uint32_t right = std::min<uint32_t>(width_, uint32_t(place_.Left) + uint32_t(place_.Width));
            const uint32_t bottom = std::min<uint32_t>(height_, uint32_t(place_.Top) + uint32_t(place_.Height));
            for (uint32_t y = uint32_t(place_.Top); y < bottom; ++y) {
                for (uint32_t x = uint32_t(place_.Left); x < right; ++x) {
                    std::memset(&canvas_[(size_t{y} * width_ + x) * 4], 0, 4);
                }
            }
        } else if (disposal_ == DISPOSE_PREVIOUS && !saved_.empty()) {
            canvas_.swap(saved_);
        }
        disposal_ = DISPOSAL_UNSPECIFIED;
    }

    void emit(PixelSink& sink) {
        const size_t pixels = size_t{width_} * height_;
        bool clear = false;
        for (size_t i = 0; i < pixels && !clear; ++i) clear = canvas_[i * 4 + 3] != 255;
        Layout layout{width_, height_, clear ? 4u : 3u, 8};
        sink.begin(layout);
        if (clear) {
            sink.put_rows(0, height_, canvas_.data());
            return;
        }
        rgb_.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb_[i * 3], &canvas_[i * 4], 3);
        sink.put_rows(0, height_, rgb_.data());
    }

private:
    uint32_t width_, height_;
    std::vector<uint8_t> canvas_, saved_, rgb_;
    GifImageDesc place_{};
    int disposal_ = DISPOSAL_UNSPECIFIED;
};

// Interlaced rows come every 8th from 0, every 8th from 4, every 4th from
// 2, every 2nd from 1; the callback gets each row's number in file order.
template <typename Row>
void read_rows(GifFileType* gif, const ByteSource& source, const GifImageDesc& place, uint8_t* line, Row row) {
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (place.Interlace ? 4 : 1); ++pass) {
        const int start = place.Interlace ? starts[pass] : 0, step = place.Interlace ? steps[pass] : 1;
        for (int y = start; y < place.Height; y += step) {
            if (DGifGetLine(gif, line ? line : row.target(y), place.Width) == GIF_ERROR) fail(gif->Error, source);
            row(y);
        }
    }
}

void decode_opaque_frame(GifFileType* gif, const ByteSource& source, const GifImageDesc& place,
                         const ColorMapObject* palette, PixelSink& sink) {
    const uint32_t width = static_cast<uint32_t>(place.Width);
    sink.begin({width, static_cast<uint32_t>(place.Height), 3, 8});
    // The palette as 256 colours, an index beyond it black.
    uint8_t colours[256][3] = {};
    for (int i = 0; palette && i < std::min(palette->ColorCount, 256); ++i) {
        colours[i][0] = palette->Colors[i].Red, colours[i][1] = palette->Colors[i].Green;
        colours[i][2] = palette->Colors[i].Blue;
    }
    std::vector<uint8_t> line(width), rgb(size_t{width} * 3);
    struct Put {
        PixelSink& sink;
        const uint8_t (*colours)[3];
        const std::vector<uint8_t>& line;
        std::vector<uint8_t>& rgb;
        uint8_t* target(int) { return nullptr; }
        void operator()(int y) {
            for (size_t x = 0; x < line.size(); ++x) std::memcpy(&rgb[x * 3], colours[line[x]], 3);
            sink.put_rows(static_cast<uint32_t>(y), 1, rgb.data());
        }
    } put{sink, colours, line, rgb};
    read_rows(gif, source, place, line.data(), put);
}

}  // namespace

void decode_gif(ByteSource& source, PixelSink& sink) {
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_bytes, &error));
    if (!gif) fail(error, source);
    Layout screen{static_cast<uint32_t>(gif->SWidth), static_cast<uint32_t>(gif->SHeight), 4, 8};
    check_size(screen, sink.max_pixels, 1);  // before the canvas is made
    if (screen.width == 0 || screen.height == 0) throw FileError(FileErrorKind::corrupt, "is corrupt (GIF: no screen)");
    sink.loop_count = 1;  // shown once unless the file says otherwise
    std::optional<Composer> composer;  // made once a frame needs the canvas
    std::vector<uint8_t> indices;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    uint32_t frames = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) fail(gif->Error, source);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) fail(gif->Error, source);
            bool netscape = false;
            for (bool first = true; block != nullptr; first = false) {
                if (code == GRAPHICS_EXT_FUNC_CODE && first && block[0] >= 4) {
                    DGifExtensionToGCB(block[0], block + 1, &control);
                } else if (code == APPLICATION_EXT_FUNC_CODE && first) {
                    netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
                } else if (netscape && block[0] >= 3 && block[1] == 1) {
                    // The count is of repeats after the first showing; 0 is forever.
                    const uint32_t repeats = uint32_t{block[2]} | uint32_t{block[3]} << 8;
                    sink.loop_count = repeats == 0 ? 0 : repeats + 1;
                }
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) fail(gif->Error, source);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (frames == 1 && !sink.all_frames) break;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) fail(gif->Error, source);
        const GifImageDesc place = gif->Image;
        if (place.Width <= 0 || place.Height <= 0) fail(D_GIF_ERR_WRONG_RECORD, source);
        const ColorMapObject* palette = place.ColorMap ? place.ColorMap : gif->SColorMap;
        // The first frame alone, opaque and covering the screen, needs no
        // canvas: its rows go to the sink as they are decoded.
        if (frames == 0 && !sink.all_frames && place.Left == 0 && place.Top == 0 &&
            uint32_t(place.Width) == screen.width && uint32_t(place.Height) == screen.height &&
            control.TransparentColor == NO_TRANSPARENT_COLOR) {
            sink.frame(static_cast<uint32_t>(control.DelayTime) * 10);
            decode_opaque_frame(gif.get(), source, place, palette, sink);
            return;
        }
        // A frame's own size is within the limit too: its indices are kept.
        check_size({static_cast<uint32_t>(place.Width), static_cast<uint32_t>(place.Height), 1, 8}, sink.max_pixels, 1);
        indices.assign(size_t(place.Width) * size_t(place.Height), 0);
        struct Keep {
            std::vector<uint8_t>& indices;
            size_t width;
            uint8_t* target(int y) { return &indices[size_t(y) * width]; }
            void operator()(int) {}
        } keep{indices, size_t(place.Width)};
        read_rows(gif.get(), source, place, nullptr, keep);
        if (!composer) composer.emplace(screen.width, screen.height);
        composer->dispose();
        composer->draw(place, indices, palette, control.TransparentColor, control.DisposalMode);
        sink.frame(static_cast<uint32_t>(control.DelayTime) * 10);
        composer->emit(sink);
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        ++frames;
        // giflib keeps a record of every frame it has read; only ours is needed.
        GifFreeSavedImages(gif.get());
        gif->ImageCount = 0;
    }
    if (frames == 0) throw FileError(FileErrorKind::corrupt, "is corrupt (GIF: no picture)");
}

}  // namespace tavik_library::files
