// Sprite drawing: copies or blends a sprite into Tavik<unsigned char> at a
// four-dimensional position, clipped against every side of the instance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tavik/draw/blend_p.h"
#include "tavik/image/image.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/plain_paths_p.h"
#include "tavik/image/vector_clones_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// The overlap of the sprite with the instance along one axis.
struct AxisSpan {
    uint32_t count = 0;
    uint32_t target_start = 0;
    uint32_t sprite_start = 0;
};

// False when nothing of the sprite lands inside the instance on this axis.
// Worked in 64 bits: position + extent can pass the range of an int.
bool clip_axis(int position, uint32_t sprite_extent, uint32_t target_extent, AxisSpan& span) {
    const int64_t p = position, s = sprite_extent, t = target_extent;
    const int64_t count = s + std::min<int64_t>(p, 0) - std::max<int64_t>(0, p + s - t);
    if (count <= 0) return false;
    span.count = static_cast<uint32_t>(count);
    span.target_start = static_cast<uint32_t>(std::max<int64_t>(p, 0));
    span.sprite_start = static_cast<uint32_t>(std::max<int64_t>(-p, 0));
    return true;
}

// The drawn box: one span per axis, x, y, z, channel.
struct DrawBox {
    AxisSpan x, y, z, c;
};

template <typename S>
bool clip_box(const Tavik<unsigned char>& target, const Tavik<S>& sprite, int x0, int y0, int z0, int c0,
              DrawBox& box) {
    return clip_axis(x0, sprite.width, target.width, box.x) && clip_axis(y0, sprite.height, target.height, box.y) &&
           clip_axis(z0, sprite.depth, target.depth, box.z) && clip_axis(c0, sprite.channels, target.channels, box.c);
}

// Calls row(target_row, sprite_row, length) over the box, channel by channel,
// slice by slice, row by row. When the box spans the full width of both
// images its rows are contiguous in both buffers and go as one run.
template <typename S, typename Row>
void walk_box(Tavik<unsigned char>& target, const Tavik<S>& sprite, const DrawBox& box, Row row) {
    const bool contiguous =
        box.x.count == target.width && box.x.count == sprite.width && !detail::plain_paths_only();
    const uint32_t runs_per_slice = contiguous ? 1 : box.y.count;
    const uint32_t run_length = contiguous ? box.x.count * box.y.count : box.x.count;
    for (uint32_t c = 0; c < box.c.count; ++c) {
        for (uint32_t z = 0; z < box.z.count; ++z) {
            unsigned char* target_row = target.data + target.offset(box.x.target_start, box.y.target_start,
                                                                    box.z.target_start + z, box.c.target_start + c);
            const S* sprite_row = sprite.data + sprite.offset(box.x.sprite_start, box.y.sprite_start,
                                                              box.z.sprite_start + z, box.c.sprite_start + c);
            for (uint32_t y = 0; y < runs_per_slice; ++y) {
                row(target_row, sprite_row, run_length);
                target_row += target.width;
                sprite_row += sprite.width;
            }
        }
    }
}

[[noreturn]] void throw_empty_sprite(const char* type_name, uint32_t w, uint32_t h, uint32_t d, uint32_t c,
                                     const void* data) {
    throw TavikArgumentException("Tavik<%s>::draw_image() : Specified sprite image (%u,%u,%u,%u,%p) is empty.",
                                 type_name, w, h, d, c, data);
}

}  // namespace

