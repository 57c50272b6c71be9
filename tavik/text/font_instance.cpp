// Loading a font at one size and rendering its glyphs through FreeType.
#include "tavik/text/font_instance_p.h"

#include <cmath>

#include "tavik/report/exception.h"
#include "tavik/text/font.h"

namespace tavik_library::detail {

// Runs before the members are destroyed, so the byte vector is still there while HarfBuzz lets go
// of the face and blob. Both destroy calls accept null, so a FontFile without a face or blob can
// be destroyed too.
FontFile::~FontFile() {
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

// An exception leaving a constructor skips the destructor, so each failure after
// FT_Init_FreeType() frees the library by hand before it throws. The HarfBuzz font is made last,
// after the last check that throws, so those paths need not release it.
FontInstance::FontInstance(std::shared_ptr<const FontFile> file, float pixel_size, const char* who)
    : file_(std::move(file)), size_(pixel_size) {
    // The comparisons are negated so that NaN, for which both are false, is refused as well.
    if (!(pixel_size > 0) || !(pixel_size <= TavikFont::max_size)) {
        throw TavikArgumentException("%s : Specified size %g is not between 0 and %g pixels.", who,
                                     double{pixel_size}, double{TavikFont::max_size});
    }
    // A library of its own per instance: FreeType objects are then used by
    // one thread at a time under this instance's mutex alone.
    FT_Error error = FT_Init_FreeType(&library_);
    if (error == 0) {
        // FreeType reads from these bytes for as long as the face is open and does not copy them;
        // file_ keeps them alive.
        error = FT_New_Memory_Face(library_, file_->bytes.data(), FT_Long(file_->bytes.size()),
                                   FT_Long(file_->face_index), &face_);
    }
    if (error != 0 || face_ == nullptr) {
        const char* reason = FT_Error_String(error);
        FT_Done_FreeType(library_);
        throw TavikArgumentException("%s : The data is not a font (FreeType error %d%s%s).", who, error,
                                     reason ? ": " : "", reason ? reason : "");
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
        FT_Done_FreeType(library_);
        throw TavikArgumentException("%s : The font is not a scalable outline font.", who);
    }
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16 pixels gives 1024. Width 0
    // means the same as the height.
    error = FT_Set_Char_Size(face_, 0, FT_F26Dot6(std::lround(pixel_size * 64)), 72, 72);
    if (error != 0) {
        FT_Done_FreeType(library_);
        throw TavikArgumentException("%s : The font cannot be set to %g pixels (FreeType error %d).", who,
                                     double{pixel_size}, error);
    }
    // Font units to pixels: with 2048 units per em at 16 pixels the scale is 1/128, so a descender
    // of -512 gives a descent of 4.
    const double scale = double{pixel_size} / face_->units_per_EM;
    ascent_ = float(face_->ascender * scale);
    descent_ = float(-face_->descender * scale);
    line_height_ = float(face_->height * scale);
    if (!(line_height_ > 0)) line_height_ = ascent_ + descent_;
    if (!(line_height_ > 0)) line_height_ = pixel_size;

    shaper_ = hb_font_create(file_->face);
    // The same 1/64 pixel units as the FreeType size above, so advances match the rendered glyphs;
    // layout divides them by 64.
    const int scale_64 = int(std::lround(pixel_size * 64));
    hb_font_set_scale(shaper_, scale_64, scale_64);
    hb_font_make_immutable(shaper_);
}

FontInstance::~FontInstance() {
    hb_font_destroy(shaper_);
    FT_Done_FreeType(library_);  // also frees the face
}

std::string FontInstance::family() const { return face_->family_name ? face_->family_name : ""; }
std::string FontInstance::style() const { return face_->style_name ? face_->style_name : ""; }

std::shared_ptr<const GlyphBitmap> FontInstance::glyph(uint32_t id) const {
    std::lock_guard lock(mutex_);
    return glyph_locked(id);
}

std::vector<std::shared_ptr<const GlyphBitmap>> FontInstance::glyphs(const std::vector<uint32_t>& ids) const {
    std::vector<std::shared_ptr<const GlyphBitmap>> out;
    out.reserve(ids.size());
    std::lock_guard lock(mutex_);
    for (uint32_t id : ids) out.push_back(glyph_locked(id));
    return out;
}

// The caller holds mutex_: loading a glyph overwrites the face's single glyph slot. A glyph that
// fails any step below is cached as an empty bitmap, so the result is never null and the failure
// is not repeated while it stays cached.
std::shared_ptr<const GlyphBitmap> FontInstance::glyph_locked(uint32_t id) const {
    if (auto found = cache_.find(id); found != cache_.end()) return found->second;
    auto bitmap = std::make_shared<GlyphBitmap>();
    if (FT_Load_Glyph(face_, id, load_flags) == 0 && face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A glyph far wider or taller than its em is hostile: it would only
        // cost memory. Real glyphs stay within a few ems each way and within
        // 16 square ems (the widest ligatures take about 6).
        FT_BBox box;
        FT_Outline_Get_CBox(&face_->glyph->outline, &box);
        // At 16 pixels a side may be 192 pixels and the area 8192, so 192 x 40 passes and 192 x
        // 192 does not. The added constants leave room at tiny sizes.
        const double em = double{size_}, side = 8 * em + 64;
        const double w = (double(box.xMax) - double(box.xMin)) / 64, h = (double(box.yMax) - double(box.yMin)) / 64;
        const bool sane = w <= side && h <= side && w * h <= 16 * em * em + 4096;
        if (sane && FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face_->glyph->bitmap;
            if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.num_grays == 256) {
                bitmap->width = int32_t(b.width);
                bitmap->rows = int32_t(b.rows);
                bitmap->left = face_->glyph->bitmap_left;
                bitmap->top = face_->glyph->bitmap_top;
                bitmap->coverage.resize(size_t(b.width) * b.rows);
                for (unsigned y = 0; y < b.rows; ++y) {
                    // Rows in FreeType's buffer are pitch bytes apart, which may include padding;
                    // coverage is packed at width bytes a row.
                    const unsigned char* row = b.buffer + ptrdiff_t(y) * b.pitch;
                    std::copy(row, row + b.width, bitmap->coverage.begin() + ptrdiff_t(y) * b.width);
                }
            }
        }
    }
    const size_t bytes = bitmap->coverage.size() + sizeof(GlyphBitmap);
    // Checked before inserting, so a glyph larger than the byte limit is still cached, alone,
    // until the next miss empties the cache.
    if (cache_.size() >= max_cached_glyphs || cached_bytes_ + bytes > max_cached_bytes) {
        cache_.clear();  // glyphs in use elsewhere live on in their shared pointers
        cached_bytes_ = 0;
    }
    cached_bytes_ += bytes;
    cache_.emplace(id, bitmap);
    return bitmap;
}

}  // namespace tavik_library::detail
