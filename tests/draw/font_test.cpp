// The built-in fonts: the table chosen for a height, the shape of a font
// list, the fixed facts of the tables, the variable-width step and the
// caches handing out independent copies.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tavik/draw/font_p.h"
#include "tavik/draw/fonts/font_tables_p.h"
#include "tavik/image/list.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;
using List = TavikList<unsigned char>;

namespace {

// One height that picks each table, with that table's cell and spacing.
struct Table {
    uint32_t height, cell_width, spacing;
};
// A blank glyph is cell_width plus spacing wide: 7 + 1 = 8 for height 11, 29 + 5 = 34 for height
// 57.
const std::vector<Table> tables = {{11, 7, 1},  {13, 10, 1}, {17, 8, 1},  {19, 10, 2},
                                   {24, 12, 2}, {32, 16, 2}, {38, 19, 3}, {57, 29, 5}};

bool has_ink(const Image& glyph) {
    for (uint32_t i = 0; i < glyph.size(); ++i) {
        if (glyph.data[i] != 0) return true;
    }
    return false;
}

// Rows of the first channel, '#' for 1 and '.' for 0.
std::vector<std::string> rows_of(const Image& glyph) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < glyph.height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < glyph.width; ++x) row += glyph.data[glyph.offset(x, y, 0, 0)] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A requested height between two tables takes the taller one: 14 gives 17 and 33 gives 38. Height
// 0 falls to the smallest table, and 1000, above the tallest, gets the 57-pixel one.
TEST(GetFont, PicksTheSmallestTableAtLeastThatTall) {
    struct Case {
        uint32_t requested, glyph_height, blank_width;
    };
    // Blank glyphs keep the full cell, so glyph 0 shows the cell width plus spacing.
    const std::vector<Case> cases = {{0, 11, 8},   {11, 11, 8},  {12, 13, 11}, {13, 13, 11}, {14, 17, 9},
                                     {18, 19, 12}, {20, 24, 14}, {25, 32, 18}, {32, 32, 18}, {33, 38, 22},
                                     {38, 38, 22}, {39, 57, 34}, {1000, 57, 34}};
    for (const Case& c : cases) {
        const List font = List::get_font(c.requested);
        ASSERT_EQ(font.size, 512u);
        EXPECT_EQ(font.data[0].height, c.glyph_height) << "height " << c.requested;
        EXPECT_EQ(font.data[0].width, c.blank_width) << "height " << c.requested;
    }
}

// A font list has two halves: entries 0 to 255 are three-channel glyphs, and entry 256 + g is the
// one-channel mask of glyph g. Ink is stored as 1, not 255, and the glyph repeats the mask's
// values in its three channels.
TEST(GetFont, EveryFontHoldsGlyphsAndMatchingMasksOfZeroAndOne) {
    for (const Table& table : tables) {
        const List font = List::get_font(table.height);
        ASSERT_EQ(font.size, 512u);
        for (uint32_t g = 0; g < 256; ++g) {
            const Image& glyph = font.data[g];
            const Image& mask = font.data[256 + g];
            ASSERT_EQ(glyph.channels, 3u);
            ASSERT_EQ(mask.channels, 1u);
            ASSERT_EQ(glyph.depth, 1u);
            ASSERT_EQ(mask.depth, 1u);
            ASSERT_EQ(glyph.height, table.height);
            ASSERT_EQ(mask.height, table.height);
            ASSERT_EQ(glyph.width, mask.width) << "glyph " << g << " of height " << table.height;
            // The mask has one channel and depth 1, so its size is one channel plane of the glyph,
            // and i + k * plane is the same pixel in channel k. The equal widths and heights
            // asserted above keep that index in range.
            const uint32_t plane = mask.size();
            for (uint32_t i = 0; i < plane; ++i) {
                ASSERT_LE(mask.data[i], 1);
                for (uint32_t k = 0; k < 3; ++k) ASSERT_EQ(glyph.data[i + k * plane], mask.data[i]);
            }
            // Every glyph ends in its blank spacing columns.
            for (uint32_t y = 0; y < mask.height; ++y) {
                for (uint32_t x = mask.width - table.spacing; x < mask.width; ++x) {
                    ASSERT_EQ(mask.data[mask.offset(x, y, 0, 0)], 0);
                }
            }
        }
    }
}