namespace detail {

namespace {

// The weights as integers over 2^shift, split into a high and a low part,
// when they have that form with at most 30 bits each.
bool fixed_point_weights(const OpacityWeights& weights, ByteRowBlender::FixedPoint& fixed) {
    constexpr int part_bits = 15;
    // A weight of 2^15 or more has no such form (and its scaled value might
    // not even fit the 64-bit integer it is tested in).
    constexpr float limit = 1 << part_bits;
    if (!(weights.value_weight >= 0 && weights.old_weight >= 0 && weights.value_weight < limit &&
          weights.old_weight < limit)) {
        return false;
    }
    for (int shift = 0; shift <= 2 * part_bits; ++shift) {
        const double sprite = std::ldexp(double{weights.value_weight}, shift);
        const double target = std::ldexp(double{weights.old_weight}, shift);
        if (sprite != std::floor(sprite) || target != std::floor(target)) continue;
        const int low_bits = std::min(shift, part_bits);
        const int64_t s = int64_t(sprite), t = int64_t(target), low_mask = (int64_t{1} << low_bits) - 1;
        fixed = {int32_t(s >> low_bits), int32_t(t >> low_bits), int32_t(s & low_mask), int32_t(t & low_mask),
                 low_bits, shift - low_bits};
        return (s >> low_bits) < (1 << part_bits) && (t >> low_bits) < (1 << part_bits);
    }
    return false;
}

// With weights S / 2^k and T / 2^k the blend is (S s + T t) / 2^k, exact in
// double (below 2^40), so its truncation is floor((S s + T t) / 2^k). With
// S = H 2^j + L that is (H s + H' t + ((L s + L' t) >> j)) >> (k - j), all in
// 32-bit integers, which the loop runs on vectors.
TAVIK_VECTOR_CLONES void blend_bytes_fixed_point(
    uint8_t* __restrict target, const uint8_t* __restrict sprite, size_t n, ByteRowBlender::FixedPoint w) {
    for (size_t i = 0; i < n; ++i) {
        const int32_t s = sprite[i], t = target[i];
        const int32_t high = w.sprite_high * s + w.target_high * t;
        const int32_t low = w.sprite_low * s + w.target_low * t;
        target[i] = static_cast<uint8_t>((high + (low >> w.low_bits)) >> w.high_shift);
    }
}

// Within the range of blends_fit_in_int32() the plain conversion equals
// low_8_bits and lets the loop run on vectors; wider vectors where the
// processor has them.
TAVIK_VECTOR_CLONES void blend_bytes_in_int32(
    uint8_t* __restrict target, const uint8_t* __restrict sprite, size_t n, double sprite_weight,
    double target_weight) {
    for (size_t i = 0; i < n; ++i) {
        target[i] = static_cast<uint8_t>(static_cast<int32_t>(sprite_weight * sprite[i] + target_weight * target[i]));
    }
}

}  // namespace

ByteRowBlender::ByteRowBlender(const OpacityWeights& weights) : weights_(weights) {
    if (plain_paths_only()) {
        form_ = Form::double_any;
    } else if (fixed_point_weights(weights, fixed_)) {
        form_ = Form::fixed_point;
    } else if (weights.blends_fit_in_int32(255)) {
        form_ = Form::double_in_int32;
    } else {
        form_ = Form::double_any;
    }
}

void ByteRowBlender::blend(uint8_t* target, const uint8_t* sprite, size_t n) const {
    switch (form_) {
        case Form::fixed_point:
            return blend_bytes_fixed_point(target, sprite, n, fixed_);
        case Form::double_in_int32:
            return blend_bytes_in_int32(target, sprite, n, weights_.value_weight, weights_.old_weight);
        case Form::double_any:
            for (size_t i = 0; i < n; ++i) target[i] = weights_.blend(sprite[i], target[i]);
            return;
    }
}

bool is_binary(const uint8_t* values, size_t n) {
    uint8_t any_above_1 = 0;
    for (size_t i = 0; i < n; ++i) any_above_1 |= values[i] > 1;
    return !any_above_1;
}

void select_bytes(uint8_t* __restrict target, const uint8_t* __restrict sprite, const uint8_t* __restrict mask,
                  size_t n) {
    for (size_t i = 0; i < n; ++i) target[i] = mask[i] != 0 ? sprite[i] : target[i];
}

}  // namespace detail

