// Tavik<T>: the library's one image type. The member groups are implemented
// in the files of their subsystem, named beside each group.
#pragma once

/// \file
/// Tavik<T>: the library's one image type.

#include <cstdint>
#include <type_traits>

#include "tavik/image/interpolation.h"
#include "tavik/vector/shapes.h"

namespace tavik_library {

template <typename T> class TavikList;

namespace detail {
/// Satisfied when T is one of `Supported`: a member that exists for some
/// pixel types only is constrained by it, so using it on another type fails
/// to compile with the list of the types it supports, never at link time.
template <typename T, typename... Supported>
concept only_for_pixel_types = (std::is_same_v<T, Supported> || ...);
}  // namespace detail
struct TavikLoadOptions;
struct TavikSaveOptions;
class TavikFont;
enum class TavikTextAlign : int;

/// The library's one image type: a dense four-dimensional array of `width` x
/// `height` x `depth` x `channels` elements of type T.
///
/// Stored planar: x varies fastest, then y, then z, then the channel, so one
/// channel of the whole volume is a contiguous block.
///
/// Ownership: an image whose `shared` is false owns `data` and frees it; an
/// image whose `shared` is true is a view of a buffer owned elsewhere, and no
/// operation on it frees or reallocates that buffer. The owner must outlive
/// its views; nothing tracks them.
///
/// Empty images: any operation whose result would hold no element yields all
/// four dimensions 0, `data` null and `shared` false.
///
/// Pixel types: unsigned char (every picture), int, float and double. Every
/// member works for all four, except those marked `requires
/// detail::only_for_pixel_types<T, unsigned char>`, which do not compile for
/// the others (the compiler's message names the supported type):
///
/// | Members | unsigned char | int, float, double |
/// |---|---|---|
/// | construction, assignment, fill, views, arithmetic, load, save | yes | yes |
/// | get_resize, resize (every mode), deriche, blur, get_erosion | yes | yes |
/// | draw_rectangle, draw_ellipse, draw_line, draw_text (built-in fonts) | yes | yes |
/// | sum, get_crop, mirror, draw_image, draw_text (a TavikList font), noise, draw_plasma, get_projections | yes | no |
///
/// Threads: calls on different images may run at once from several threads
/// (except noise() and draw_plasma(), which share one pseudo-random
/// sequence); on one image, any number of const members at once, but a call
/// that writes needs the image to itself.
///
/// Computed values are stored by the type's rule: unsigned char and int keep
/// the low 8 or 32 bits of the value truncated toward zero, float rounds it to
/// single precision, double keeps it (so a float blur or resize keeps its
/// fractions).
template <typename T>
class Tavik {
public:
    uint32_t width = 0;     ///< Elements along x.
    uint32_t height = 0;    ///< Elements along y.
    uint32_t depth = 0;     ///< Slices along z.
    uint32_t channels = 0;  ///< Channels (3 for a colour picture).
    bool shared = false;    ///< Whether this is a view of a buffer owned elsewhere.
    T* data = nullptr;      ///< The elements, null when empty.

    // --- Construction, assignment, conversion (image/image.cpp) -------------