TEST(GetFont, SmallestFontHasTheFixedLetterAAndSpaceWidths) {
    const List font = List::get_font(11);
    EXPECT_EQ(rows_of(font.data[65]), (std::vector<std::string>{
                                          "........", "........", "...#....", "..#.#...", "..#.#...", ".#...#..",
                                          ".#####..", ".#...#..", "#.....#.", "........", "........"}));
    // The f is inked in columns 0 to 5, so the space is 6 + 1 wide.
    EXPECT_EQ(font.data[102].width, 7u);
    for (uint32_t index : {32u, 288u}) {
        EXPECT_EQ(font.data[index].width, 7u);
        EXPECT_EQ(font.data[index].height, 11u);
        EXPECT_FALSE(has_ink(font.data[index]));
    }
    EXPECT_EQ(font.data[0].width, 8u);
    EXPECT_FALSE(has_ink(font.data[0]));
    // The packed table itself: row 2 of '@', 'A', 'B', 'C' and the start of 'D'.
    EXPECT_EQ(detail::font_7x11[126], 0x3C23C1EFu);
}

// Height 25 has no table of its own and takes the 32-pixel one, whose spacing is 2. The A
// therefore spans 15 inked columns and the f 12, and the space copies the width of the f.
TEST(GetFont, PauseScreenFontHasTheLetterAAndSpaceWidths) {
    const List font = List::get_font(25);
    EXPECT_EQ(font.data[65].width, 17u);
    EXPECT_EQ(font.data[32].width, 14u);
    EXPECT_EQ(font.data[32].width, font.data[102].width);
    EXPECT_FALSE(has_ink(font.data[32]));
}

TEST(GetFont, BlankAndInkedCodesOfEveryTable) {
    for (const Table& table : tables) {
        const List font = List::get_font(table.height);
        const bool small = table.height <= 13;
        for (uint32_t code = 0; code < 256; ++code) {
            // The codes up to the space, 127 and the no-break space 160 have no ink at any height;
            // the two smallest tables also leave 128 to 159 blank.
            bool blank = code <= 32 || code == 127 || code == 160;
            // Codes the Windows code page leaves undefined.
            if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157) blank = true;
            if (code >= 128 && code < 160 && small) blank = true;
            EXPECT_EQ(has_ink(font.data[code]), !blank) << "code " << code << " of height " << table.height;
        }
    }
}

TEST(GetFont, CopiesShareNoBuffersWithEachOtherOrTheCache) {
    List first = List::get_font(13);
    const List second = List::get_font(13);
    ASSERT_EQ(first.size, second.size);
    for (uint32_t i = 0; i < first.size; ++i) {
        ASSERT_NE(first.data[i].data, second.data[i].data);
        ASSERT_EQ(rows_of(first.data[i]), rows_of(second.data[i]));
    }
    // The first copy is changed before the third request, so damage to the cached font would show
    // in the third list. After the fill, rows_of would print the whole glyph as '#', spacing
    // included.
    first.data[65].fill(7);
    first.assign(3);
    const List third = List::get_font(13);
    ASSERT_EQ(third.size, 512u);
    EXPECT_EQ(rows_of(third.data[65]), rows_of(second.data[65]));
    EXPECT_EQ(third.data[65].data[0], second.data[65].data[0]);
}

