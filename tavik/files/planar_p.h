// Between the files' interleaved samples and Tavik<T>'s planes: the sink
// that fills a new image as rows arrive, and the source that hands out an
// image's rows interleaved and clamped.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "tavik/files/codecs_p.h"
#include "tavik/files/planar_fast_p.h"
#include "tavik/image/image.h"

namespace tavik_library::files {

// A sample value as stored into an element: 16-bit samples keep their value
// except in 8-bit elements, which take the high byte.
template <typename T, typename S>
inline T from_sample(S sample) {
    if constexpr (std::is_same_v<T, unsigned char> && std::is_same_v<S, uint16_t>) {
        // Scales the full range down: 65535 becomes 255 and 4660 (0x1234) becomes 18 (0x12).
        return static_cast<T>(sample >> 8);
    } else if constexpr (std::is_same_v<S, float> && std::is_integral_v<T>) {
        // Floating-point samples into integer elements: clamped to the
        // element's range, truncated toward zero, NaN as 0.
        constexpr float low = static_cast<float>(std::numeric_limits<T>::min());
        // For int the maximum, 2147483647, rounds up to 2147483648 as a float. The cast below is
        // therefore reached only by samples strictly under that value; converting a larger one
        // would be undefined.
        constexpr float high = static_cast<float>(std::numeric_limits<T>::max());
        if (!(sample > low)) return std::numeric_limits<T>::min();
        if (!(sample < high)) return std::numeric_limits<T>::max();
        return static_cast<T>(sample);
    } else {
        return static_cast<T>(sample);
    }
}

// An element as a sample: an integer sample of at most `top` (255 or 65535)
// is clamped, truncated toward zero, NaN as 0; a float sample is the value.
template <typename S, typename T>
inline S to_integer_sample(T value);

template <typename S, typename T>
inline S to_sample(T value) {
    if constexpr (std::is_same_v<S, float>) {
        return static_cast<float>(value);  // floating-point samples keep the value
    } else {
        return to_integer_sample<S>(value);
    }
}

template <typename S, typename T>
inline S to_integer_sample(T value) {
    // All bits set, cut to the sample's width: 255 for uint8_t, 65535 for uint16_t.
    constexpr S top = static_cast<S>(~S{0});
    if constexpr (std::is_same_v<T, unsigned char> && std::is_same_v<S, uint8_t>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return value <= 0 ? S{0} : value >= static_cast<T>(top) ? top : static_cast<S>(value);
    } else {
        if (!(value > 0)) return 0;  // also NaN
        // Compared before the cast, because converting a floating-point value outside the sample's
        // range is undefined. For 8 bits, 254.9 gives 254 and 300.0 gives 255.
        return value >= static_cast<T>(top) ? top : static_cast<S>(value);
    }
}

// Interleaved samples of `pixels` pixels into `channels` planes `plane_size`
// apart, in one pass over the samples.
template <typename T, typename S, uint32_t channels>
inline void deinterleave(const S* __restrict samples, size_t pixels, T* __restrict target, size_t plane_size) {
    size_t i = 0;
    // Only bytes into bytes qualify, since the shuffles move values without converting them; a
    // single channel has nothing to separate.
    if constexpr (std::is_same_v<T, unsigned char> && std::is_same_v<S, uint8_t> && channels > 1) {
        uint8_t* planes[channels];
        for (uint32_t c = 0; c < channels; ++c) planes[c] = target + c * plane_size;
        // Returns how many leading pixels are done, and the loop below goes on from there. Of 100
        // pixels the shuffles take 96 in blocks of 16 and leave 4; where they are not available
        // the result is 0 and the loop does everything.
        i = deinterleave_bytes_fast(samples, pixels, channels, planes);
    }
    for (; i < pixels; ++i) {
        for (uint32_t c = 0; c < channels; ++c) target[c * plane_size + i] = from_sample<T>(samples[i * channels + c]);
    }
}

// The inverse of deinterleave(), with the same split between a fast leading run and a plain
// remainder. The two buffers must not overlap, as __restrict promises the compiler.
template <typename T, typename S, uint32_t channels>
inline void interleave(const T* __restrict source, size_t pixels, size_t plane_size, S* __restrict samples) {
    size_t i = 0;
    if constexpr (std::is_same_v<T, unsigned char> && std::is_same_v<S, uint8_t> && channels > 1) {
        const uint8_t* planes[channels];
        for (uint32_t c = 0; c < channels; ++c) planes[c] = source + c * plane_size;
        i = interleave_bytes_fast(planes, pixels, channels, samples);
    }
    for (; i < pixels; ++i) {
        for (uint32_t c = 0; c < channels; ++c) samples[i * channels + c] = to_sample<S>(source[c * plane_size + i]);
    }
}

// Builds one image of depth 1 from rows or scattered pixels. begin() must come first: it sets the
// layout and allocates the planes that the put methods write into without checking bounds. The
// caller takes the result out of `image` after decoding.
template <typename T>
class ImageSink final : public PixelSink {
public:
    Tavik<T> image;

