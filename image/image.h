// Tavik<T>: the library's one image type.
//
// A dense four-dimensional array of `width` x `height` x `depth` x `channels`
// elements of type T, stored planar: x varies fastest, then y, then z, then the
// channel, so one channel of the whole volume is a contiguous block.
//
// Ownership: an image whose `shared` is false owns `data` and frees it; an
// image whose `shared` is true is a view of a buffer owned elsewhere, and no
// operation on it frees or reallocates that buffer. The owner must outlive
// its views; nothing tracks them.
//
// Empty images: any operation whose result would hold no element yields all
// four dimensions 0, `data` null and `shared` false.
//
// Pixel types in use: unsigned char (every picture), int, float and double
// (intermediate results). Members are instantiated only for the pixel types
// that need them; the comments below name them. The member groups are
// implemented in the files of their subsystem (named beside each group).
#pragma once

#include <cstdint>

namespace tavik_library {

template <typename T> class TavikList;
struct TavikLoadOptions;
struct TavikSaveOptions;

template <typename T>
class Tavik {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t channels = 0;
    bool shared = false;
    T* data = nullptr;

    // --- Construction, assignment, conversion (image/image.cpp) -------------

    Tavik() = default;
    // Owning image, elements not initialised (unsigned char).
    Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    // Owning image with every element equal to `value` (unsigned char, double).
    Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels, const T& value);
    // View of a caller's buffer; empty when `pointer` is null or the count is 0.
    Tavik(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    // Copy of an owning image owns a copy; copy of a view is a view.
    Tavik(const Tavik& other);
    // Takes over the other image's buffer (or view) and leaves it empty.
    Tavik(Tavik&& other) noexcept;
    // Owning image of converted elements: int and float from unsigned char,
    // float from double, unsigned char from int (low 8 bits).
    template <typename U>
    explicit Tavik(const Tavik<U>& other);
    ~Tavik();

    // Empties the image; a view is detached, its buffer untouched.
    Tavik& assign();
    // Reshapes or reallocates; elements not initialised. A view only accepts
    // the element count it already has, and then keeps its own dimensions.
    Tavik& assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    Tavik& assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels, const T& value);
    // Reshapes, then copies size() elements from `values` (double).
    Tavik& assign(const T* values, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    // Becomes a view of `pointer` (shared) or an owning copy of it (unsigned char).
    Tavik& assign(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels,
                  bool shared);
    Tavik& operator=(const Tavik& other);
    // Between two owning images the buffer is taken over; otherwise as copy assignment.
    Tavik& operator=(Tavik&& other);
    // Exchanges buffers when both have the same `shared`; otherwise the view
    // receives a copy of the owner's elements.
    Tavik& swap(Tavik& other);
    Tavik get_owned_copy() const;

    Tavik& fill(const T& value);
    // Elements in memory order cycle through a, b, c.
    Tavik& fill(const T& a, const T& b, const T& c);
    // A 1 x 3 x 1 x 1 column holding a, b, c; its `data` serves as a colour.
    static Tavik make_vector(const T& a, const T& b, const T& c);

    bool is_empty() const { return data == nullptr || width == 0 || height == 0 || depth == 0 || channels == 0; }
    // Element count, a 32-bit product.
    uint32_t size() const { return width * height * depth * channels; }
    uint32_t offset(uint32_t x, uint32_t y, uint32_t z, uint32_t c) const {
        return x + width * (y + height * (z + depth * c));
    }
    static const char* type_name();

    // Element-wise arithmetic (unsigned char instance unless noted).
    Tavik<int> operator/(int divisor) const;
    Tavik<float> operator/(float divisor) const;
    // Difference truncated toward zero, low 8 bits kept; paired by linear index.
    Tavik& operator-=(const Tavik<float>& other);
    // Float instance: product rounded to float; paired by linear index.
    Tavik& multiply(const Tavik<unsigned char>& other);

    // --- Statistics (image/stats.cpp), unsigned char ------------------------

    double sum() const;

    // --- Sub-images and views (image/crop.cpp) --------------------------------

    // Box crop; the outside part is 0, or repeats the edge when `border` is set.
    Tavik get_crop(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, bool border) const;
    // Plane crop over all slices and channels, outside part 0.
    Tavik get_crop(int x0, int y0, int x1, int y1) const;
    // Reverses the image along x.
    Tavik& mirror();
    // View of channels c0 to c1 (unsigned char, float).
    Tavik get_shared_channels(uint32_t c0, uint32_t c1);
    Tavik get_shared_channel(uint32_t c);

    // --- Resizing (image/resize.cpp) ------------------------------------------

    // Negative sizes are percentages. Interpolation: 0 none, 1 nearest,
    // 2 mosaic, 3 linear, 4 grid, 5 cubic (unsigned char); double images are
    // always resized by nearest sampling.
    Tavik get_resize(int width, int height, int depth = -100, int channels = -100,
                     uint32_t interpolation = 1, int border_condition = -1) const;
    // In place, with border condition -1; the result is exchanged in by swap().
    Tavik& resize(int width, int height, int depth = -100, int channels = -100,
                  uint32_t interpolation = 1);

    // --- Sprite drawing (draw/draw_image.cpp), unsigned char ------------------

    Tavik& draw_image(const Tavik<unsigned char>& sprite, int x0, int y0, int z0 = 0, int c0 = 0,
                      float opacity = 1.0f);
    Tavik& draw_image(const Tavik<float>& sprite, int x0, int y0, int z0 = 0, int c0 = 0,
                      float opacity = 1.0f);
    Tavik& draw_image(const Tavik<unsigned char>& sprite, const Tavik<unsigned char>& mask, int x0, int y0,
                      int z0 = 0, int c0 = 0, float opacity = 1.0f);

    // --- Shape drawing (draw/rectangle.cpp, draw/ellipse.cpp, draw/line.cpp) --

    // Fills the box between two corners in every slice and channel.
    Tavik& draw_rectangle(int x0, int y0, int x1, int y1, const T* color, float opacity = 1.0f);
    // Fills a four-dimensional box with one value.
    Tavik& draw_rectangle(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, T value,
                          float opacity = 1.0f);
    // Filled ellipse centred on (x0, y0), radius r1 along (ru, rv), r2 across it.
    Tavik& draw_ellipse(int x0, int y0, float r1, float r2, float ru, float rv, const T* color,
                        float opacity = 1.0f);
    // One-pixel line, both ends included; bit i % 32 of `pattern` paints pixel i.
    Tavik& draw_line(int x0, int y0, int x1, int y1, const T* color, uint32_t pattern = 0xFFFFFFFFu,
                     float opacity = 1.0f);

    // --- Text (draw/text.cpp), unsigned char -----------------------------------

    Tavik& draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                     uint32_t font_height, float opacity = 1.0f);
    Tavik& draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                     const TavikList<T>& font, float opacity = 1.0f);

    // --- Filters (filters/), unsigned char --------------------------------------

    // Recursive Gaussian along one axis ('x', 'y' or 'z').
    Tavik& deriche(float sigma, char axis);
    Tavik& blur(float sigma_x, float sigma_y, float sigma_z);
    // Minimum over the neighbourhood the mask selects, edges replicated.
    Tavik get_erosion(const Tavik<unsigned char>& mask) const;
    // The same with a cached n x n square of ones.
    Tavik get_erosion(uint32_t n) const;
    // Uniform noise of amplitude sigma (negative: percent of the value range).
    Tavik& noise(double sigma);
    // Fractal plasma over the rectangle of slice 0.
    Tavik& draw_plasma(int x0, int y0, int x1, int y1, float opacity = 1.0f, double scale = 1.0,
                       double offset = 1.0);

    // --- Display support (display/projections.cpp), unsigned char --------------

    // The three orthogonal slices of a volume through (x0, y0, z0), side by side.
    Tavik get_projections(uint32_t x0, uint32_t y0, uint32_t z0) const;

    // --- Image files (files/): PNG, JPEG, binary PNM; options in files/files.h --
    // Not in Windows builds yet: they lack libpng and TurboJPEG.
#ifndef _WIN32

    /// Replaces the image by the picture in `filename` (PNG, JPEG, PGM, PPM or
    /// PAM, told apart by content). On any failure the image is unchanged.
    /// A view receives the picture only if its element count agrees.
    Tavik& load(const char* filename);
    /// The same with options (the pixel limit).
    Tavik& load(const char* filename, const TavikLoadOptions& options);
    /// A new image holding the picture in `filename`.
    static Tavik get_load(const char* filename);
    /// The same with options (the pixel limit).
    static Tavik get_load(const char* filename, const TavikLoadOptions& options);
    /// Writes the image to `filename` in the format its extension names;
    /// values are clamped to the file's range. An existing file is replaced
    /// only once the new one is complete.
    const Tavik& save(const char* filename) const;
    /// The same with options (PNG compression, 16-bit samples, JPEG quality).
    const Tavik& save(const char* filename, const TavikSaveOptions& options) const;
#endif

private:
    template <typename U> friend class Tavik;
    // Frees an owned buffer and leaves the image empty.
    void release();
    // Becomes an owning image holding a copy of `values`, copied before the
    // old buffer is freed so that `values` may point into it.
    void replace_buffer(const T* values, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
};

}  // namespace tavik_library
