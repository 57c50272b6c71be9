// What the text members refuse, with the library's exception: text that is
// not UTF-8, files that are not fonts (empty, truncated, another format, a
// folder, a FIFO, a device), sizes out of range, missing arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/expect_message.h"
#include "text_fixture.h"

namespace {

using namespace tavik_library;
// The images drawn on below have one channel, so a pointer to this single byte is a complete
// colour.
const unsigned char white = 255;

// Reads the whole file through stream iterators, in binary mode so no byte is altered. A file that
// cannot be opened gives an empty vector, not an exception.
std::vector<char> dejavu_bytes() {
    std::ifstream in(tavik_test::dejavu_sans, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TextErrors, MalformedUtf8IsRefusedBeforeAnythingIsDrawn) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 12);
    struct Case {
        const char* text;
        // Offset of the first byte of the malformed sequence, counted from the start of the whole
        // text: in "ok\n\xFF" the newline counts as byte 2, so the bad byte is 3.
        size_t byte;
    };
    // A hex escape runs on as long as hex digits follow; the "y" after \x80 is not one, so it
    // stays a character of its own.
    const Case cases[] = {
        {"ab\x80", 2},             // a stray continuation byte
        {"caf\xC3", 3},            // cut short at the end
        {"\xC0\xAF", 0},           // an overlong "/"
        {"x\xED\xA0\x80y", 1},     // a surrogate
        {"\xF4\x90\x80\x80", 0},   // past U+10FFFF
        {"ok\n\xFF", 3},           // on a later line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh black image for each case, so ink left by one case cannot be mistaken for
        // another's.
        Tavik<unsigned char> image(30, 20, 1, 1, 0);
        const std::string where = "(at byte " + std::to_string(c.byte) + ").";
        EXPECT_TAVIK_THROW(image.draw_text(c.text, 0, 0, font, &white), TavikArgumentException,
                           "Tavik<unsigned char>::draw_text() : Specified text is not valid UTF-8 " + where);
        EXPECT_TAVIK_THROW(font.measure(c.text), TavikArgumentException,
                           "TavikFont::measure() : Specified text is not valid UTF-8 " + where);
        // Several cases begin with valid characters, such as "ab". Drawing them before the bad
        // byte is found would leave ink here.
        for (uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.data[i], 0);
    }
    // A replacement character written as such is text like any other.
    EXPECT_GT(font.advance("\xEF\xBF\xBD"), 0);
}

TEST(TextErrors, WhatIsNotAFontIsRefused) {
    const std::string folder = testing::TempDir();
    // The names are appended without a separator because TempDir() ends with one.
    const std::string png = folder + "tavik_not_a_font.png", empty = folder + "tavik_empty.ttf",
                      cut = folder + "tavik_cut.ttf", fifo = folder + "tavik_font_fifo";
    const std::vector<char> font = dejavu_bytes();
    ASSERT_GT(font.size(), 1000u);
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // from_file() opens it.
    std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
    std::ofstream(empty, std::ios::binary).close();
    // The size check above guarantees that there are 600 bytes to take and that more than 400 are
    // lost.
    std::ofstream(cut, std::ios::binary).write(font.data(), 600);
    // mkfifo() fails on a name that exists, and a run that stopped at an ASSERT never reaches the
    // unlink() calls at the end. The result is ignored, as usually there is nothing to remove.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Left open after "error " because the rest depends on what FreeType reports for each file.
    const std::string not_a_font = "TavikFont::from_file() : The data is not a font (FreeType error ";
    for (const std::string& file : {png, empty, cut}) {
        SCOPED_TRACE(file);
        const std::string message = TAVIK_THROWN_MESSAGE(TavikFont::from_file(file.c_str(), 12), TavikArgumentException);
        // rfind() from position 0 can only match at the start: it gives 0 for a message with this
        // prefix and npos otherwise.
        EXPECT_EQ(message.rfind(not_a_font, 0), 0u) << message;
    }
    // Neither a FIFO (opening it would wait for a writer) nor a device or a
    // folder is read.
    for (const std::string& file : {fifo, std::string("/dev/zero"), folder}) {
        EXPECT_TAVIK_THROW(TavikFont::from_file(file.c_str(), 12), TavikArgumentException,
                           "TavikFont::from_file() : File '" + file + "' is not a regular file.");
    }
    EXPECT_TAVIK_THROW(TavikFont::from_file("/nonexistent/font.ttf", 12), TavikArgumentException,
                       "TavikFont::from_file() : File '/nonexistent/font.ttf' cannot be opened (No such file or directory).");
    EXPECT_TAVIK_THROW(TavikFont::from_file(nullptr, 12), TavikArgumentException,
                       "TavikFont::from_file() : Specified filename is (null).");
    // 10 is the length of the text without its terminating null.
    const std::string memory = TAVIK_THROWN_MESSAGE(TavikFont::from_memory("not a font", 10, 12), TavikArgumentException);
    EXPECT_EQ(memory.rfind("TavikFont::from_memory() : The data is not a font", 0), 0u) << memory;
    EXPECT_TAVIK_THROW(TavikFont::from_memory(nullptr, 5, 12), TavikArgumentException,
                       "TavikFont::from_memory() : Specified data is (null).");
    // A face index beyond the file's faces.
    const std::string index = TAVIK_THROWN_MESSAGE(TavikFont::from_file(tavik_test::dejavu_sans, 12, 3), TavikArgumentException);
    // A missing face is reported with the same prefix as damaged data, since here too the refusal
    // carries a FreeType error.
    EXPECT_EQ(index.rfind(not_a_font, 0), 0u) << index;
    unlink(png.c_str());
    unlink(empty.c_str());
    unlink(cut.c_str());
    unlink(fifo.c_str());
}

TEST(TextErrors, SizesAndArgumentsOutOfRangeAreRefused) {
    const std::vector<char> bytes = dejavu_bytes();
    // 0 is itself refused and 2049 is just past the upper bound. NaN compares false with
    // everything, so a test for "too small or too large" alone would let it through.
    for (float size : {0.0f, -3.0f, 2049.0f, NAN, INFINITY}) {
        const std::string message =
            TAVIK_THROWN_MESSAGE(TavikFont::from_memory(bytes.data(), bytes.size(), size), TavikArgumentException);
        EXPECT_NE(message.find("is not between 0 and 2048 pixels."), std::string::npos) << message;
    }
    const TavikFont font = TavikFont::from_memory(bytes.data(), bytes.size(), 12);
    Tavik<unsigned char> image(10, 10, 1, 1, 0);
    EXPECT_TAVIK_THROW(image.draw_text("x", 0, 0, TavikFont(), &white), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified font is empty.");
    EXPECT_TAVIK_THROW(image.draw_text("x", 0, 0, font, nullptr), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified color is (null).");
    // Text and colour are both null and the image is empty: the message shows that the text is
    // checked first, and that an empty image does not skip the check.
    EXPECT_TAVIK_THROW(Tavik<float>().draw_text(nullptr, 0, 0, font, nullptr), TavikArgumentException,
                       "Tavik<float>::draw_text() : Specified text is (null).");
    // 3 is a size in range, so the empty font is the only thing to refuse.
    EXPECT_TAVIK_THROW(TavikFont().with_size(3), TavikArgumentException, "TavikFont::with_size() : The font is empty.");
    EXPECT_TAVIK_THROW(TavikFont::from_name(nullptr, nullptr, 12), TavikArgumentException,
                       "TavikFont::from_name() : Specified family is (null).");
    // An empty image is no error: nothing is drawn.
    Tavik<unsigned char>().draw_text("x", 0, 0, font, &white);
}

}  // namespace