    void check(const Layout& layout) const override { check_size(layout, max_pixels, sizeof(T)); }

    void begin(const Layout& layout) override {
        // Refuses an oversized picture before its planes are allocated, even if the decoder has
        // not called check() itself.
        check(layout);
        layout_ = layout;
        image = Tavik<T>(layout.width, layout.height, 1, layout.channels);
    }

    void put_rows(uint32_t y, uint32_t count, const void* samples) override {
        if (layout_.bits == 32) {
            put<float>(y, count, static_cast<const float*>(samples));
        } else if (layout_.bits == 16) {
            put<uint16_t>(y, count, static_cast<const uint16_t*>(samples));
        } else {
            put<uint8_t>(y, count, static_cast<const uint8_t*>(samples));
        }
    }

    // Takes pixels of one row that lie `step` columns apart in the picture but side by side in
    // `samples`, as an interlaced pass delivers them. With x = 4, step = 8 and count = 3 they go
    // to columns 4, 12 and 20.
    void put_pixels(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const void* samples) override {
        if (layout_.bits == 16) {
            scatter<uint16_t>(x, y, step, count, static_cast<const uint16_t*>(samples));
        } else {
            scatter<uint8_t>(x, y, step, count, static_cast<const uint8_t*>(samples));
        }
    }

private:
    Layout layout_;

    template <typename S>
    void scatter(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const S* samples) {
        const size_t plane = size_t{layout_.width} * layout_.height;
        T* target = image.data + size_t{y} * layout_.width + x;
        for (uint32_t c = 0; c < layout_.channels; ++c) {
            T* out = target + c * plane;
            const S* in = samples + c;
            for (uint32_t i = 0; i < count; ++i) out[size_t{i} * step] = from_sample<T>(in[size_t{i} * layout_.channels]);
        }
    }

    template <typename S>
    void put(uint32_t y, uint32_t count, const S* samples) {
        // Rows follow one another without gaps in the samples and in each plane, so several rows
        // convert as one run.
        const size_t pixels = size_t{count} * layout_.width;
        const size_t plane = size_t{layout_.width} * layout_.height;
        T* target = image.data + size_t{y} * layout_.width;
        // Turns the channel count into a template argument, which fixes the length of the inner
        // loop. The default branch handles four channels, so the layout must not have more.
        switch (layout_.channels) {
            case 1: deinterleave<T, S, 1>(samples, pixels, target, plane); break;
            case 2: deinterleave<T, S, 2>(samples, pixels, target, plane); break;
            case 3: deinterleave<T, S, 3>(samples, pixels, target, plane); break;
            default: deinterleave<T, S, 4>(samples, pixels, target, plane); break;
        }
    }
};

// The sink of every picture of a file, frames or pages, each within the
// pixel limit and all of them together too.
template <typename T>
class ListSink final : public PixelSink {
public:
    // Finished pictures only; the one being decoded stays in current_ until finish().
    std::vector<Tavik<T>> images;
    std::vector<uint32_t> delays_ms;

    ListSink() { all_frames = true; }

    // Files the picture decoded so far, if there is one. begin() does not do that, so without a
    // frame() between two pictures the second would replace the first.
    void frame(uint32_t delay_ms) override {
        finish();
        delays_ms.push_back(delay_ms);
    }

