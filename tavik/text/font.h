// Outline fonts (TrueType and OpenType) at a size in pixels, for the shaped
// draw_text() forms of Tavik<T> (image/image.h).
//
//   const TavikFont font = TavikFont::from_name("DejaVu Sans", "Book", 16);
//   image.draw_text("Dobrý den, Καλημέρα, مرحبا", 10, 10, font, white);
//
// Text is UTF-8. It is shaped (kerning, ligatures, marks, Arabic joining,
// Indic clusters) and each line laid out in its visual order, right-to-left
// runs reversed as the Unicode bidirectional algorithm says; "\n" starts a
// new line. Glyphs are drawn as grey anti-aliased coverage (no coloured
// sub-pixel rendering), blended with the colour and opacity.
//
// A font is a cheap handle: copies share the loaded file and the glyphs
// rendered so far. Every member may be called from several threads at once.
// Failures throw TavikArgumentException: a file that cannot be read or is
// not a scalable font, a size out of range, text that is not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavik_library {

namespace detail {
class FontInstance;
}

/// Where the lines of a text stand against its x coordinate.
enum class TavikTextAlign : int {
    left,    ///< Lines start at x.
    center,  ///< Lines are centred on x.
    right,   ///< Lines end at x.
};

/// The size a text takes: its widest line, and its lines one line height apart.
struct TavikTextSize {
    float width = 0;     ///< Advance of the widest line, in pixels.
    float height = 0;    ///< Number of lines x line height.
    uint32_t lines = 0;  ///< Lines, one more than the "\n" in the text.
};

/// An outline font at one size in pixels.
class TavikFont {
public:
    /// Sizes allowed, in pixels: larger glyphs would take more memory than
    /// any text needs.
    static constexpr float max_size = 2048;
    /// Font files larger than this are refused before they are read.
    static constexpr uint64_t max_file_size = uint64_t{256} << 20;

    /// No font: drawing with it is an argument error.
    TavikFont() = default;
    /// The font in a TrueType or OpenType file (face `face_index` of a
    /// collection) at `pixel_size` pixels per em. The file is read at once.
    static TavikFont from_file(const char* filename, float pixel_size, uint32_t face_index = 0);
    /// The same from the bytes of a font file, which are copied.
    static TavikFont from_memory(const void* data, size_t size, float pixel_size, uint32_t face_index = 0);
    /// The installed font that fontconfig finds closest to `family` and
    /// `style` (such as "Bold", "Italic"; null or "" for the regular face).
    /// fontconfig falls back to a similar font when the family is missing:
    /// family() tells which one was found.
    static TavikFont from_name(const char* family, const char* style, float pixel_size);
    /// The same font at another size; the file is shared, not read again.
    TavikFont with_size(float pixel_size) const;

    /// Whether this is no font.
    bool is_empty() const { return !instance_; }
    /// Pixels per em.
    float size() const;
    /// Height above the baseline, in pixels (positive).
    float ascent() const;
    /// Depth below the baseline, in pixels (positive).
    float descent() const;
    /// Distance between the baselines of two lines, in pixels.
    float line_height() const;
    /// The family name the font file gives, such as "DejaVu Sans".
    std::string family() const;
    /// The style name the font file gives, such as "Book" or "Bold".
    std::string style() const;

    /// Advance of the widest line of the shaped UTF-8 `text`, in pixels.
    float advance(const char* text) const;
    /// The size the shaped UTF-8 `text` takes when drawn.
    TavikTextSize measure(const char* text) const;

    /// The loaded font, for the library's drawing code.
    const detail::FontInstance& instance() const { return *instance_; }

private:
    explicit TavikFont(std::shared_ptr<const detail::FontInstance> instance) : instance_(std::move(instance)) {}
    std::shared_ptr<const detail::FontInstance> instance_;
};

}  // namespace tavik_library