    /// An empty image.
    Tavik() = default;
    /// An owning image, elements not initialised (unsigned char).
    Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    /// An owning image with every element equal to `value` (unsigned char, double).
    Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels, const T& value);
    /// A view of a caller's buffer; empty when `pointer` is null or the count is 0.
    Tavik(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    /// A copy of an owning image owns a copy; a copy of a view is a view.
    Tavik(const Tavik& other);
    /// Takes over the other image's buffer (or view) and leaves it empty.
    Tavik(Tavik&& other) noexcept;
    /// An owning image of converted elements: int and float from unsigned
    /// char, float from double, unsigned char from int (low 8 bits).
    template <typename U>
    explicit Tavik(const Tavik<U>& other);
    /// Frees an owned buffer; a view's buffer is untouched.
    ~Tavik();

    /// Empties the image; a view is detached, its buffer untouched.
    Tavik& assign();
    /// Reshapes or reallocates; elements not initialised. A view only accepts
    /// the element count it already has, and then keeps its own dimensions.
    Tavik& assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    /// assign() with the given dimensions, then fill(value).
    Tavik& assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels, const T& value);
    /// Reshapes, then copies size() elements from `values` (double).
    Tavik& assign(const T* values, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
    /// Becomes a view of `pointer` (shared) or an owning copy of it (unsigned char).
    Tavik& assign(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels,
                  bool shared);
    /// Copies the elements: an owning image stays owning, a view must have
    /// the element count of `other`.
    Tavik& operator=(const Tavik& other);
    /// Between two owning images the buffer is taken over; otherwise as copy assignment.
    Tavik& operator=(Tavik&& other);
    /// Exchanges buffers when both have the same `shared`; otherwise the view
    /// receives a copy of the owner's elements.
    Tavik& swap(Tavik& other);
    /// An owning copy, of a view too.
    Tavik get_owned_copy() const;

    /// Sets every element to `value`.
    Tavik& fill(const T& value);
    /// Elements in memory order cycle through a, b, c.
    Tavik& fill(const T& a, const T& b, const T& c);
    /// A 1 x 3 x 1 x 1 column holding a, b, c; its `data` serves as a colour.
    static Tavik make_vector(const T& a, const T& b, const T& c);

    /// Whether the image holds no element.
    bool is_empty() const { return data == nullptr || width == 0 || height == 0 || depth == 0 || channels == 0; }
    /// The element count, a 32-bit product.
    uint32_t size() const { return width * height * depth * channels; }
    /// The index in `data` of element (x, y, z, c).
    uint32_t offset(uint32_t x, uint32_t y, uint32_t z, uint32_t c) const {
        return x + width * (y + height * (z + depth * c));
    }
    /// The name of the pixel type, as messages give it: "unsigned char", "int" ...
    static const char* type_name();

    // Element-wise arithmetic (unsigned char instance unless noted).

    /// Each element divided by `divisor`, truncated toward zero.
    Tavik<int> operator/(int divisor) const;
    /// Each element divided by `divisor`, as float.
    Tavik<float> operator/(float divisor) const;
    /// Subtracts `other`, paired by linear index: the difference truncated
    /// toward zero, its low 8 bits kept.
    Tavik& operator-=(const Tavik<float>& other);
    /// Float instance: multiplies by `other`, paired by linear index, each
    /// product rounded to float.
    Tavik& multiply(const Tavik<unsigned char>& other);

    // --- Statistics (image/stats.cpp), unsigned char ------------------------

    /// The sum of all elements.
    double sum() const requires detail::only_for_pixel_types<T, unsigned char>;

    // --- Sub-images and views (image/crop.cpp) --------------------------------

    /// The box from (x0, y0, z0, c0) to (x1, y1, z1, c1), both corners
    /// included; the part outside the image is 0, or repeats the edge when
    /// `border` is set.
    Tavik get_crop(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, bool border) const
        requires detail::only_for_pixel_types<T, unsigned char>;
    /// The plane box from (x0, y0) to (x1, y1) over all slices and channels,
    /// the outside part 0.
    Tavik get_crop(int x0, int y0, int x1, int y1) const
        requires detail::only_for_pixel_types<T, unsigned char>;
    /// Reverses the image along x.
    Tavik& mirror() requires detail::only_for_pixel_types<T, unsigned char>;
    /// A view of channels c0 to c1, both included.
    Tavik get_shared_channels(uint32_t c0, uint32_t c1);
    /// A view of channel c.
    Tavik get_shared_channel(uint32_t c);

    // --- Resizing (image/resize.cpp) ------------------------------------------

    /// A resized copy; negative sizes are percentages of the current ones.
    /// Interpolation: 0 none, 1 nearest, 2 mosaic, 3 linear, 4 grid, 5 cubic,
    /// or a TavikInterpolation name; every mode for every pixel type.
    Tavik get_resize(int width, int height, int depth = -100, int channels = -100,
                     uint32_t interpolation = 1, int border_condition = -1) const;
    /// get_resize() in place, with border condition -1; the result is
    /// exchanged in by swap(), so a view receives a copy of it.
    Tavik& resize(int width, int height, int depth = -100, int channels = -100,
                  uint32_t interpolation = 1);
    /// get_resize() with a named mode (TavikInterpolation), `area` among them.
    Tavik get_resize(int width, int height, int depth, int channels, TavikInterpolation interpolation,
                     int border_condition = -1) const;
    /// resize() with a named mode, border condition -1.
    Tavik& resize(int width, int height, int depth, int channels, TavikInterpolation interpolation);

    // --- Sprite drawing (draw/draw_image.cpp), unsigned char ------------------

    /// Draws `sprite` with its origin at (x0, y0, z0, c0), blended by
    /// `opacity`; the parts outside the image are clipped.
    Tavik& draw_image(const Tavik<unsigned char>& sprite, int x0, int y0, int z0 = 0, int c0 = 0,
                      float opacity = 1.0f) requires detail::only_for_pixel_types<T, unsigned char>;
    /// draw_image() of a float sprite; at full opacity its values are
    /// truncated toward zero and their low 8 bits kept.
    Tavik& draw_image(const Tavik<float>& sprite, int x0, int y0, int z0 = 0, int c0 = 0,
                      float opacity = 1.0f) requires detail::only_for_pixel_types<T, unsigned char>;
    /// draw_image() through `mask`, of the sprite's size: every channel of a
    /// pixel is blended by `opacity` times the mask's first channel there
    /// (1 draws it whole, 0 not at all).
    Tavik& draw_image(const Tavik<unsigned char>& sprite, const Tavik<unsigned char>& mask, int x0, int y0,
                      int z0 = 0, int c0 = 0, float opacity = 1.0f)
        requires detail::only_for_pixel_types<T, unsigned char>;

    // --- Shape drawing (draw/rectangle.cpp, draw/ellipse.cpp, draw/line.cpp) --

    /// Fills the box between two corners in every slice and channel, with
    /// one value of `color` per channel.
    Tavik& draw_rectangle(int x0, int y0, int x1, int y1, const T* color, float opacity = 1.0f);
    /// Fills a four-dimensional box with one value.
    Tavik& draw_rectangle(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, T value,
                          float opacity = 1.0f);
    /// A filled ellipse centred on (x0, y0), radius r1 along the direction
    /// (ru, rv), r2 across it.
    Tavik& draw_ellipse(int x0, int y0, float r1, float r2, float ru, float rv, const T* color,
                        float opacity = 1.0f);
    /// A one-pixel line, both ends included; bit i % 32 of `pattern` paints pixel i.
    Tavik& draw_line(int x0, int y0, int x1, int y1, const T* color, uint32_t pattern = 0xFFFFFFFFu,
                     float opacity = 1.0f);

    // --- Text (draw/text.cpp) -----------------------------------------------------

    /// Draws `text` (8-bit characters; a newline starts a new line, a tab
    /// advances four spaces) with its top-left corner at (x0, y0), in the
    /// smallest built-in font at least `font_height` pixels tall; a null
    /// `background_color` leaves the background as it is. An empty image
    /// first becomes one just large enough for the text.
    Tavik& draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                     uint32_t font_height, float opacity = 1.0f);
    /// draw_text() in a font of the caller's (TavikList::get_font()).
    Tavik& draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                     const TavikList<T>& font, float opacity = 1.0f)
        requires detail::only_for_pixel_types<T, unsigned char>;

    // --- Anti-aliased shapes (vector/), coverage exact by area; types in ------
    // vector/shapes.h. unsigned char, int, float and double. Coordinates are
    // in pixels, pixel (x, y) being the square [x, x + 1) x [y, y + 1); each
    // element of slice 0 becomes old + (color - old) x coverage x opacity,
    // opacity clamped to 0..1, rounded for integer types.

    /// A line of stroke.width from (x0, y0) to (x1, y1) with stroke.cap ends.
    Tavik& draw_smooth_line(float x0, float y0, float x1, float y1, const T* color, float opacity = 1.0f,
                            const TavikStroke& stroke = TavikStroke());
    /// A polyline through `count` points, joined by stroke.join; `closed`
    /// also joins the last point to the first.
    Tavik& draw_smooth_polyline(const TavikPoint* points, uint32_t count, const T* color, float opacity = 1.0f,
                                const TavikStroke& stroke = TavikStroke(), bool closed = false);
    /// A filled polygon of `count` points.
    Tavik& draw_smooth_polygon(const TavikPoint* points, uint32_t count, const T* color, float opacity = 1.0f,
                               TavikFillRule rule = TavikFillRule::non_zero);
    /// A filled polygon of several contours: the first contour_sizes[0]
    /// points, then the next contour_sizes[1] ..., filled under `rule`.
    Tavik& draw_smooth_polygon(const TavikPoint* points, const uint32_t* contour_sizes, uint32_t contours,
                               const T* color, float opacity = 1.0f, TavikFillRule rule = TavikFillRule::non_zero);
    /// A filled ellipse centred on (cx, cy), radius r1 along the direction
    /// `angle` radians from the x axis (clockwise on screen), r2 across it.
    Tavik& draw_smooth_ellipse(float cx, float cy, float r1, float r2, float angle, const T* color,
                               float opacity = 1.0f);
    /// The ring of `width` centred on that ellipse: between the ellipses of
    /// radii r + width / 2 and r - width / 2.
    Tavik& draw_smooth_ellipse_outline(float cx, float cy, float r1, float r2, float angle, float width,
                                       const T* color, float opacity = 1.0f);
    /// A filled circle of radius r centred on (cx, cy).
    Tavik& draw_smooth_circle(float cx, float cy, float r, const T* color, float opacity = 1.0f);
    /// The ring of `width` centred on that circle.
    Tavik& draw_smooth_circle_outline(float cx, float cy, float r, float width, const T* color,
                                      float opacity = 1.0f);
    /// The box [x0, x1] x [y0, y1] (its edges, not pixel centres) with
    /// corners of `radius`, at most half the shorter side.
    Tavik& draw_smooth_rounded_rectangle(float x0, float y0, float x1, float y1, float radius, const T* color,
                                         float opacity = 1.0f);
    /// A border of `width` centred on that box's edges.
    Tavik& draw_smooth_rounded_rectangle_outline(float x0, float y0, float x1, float y1, float radius, float width,
                                                 const T* color, float opacity = 1.0f);

    // --- Shaped text in outline fonts (text/; TavikFont in text/font.h) ------
    // unsigned char, int, float and double. Not in Windows or web builds yet.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    /// Draws UTF-8 `text` in `font`, shaped, right-to-left runs in their
    /// order, "\n" starting a new line one line height lower. (x, y) is the
    /// top of the first line at the alignment's anchor: its left end, centre
    /// or right end. A non-null `background_color` fills the text's box
    /// first. Glyphs are grey coverage, each element of slice 0 becoming
    /// old + (color - old) x coverage x opacity (clamped to 0..1).
    Tavik& draw_text(const char* text, int x, int y, const TavikFont& font, const T* color,
                     const T* background_color = nullptr, float opacity = 1.0f,
                     TavikTextAlign align = TavikTextAlign{});