TEST(GetFont, TwoThreadsAskingAtOnceGetTheSameFont) {
    List a, b;
    // The threads write separate lists that are read only after both joins, so any state they
    // contend for lies inside get_font.
    std::thread one([&] { a = List::get_font(57); });
    std::thread two([&] { b = List::get_font(57); });
    one.join();
    two.join();
    ASSERT_EQ(a.size, 512u);
    ASSERT_EQ(b.size, 512u);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(rows_of(a.data[i]), rows_of(b.data[i]));
}

TEST(DecodeFont, CropsEachGlyphToItsInkAndAddsTheSpacing) {
    // Cells of 4 x 2, spacing 2: 256 x 4 x 2 bits = 64 words.
    constexpr uint32_t w = 4, h = 2, spacing = 2;
    std::vector<uint32_t> table(64, 0);
    auto set = [&](uint32_t glyph, uint32_t x, uint32_t y) {
        // A row runs across all 256 cells, and the first pixel is the top bit of a word. set(7, 3,
        // 1) gives 1024 + 28 + 3 = 1055, the lowest bit of word 32; set(255, 3, 1) gives 2047, the
        // last bit of the 64 words.
        const uint32_t bit = y * 256 * w + glyph * w + x;
        table[bit / 32] |= 0x80000000u >> (bit % 32);
    };
    set(7, 3, 1);    // one inked pixel in column 3
    set(102, 1, 0);  // the f, inked in columns 1 and 2
    set(102, 2, 1);
    set(255, 0, 0);  // the very last cell spans columns 0 to 3
    set(255, 3, 1);

    const List font = detail::decode_font(table.data(), w, h, spacing);
    ASSERT_EQ(font.size, 512u);
    EXPECT_EQ(rows_of(font.data[7]), (std::vector<std::string>{"...", "#.."}));
    EXPECT_EQ(rows_of(font.data[256 + 7]), (std::vector<std::string>{"...", "#.."}));
    EXPECT_EQ(rows_of(font.data[102]), (std::vector<std::string>{"#...", ".#.."}));
    EXPECT_EQ(rows_of(font.data[255]), (std::vector<std::string>{"#.....", "...#.."}));
    // The space has no ink and takes the cropped width of the f, 2 columns, plus the spacing: 4.
    // Glyph 0 is blank too but keeps its cell, so it is 4 + 2 = 6 wide.
    EXPECT_EQ(rows_of(font.data[32]), (std::vector<std::string>{"....", "...."}));
    EXPECT_EQ(font.data[288].width, 4u);
    EXPECT_EQ(rows_of(font.data[0]), (std::vector<std::string>{"......", "......"}));
}

TEST(CropGlyphs, LooksAtTheFirstChannelAndEmptiesTheSpaceWithoutAnF) {
    List list;
    list.assign(300, 5, 2, 1, 2);
    for (uint32_t i = 0; i < list.size; ++i) list.data[i].fill(0);
    // Ink only in the second channel does not count.
    list.data[40].data[list.data[40].offset(2, 0, 0, 1)] = 1;
    list.data[41].data[list.data[41].offset(1, 1, 0, 0)] = 1;
    list.data[41].data[list.data[41].offset(3, 0, 0, 1)] = 1;
    list.data[102].assign();

    const List cropped = detail::crop_glyphs(list);
    ASSERT_EQ(cropped.size, 300u);
    EXPECT_EQ(cropped.data[40].width, 5u);
    // Column 1 holds the only ink of channel 0, so the width is 1 although channel 1 has ink in
    // column 3. No spacing is added at this stage; decode_font's result has it.
    EXPECT_EQ(cropped.data[41].width, 1u);
    EXPECT_EQ(cropped.data[41].channels, 2u);
    EXPECT_TRUE(cropped.data[102].is_empty());
    // The space takes its width from entry 102, which was emptied above, so the space and its mask
    // at 256 + 32 = 288 become empty too.
    EXPECT_TRUE(cropped.data[32].is_empty());
    EXPECT_TRUE(cropped.data[288].is_empty());
}