    void check(const Layout& layout) const override {
        check_size(layout, max_pixels, sizeof(T));
        const uint64_t pixels = uint64_t{layout.width} * layout.height;
        // Subtracting from the limit avoids a sum that could overflow. The difference does not
        // wrap, because begin() adds a picture only after it has passed this test. With a limit of
        // 100 and 60 used, a picture of 50 exceeds the remaining 40 and is refused.
        if (pixels > max_pixels - total_pixels_) {
            throw FileError(FileErrorKind::too_large, "holds more than %llu pixels in its first %llu pictures, the "
                            "limit for all of them together", static_cast<unsigned long long>(max_pixels),
                            static_cast<unsigned long long>(images.size() + 1));
        }
    }

    void begin(const Layout& layout) override {
        check(layout);
        const uint64_t pixels = uint64_t{layout.width} * layout.height;
        if (pixels > max_pixels - total_pixels_) {
            throw FileError(FileErrorKind::too_large, "holds more than %llu pixels in its first %llu pictures, the "
                            "limit for all of them together", static_cast<unsigned long long>(max_pixels),
                            static_cast<unsigned long long>(images.size() + 1));
        }
        // Counted here and not in check(), which a decoder may call beforehand for the same
        // picture, as the PNG one does; it would then count twice.
        total_pixels_ += pixels;
        // current_ runs its own size check in begin(), so it needs the limit first.
        current_.max_pixels = max_pixels;
        current_.begin(layout);
    }

    void put_rows(uint32_t y, uint32_t count, const void* samples) override { current_.put_rows(y, count, samples); }
    void put_pixels(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const void* samples) override {
        current_.put_pixels(x, y, step, count, samples);
    }

    // Takes in the last picture; called once the decoder has returned.
    void finish() {
        // Skipping an empty image makes the first frame() and a repeated finish() harmless:
        // neither adds a picture.
        if (!current_.image.is_empty()) images.push_back(std::move(current_.image));
        current_.image = Tavik<T>();
    }

private:
    ImageSink<T> current_;
    uint64_t total_pixels_ = 0;
};

// Reads one depth slice of an image as interleaved rows. It keeps a reference and copies the
// dimensions once, so the image must outlive it and keep its shape meanwhile.
template <typename T>
class ImageSource final : public PixelSource {
public:
    // Slice `z` of the image's depth.
    ImageSource(const Tavik<T>& image, uint32_t bits, uint32_t z = 0) : image_(image), z_(z) {
        layout = {image.width, image.height, image.channels, bits};
    }

    void get_rows(uint32_t y, uint32_t count, void* samples) const override {
        // The bit depth given to the constructor decides the type behind `samples`: float for 32,
        // uint16_t for 16, otherwise uint8_t.
        if (layout.bits == 32) {
            get<float>(y, count, static_cast<float*>(samples));
        } else if (layout.bits == 16) {
            get<uint16_t>(y, count, static_cast<uint16_t*>(samples));
        } else {
            get<uint8_t>(y, count, static_cast<uint8_t*>(samples));
        }
    }

private:
    const Tavik<T>& image_;
    uint32_t z_;

    template <typename S>
    void get(uint32_t y, uint32_t count, S* samples) const {
        const size_t pixels = size_t{count} * layout.width;
        // The distance between channels spans all slices, not just the one being read. In a 100 x
        // 50 image of depth 3 it is 15000 elements, and row 10 of slice 2 starts at (2 * 50 + 10)
        // * 100 = 11000 within each channel.
        const size_t plane = size_t{layout.width} * layout.height * image_.depth;
        const T* source = image_.data + (size_t{z_} * layout.height + y) * layout.width;
        switch (layout.channels) {
            case 1: interleave<T, S, 1>(source, pixels, plane, samples); break;
            case 2: interleave<T, S, 2>(source, pixels, plane, samples); break;
            case 3: interleave<T, S, 3>(source, pixels, plane, samples); break;
            default: interleave<T, S, 4>(source, pixels, plane, samples); break;
        }
    }
};

}  // namespace tavik_library::files