#endif

    // --- Filters (filters/) ------------------------------------------------------

    /// A recursive Gaussian of width `sigma` along one axis ('x', 'y' or 'z').
    Tavik& deriche(float sigma, char axis);
    /// A Gaussian blur, deriche() along each axis with its sigma.
    Tavik& blur(float sigma_x, float sigma_y, float sigma_z);
    /// The minimum over the neighbourhood the mask selects, edges replicated.
    Tavik get_erosion(const Tavik<unsigned char>& mask) const;
    /// get_erosion() with an n x n square of ones (kept for the next call).
    Tavik get_erosion(uint32_t n) const;
    /// Adds uniform noise of amplitude sigma (negative: percent of the value
    /// range); seeds the pseudo-random source from the clock.
    Tavik& noise(double sigma) requires detail::only_for_pixel_types<T, unsigned char>;
    /// A fractal plasma over the rectangle (x0, y0) to (x1, y1) of slice 0.
    Tavik& draw_plasma(int x0, int y0, int x1, int y1, float opacity = 1.0f, double scale = 1.0,
                       double offset = 1.0) requires detail::only_for_pixel_types<T, unsigned char>;

    // --- Display support (display/projections.cpp), unsigned char --------------

    /// The three orthogonal slices of a volume through (x0, y0, z0), side by side.
    Tavik get_projections(uint32_t x0, uint32_t y0, uint32_t z0) const
        requires detail::only_for_pixel_types<T, unsigned char>;

    // --- Image files (files/): PNG, JPEG, binary PNM; options in files/files.h --

    /// Replaces the image by the picture in `filename` (PNG, JPEG, PGM, PPM,
    /// PAM, WebP, GIF, TIFF or BMP, told apart by content; the first frame
    /// or page of several). On any failure the image is unchanged.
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

private:
    template <typename U> friend class Tavik;
    // Frees an owned buffer and leaves the image empty.
    void release();
    // Becomes an owning image holding a copy of `values`, copied before the
    // old buffer is freed so that `values` may point into it.
    void replace_buffer(const T* values, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);
};

}  // namespace tavik_library
