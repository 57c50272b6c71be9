// tavik_fontgen: makes the eight built-in bitmap font tables.
//
// Rasterises a scalable monospaced font with FreeType in monochrome into each
// cell size, by the Windows-1252 code page, applies the hand corrections of an
// overrides file, and writes one C++ source file per table plus a PNG
// glyph sheet per table. Not part of the library build.
//
//   tavik_fontgen --font FILE --overrides FILE --out DIR [--sheets DIR]
//                 [--scale N] [--dump WxH]
//
// --dump WxH prints the finished glyphs of one table in the overrides format
// (a starting point for a correction) instead of writing anything.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One table: its cell, and how the outline font is placed in it. The pixel
// sizes may differ across and down, to fill cells that are taller than the
// font's proportions; `baseline` is the first row below the letters.
struct Cell {
    int w, h, spacing;
    int x_ppem, y_ppem, baseline;
    bool has_windows_symbols;  // codes 128-159 drawn (else blank)
};

const Cell cells[] = {
    {7, 11, 1, 11, 10, 9, false},  {10, 13, 1, 14, 12, 11, false}, {8, 17, 1, 13, 14, 13, true},
    {10, 19, 2, 16, 16, 15, true}, {12, 24, 2, 20, 20, 19, true},  {16, 32, 2, 26, 27, 26, true},
    {19, 38, 3, 31, 32, 30, true}, {29, 57, 5, 48, 48, 45, true},
};

// Unicode characters of Windows-1252 codes 128 to 159; 0 where the code page
// leaves the code undefined.
const uint32_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t unicode_of(int code, const Cell& cell) {
    if (code <= 32 || code == 127 || code == 160) return 0;
    if (code >= 128 && code < 160) return cell.has_windows_symbols ? windows_1252_high[code - 128] : 0;
    return static_cast<uint32_t>(code);  // ASCII and Latin-1 are their own code points
}

std::string cell_name(const Cell& cell) { return std::to_string(cell.w) + "x" + std::to_string(cell.h); }

// 256 glyphs of w x h pixels, 1 = ink, row by row.
using Glyphs = std::vector<std::vector<uint8_t>>;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "tavik_fontgen: " << message << "\n";
    std::exit(1);
}

// Notes the glyphs whose ink runs outside the cell (clipped) in `clipped`.
Glyphs rasterise(FT_Face face, const Cell& cell, std::vector<int>& clipped_pixels) {
    if (FT_Set_Pixel_Sizes(face, cell.x_ppem, cell.y_ppem) != 0) fail("cannot set the pixel size");
    Glyphs glyphs(256, std::vector<uint8_t>(cell.w * cell.h, 0));
    for (int code = 0; code < 256; ++code) {
        const uint32_t unicode = unicode_of(code, cell);
        if (unicode == 0) continue;
        if (FT_Get_Char_Index(face, unicode) == 0) {
            std::cerr << "warning: " << cell_name(cell) << " code " << code << ": U+" << std::hex << unicode
                      << std::dec << " missing from the font\n";
            continue;
        }
        if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) fail("cannot render a glyph");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int bw = static_cast<int>(bitmap.width), bh = static_cast<int>(bitmap.rows);
        // Centre the advance in the cell, then pull the ink inside if it sticks out.
        const int advance = static_cast<int>(slot->advance.x >> 6);
        int left = (cell.w - advance) / 2 + slot->bitmap_left;
        if (bw <= cell.w) {
            left = std::max(0, std::min(left, cell.w - bw));
        } else {
            left = (cell.w - bw) / 2;
        }
        const int top = cell.baseline - slot->bitmap_top;
        int clipped = 0;
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
                if (!(row[x / 8] & (0x80 >> (x % 8)))) continue;
                const int cx = left + x, cy = top + y;
                if (cx < 0 || cx >= cell.w || cy < 0 || cy >= cell.h) {
                    ++clipped;
                    continue;
                }
                glyphs[code][cy * cell.w + cx] = 1;
            }
        }
        clipped_pixels[code] = clipped;
    }
    return glyphs;
}

// Overrides file: blocks of
//     glyph WxH CODE [comment]
// followed by H lines of W characters, '#' for ink and '.' for blank.
// Lines starting with ';' and blank lines between blocks are ignored.
// Returns the codes it replaced.
std::vector<bool> apply_overrides(const std::string& path, const Cell& cell, Glyphs& glyphs) {
    std::vector<bool> replaced(256, false);
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string keyword, size;
        int code = -1;
        words >> keyword >> size >> code;
        if (keyword != "glyph" || code < 0 || code > 255) {
            fail(path + ":" + std::to_string(line_number) + ": expected 'glyph WxH CODE'");
        }
        const int w = std::atoi(size.c_str());
        const int h = size.find('x') == std::string::npos ? 0 : std::atoi(size.c_str() + size.find('x') + 1);
        // A mistyped cell size would otherwise drop the correction silently.
        if (std::none_of(std::begin(cells), std::end(cells), [&](const Cell& c) { return c.w == w && c.h == h; })) {
            fail(path + ":" + std::to_string(line_number) + ": no table has cells of " + size);
        }
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y) {
            if (!std::getline(in, line)) fail(path + ": glyph cut short");
            ++line_number;
            if (static_cast<int>(line.size()) != w || line.find_first_not_of(".#") != std::string::npos) {
                fail(path + ":" + std::to_string(line_number) + ": expected " + std::to_string(w) +
                     " of '.' and '#'");
            }
            for (char c : line) pixels.push_back(c == '#');
        }
        if (w == cell.w && h == cell.h) {
            glyphs[code] = pixels;
            replaced[code] = true;
        }
    }
    return replaced;
}

