// TavikList<T>: an ordered, growable list of images.
#pragma once

/// \file
/// TavikList<T>: an ordered, growable list of images.

#include <cstdint>

#include "tavik/image/image.h"

namespace tavik_library {

struct TavikLoadOptions;
struct TavikSaveOptions;
struct TavikAnimation;

/// An ordered, growable list of images.
///
/// The list owns an array of `capacity` image objects (0 or a power of two),
/// of which the first `size` are in use; the images in it own their buffers
/// or are views, by the rules of Tavik. A copy of a list owns copies of all
/// its images. Fonts are lists of glyphs indexed by character code
/// (get_font()).
template <typename T>
class TavikList {
public:
    uint32_t size = 0;         ///< Images in use, data[0] to data[size - 1].
    uint32_t capacity = 0;     ///< Images the array holds: 0 or a power of two.
    Tavik<T>* data = nullptr;  ///< The array, null when capacity is 0.

    /// An empty list.
    TavikList() = default;
    /// A list of owning copies of all of `other`'s images.
    TavikList(const TavikList& other);
    /// Frees the images and the array.
    ~TavikList();
    /// Becomes a list of owning copies of all of `other`'s images.
    TavikList& operator=(const TavikList& other);

    /// Sets `size` to n: the array grows to the next power of two and shrinks
    /// only when more than three quarters of it would stay unused.
    TavikList& assign(uint32_t n);
    /// n images of the given size, contents not initialised.
    TavikList& assign(uint32_t n, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    /// Inserts before `position`: a view of `image` when `shared`, else a copy.
    TavikList& insert(const Tavik<T>& image, uint32_t position, bool shared = false);
    /// Inserts copies of all of `list`'s images, in order, from `position` on.
    TavikList& insert(const TavikList& list, uint32_t position);
    /// Whether the list holds no image.
    bool is_empty() const { return data == nullptr || size == 0; }

    // --- Image files (files/): options in files/files.h ---
    /// Replaces the list by every picture in `filename`: the frames of an
    /// animated GIF or WebP file, composed as a viewer shows them, or the
    /// pages of a TIFF file; one image for a file of one picture. Each
    /// picture, and all of them together, must be within the pixel limit.
    /// On any failure the list is unchanged.
    TavikList& load(const char* filename);
    /// The same with options; `animation`, where given, receives each
    /// frame's delay and the loop count (0 and 0 where the file has none).
    TavikList& load(const char* filename, const TavikLoadOptions& options, TavikAnimation* animation = nullptr);
    /// Writes the images to `filename`: as an animation (GIF or WebP; the
    /// frames share the first one's size) with the delays and loop count of
    /// `animation` (100 ms each and forever without it), or as the pages of
    /// a TIFF file; a list of one image can be saved in every format.
    const TavikList& save(const char* filename) const;
    /// The same with options.
    const TavikList& save(const char* filename, const TavikSaveOptions& options,
                          const TavikAnimation* animation = nullptr) const;

    /// A copy of the smallest built-in font at least `height` pixels tall:
    /// 512 images, glyph g (3 channels, values 0 and 1) at g and its
    /// one-channel mask at 256 + g.
    static TavikList get_font(uint32_t height);
};

}  // namespace tavik_library
