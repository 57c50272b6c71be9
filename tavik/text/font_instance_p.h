// A loaded font at one size: the FreeType face that renders its glyphs, the
// HarfBuzz font that shapes text in it, and the cache of rendered glyphs.
// Private to the library.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik_library::detail {

// The bytes of a font file and HarfBuzz's face on them, shared by every size.
struct FontFile {
    std::vector<unsigned char> bytes;
    uint32_t face_index = 0;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    ~FontFile();
};

// One glyph's grey coverage, 0 to 255, `width` x `rows`; its top-left pixel
// lies `left` pixels right of and `top` pixels above the pen position.
struct GlyphBitmap {
    int32_t width = 0, rows = 0, left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

class FontInstance {
public:
    // Throws TavikArgumentException, naming `who` (the calling member), when
    // the file is not a scalable font FreeType reads or the size is bad.
    FontInstance(std::shared_ptr<const FontFile> file, float pixel_size, const char* who);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const std::shared_ptr<const FontFile>& file() const { return file_; }
    float size() const { return size_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float line_height() const { return line_height_; }
    std::string family() const;
    std::string style() const;
    // Shapes with positions in 1/64 pixel; immutable, so safe from any thread.
    hb_font_t* shaper() const { return shaper_; }

    // The rendered glyph `id`, from the cache or rendered now. Glyphs whose
    // outline would need a bitmap far larger than the size calls for (a
    // hostile font) and glyphs FreeType cannot load are empty.
    std::shared_ptr<const GlyphBitmap> glyph(uint32_t id) const;
    // glyph() of each id, under one lock.
    std::vector<std::shared_ptr<const GlyphBitmap>> glyphs(const std::vector<uint32_t>& ids) const;
    // Glyphs in the cache now.
    size_t cached_glyphs() const {
        std::lock_guard lock(mutex_);
        return cache_.size();
    }

    // The load flags every glyph is rendered with: light hinting (vertical
    // only, so the shaper's advances still fit) and grey anti-aliasing.
    static constexpr FT_Int32 load_flags = FT_LOAD_TARGET_LIGHT;

    // Bounds of the glyph cache, whichever is reached first; a full cache is
    // emptied and filled again.
    static constexpr size_t max_cached_glyphs = 4096;
    static constexpr size_t max_cached_bytes = size_t{32} << 20;

private:
    std::shared_ptr<const GlyphBitmap> glyph_locked(uint32_t id) const;
    std::shared_ptr<const FontFile> file_;
    float size_;
    float ascent_ = 0, descent_ = 0, line_height_ = 0;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* shaper_ = nullptr;
    mutable std::mutex mutex_;  // guards the FreeType face and the cache
    mutable std::unordered_map<uint32_t, std::shared_ptr<const GlyphBitmap>> cache_;
    mutable size_t cached_bytes_ = 0;
};

}  // namespace tavik_library::detail