template <typename T>
Tavik<T>& Tavik<T>::draw_image(const Tavik<unsigned char>& sprite, int x0, int y0, int z0, int c0, float opacity)
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return *this;
    if (sprite.is_empty()) {
        throw_empty_sprite(type_name(), sprite.width, sprite.height, sprite.depth, sprite.channels, sprite.data);
    }
    if (&sprite == this) {
        const Tavik copy = get_owned_copy();
        return draw_image(copy, x0, y0, z0, c0, opacity);
    }
    DrawBox box;
    if (!clip_box(*this, sprite, x0, y0, z0, c0, box)) return *this;

    if (opacity >= 1) {
        walk_box(*this, sprite, box,
                 [](unsigned char* target_row, const unsigned char* sprite_row, uint32_t length) {
                     std::memcpy(target_row, sprite_row, length);
                 });
        return *this;
    }
    const detail::ByteRowBlender blender{detail::OpacityWeights(opacity)};
    walk_box(*this, sprite, box,
             [&](unsigned char* target_row, const unsigned char* sprite_row, uint32_t length) {
                 blender.blend(target_row, sprite_row, length);
             });
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_image(const Tavik<float>& sprite, int x0, int y0, int z0, int c0, float opacity)
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return *this;
    if (sprite.is_empty()) {
        throw_empty_sprite(type_name(), sprite.width, sprite.height, sprite.depth, sprite.channels, sprite.data);
    }
    DrawBox box;
    if (!clip_box(*this, sprite, x0, y0, z0, c0, box)) return *this;

    if (opacity >= 1) {
        walk_box(*this, sprite, box, [](unsigned char* target_row, const float* sprite_row, uint32_t length) {
            for (uint32_t i = 0; i < length; ++i) target_row[i] = detail::low_8_bits(sprite_row[i]);
        });
        return *this;
    }
    const detail::OpacityWeights weights(opacity);
    walk_box(*this, sprite, box, [&](unsigned char* target_row, const float* sprite_row, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) target_row[i] = weights.blend(sprite_row[i], target_row[i]);
    });
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_image(const Tavik<unsigned char>& sprite, const Tavik<unsigned char>& mask, int x0, int y0,
                              int z0, int c0, float opacity)
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return *this;
    if (sprite.is_empty()) {
        throw_empty_sprite(type_name(), sprite.width, sprite.height, sprite.depth, sprite.channels, sprite.data);
    }
    if (mask.is_empty()) {
        throw TavikArgumentException("Tavik<%s>::draw_image() : Specified mask image (%u,%u,%u,%u,%p) is empty.",
                                     type_name(), mask.width, mask.height, mask.depth, mask.channels,
                                     static_cast<void*>(mask.data));
    }
    if (&sprite == this) {
        const Tavik copy = get_owned_copy();
        return draw_image(copy, mask, x0, y0, z0, c0, opacity);
    }
    if (mask.width != sprite.width || mask.height != sprite.height || mask.depth != sprite.depth) {
        throw TavikArgumentException(
            "Tavik<%s>::draw_image() : Mask dimension is (%u,%u,%u,%u), while sprite is (%u,%u,%u,%u)", type_name(),
            mask.width, mask.height, mask.depth, mask.channels, sprite.width, sprite.height, sprite.depth,
            sprite.channels);
    }
    DrawBox box;
    if (!clip_box(*this, sprite, x0, y0, z0, c0, box)) return *this;

    // Every channel of the sprite is weighted by the mask's first channel:
    // the mask row is the sprite row's offset taken within one channel.
    const uint32_t mask_volume = mask.width * mask.height * mask.depth;
    walk_box(*this, sprite, box,
             [&](unsigned char* target_row, const unsigned char* sprite_row, uint32_t length) {
                 const unsigned char* mask_row = mask.data + uint32_t(sprite_row - sprite.data) % mask_volume;
                 // At opacity 1 a mask of 0 and 1 (a font's) weighs each element
                 // (0, 1) or (1, 0): the blend keeps the old value or takes the
                 // sprite's, exactly.
                 if (opacity == 1.0f && !detail::plain_paths_only() && detail::is_binary(mask_row, length)) {
                     detail::select_bytes(target_row, sprite_row, mask_row, length);
                     return;
                 }
                 for (uint32_t i = 0; i < length; ++i) {
                     const detail::OpacityWeights weights(static_cast<float>(mask_row[i]) * opacity);
                     target_row[i] = weights.blend(sprite_row[i], target_row[i]);
                 }
             });
    return *this;
}

// Only unsigned char images have this member.
template Tavik<unsigned char>& Tavik<unsigned char>::draw_image(const Tavik<unsigned char>&, int, int, int, int, float);
template Tavik<unsigned char>& Tavik<unsigned char>::draw_image(const Tavik<float>&, int, int, int, int, float);
template Tavik<unsigned char>& Tavik<unsigned char>::draw_image(const Tavik<unsigned char>&, const Tavik<unsigned char>&, int,
                                                                int, int, int, float);

}  // namespace tavik_library