// Codes that must stay blank in every table, and the unused Windows codes.
void check_blanks(const Cell& cell, const Glyphs& glyphs) {
    for (int code = 0; code < 256; ++code) {
        bool ink = false;
        for (uint8_t p : glyphs[code]) ink |= p != 0;
        if (ink && unicode_of(code, cell) == 0) {
            fail(cell_name(cell) + ": code " + std::to_string(code) + " must be blank");
        }
        if (!ink && unicode_of(code, cell) != 0) {
            std::cerr << "warning: " << cell_name(cell) << " code " << code << " has no ink\n";
        }
    }
}

// The table: a picture 256 x w wide and h high, one bit per pixel, most
// significant bit first, rows running on without padding.
std::vector<uint32_t> pack(const Cell& cell, const Glyphs& glyphs) {
    std::vector<uint32_t> words(256 * cell.w * cell.h / 32, 0);
    size_t bit = 0;
    for (int y = 0; y < cell.h; ++y) {
        for (int x = 0; x < 256 * cell.w; ++x, ++bit) {
            if (glyphs[x / cell.w][y * cell.w + x % cell.w]) words[bit / 32] |= 0x80000000u >> (bit % 32);
        }
    }
    return words;
}

void write_source(const std::string& directory, const Cell& cell, const std::vector<uint32_t>& words) {
    const std::string name = "font_" + cell_name(cell);
    const std::string path = directory + "/" + name + ".cpp";
    std::ofstream out(path);
    if (!out) fail("cannot write " + path);
    out << "// The " << cell.w << " x " << cell.h << " bitmap font, " << words.size()
        << " words. Made by tools/fontgen from DejaVu Sans Mono\n"
           "// (licence in LICENSE-DejaVu.txt beside this file); regenerate rather than edit.\n"
           "#include \"tavik/draw/fonts/font_tables_p.h\"\n\n"
           "namespace tavik_library::detail {\n\n"
        << "const uint32_t " << name << "[" << words.size() << "] = {\n";
    char text[16];
    for (size_t i = 0; i < words.size(); ++i) {
        if (i % 8 == 0) out << "   ";
        std::snprintf(text, sizeof text, " 0x%08X,", words[i]);
        out << text;
        if (i % 8 == 7 || i + 1 == words.size()) out << "\n";
    }
    out << "};\n\n}  // namespace tavik_library::detail\n";
}

// 16 x 16 cells, code 16 * row + column, each pixel a scale x scale block,
// a grey line between cells and blank codes shaded.
void write_glyph_sheet(const std::string& directory, const Cell& cell, const Glyphs& glyphs, int scale) {
    const int pitch_x = cell.w * scale + 1, pitch_y = cell.h * scale + 1;
    const int width = 16 * pitch_x + 1, height = 16 * pitch_y + 1;
    std::vector<uint8_t> pixels(size_t(width) * height * 3, 160);
    for (int code = 0; code < 256; ++code) {
        const int ox = (code % 16) * pitch_x + 1, oy = (code / 16) * pitch_y + 1;
        const bool blank = unicode_of(code, cell) == 0;
        for (int y = 0; y < cell.h * scale; ++y) {
            for (int x = 0; x < cell.w * scale; ++x) {
                const bool ink = glyphs[code][(y / scale) * cell.w + x / scale];
                uint8_t* p = &pixels[(size_t(oy + y) * width + ox + x) * 3];
                const uint8_t paper = blank ? 225 : (y / scale == cell.baseline ? 235 : 255);
                p[0] = p[1] = p[2] = ink ? 0 : paper;
            }
        }
    }
    const std::string path = directory + "/glyphs_" + cell_name(cell) + ".png";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) fail("cannot encode " + path);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[size_t(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void dump(const Cell& cell, const Glyphs& glyphs) {
    for (int code = 0; code < 256; ++code) {
        if (unicode_of(code, cell) == 0) continue;
        std::cout << "glyph " << cell_name(cell) << " " << code;
        if (code < 127) std::cout << " " << static_cast<char>(code);
        std::cout << "\n";
        for (int y = 0; y < cell.h; ++y) {
            for (int x = 0; x < cell.w; ++x) std::cout << (glyphs[code][y * cell.w + x] ? '#' : '.');
            std::cout << "\n";
        }
        std::cout << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (!options.count("--font") || !options.count("--overrides") ||
        (!options.count("--out") && !options.count("--dump"))) {
        std::cerr << "usage: tavik_fontgen --font FILE --overrides FILE --out DIR [--sheets DIR] "
                     "[--scale N] [--dump WxH]\n";
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) fail("cannot start FreeType");
    if (FT_New_Face(library, options["--font"].c_str(), 0, &face) != 0) fail("cannot open " + options["--font"]);
    const int scale = options.count("--scale") ? std::atoi(options["--scale"].c_str()) : 3;

    for (const Cell& cell : cells) {
        std::vector<int> clipped(256, 0);
        Glyphs glyphs = rasterise(face, cell, clipped);
        const std::vector<bool> replaced = apply_overrides(options["--overrides"], cell, glyphs);
        for (int code = 0; code < 256; ++code) {
            if (clipped[code] > 0 && !replaced[code]) {
                std::cerr << "note: " << cell_name(cell) << " code " << code << ": " << clipped[code]
                          << " pixels clipped\n";
            }
        }
        if (options.count("--dump")) {
            if (options["--dump"] == cell_name(cell)) dump(cell, glyphs);
            continue;
        }
        check_blanks(cell, glyphs);
        const std::vector<uint32_t> words = pack(cell, glyphs);
        write_source(options["--out"], cell, words);
        if (options.count("--sheets")) write_glyph_sheet(options["--sheets"], cell, glyphs, scale);
        std::cout << cell_name(cell) << ": " << words.size() << " words\n";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
