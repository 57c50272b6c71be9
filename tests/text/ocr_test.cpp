// Text as a reader sees it: sentences in English, Czech and Greek drawn in
// DejaVu Sans at 12, 16 and 32 pixels and read back by tesseract, at least
// 98 % of the characters right.
#include <cstdio>
#include <string_view>

#include "tavik/draw/code_page.h"
#include "text_fixture.h"

namespace {

using namespace tavik_library;

std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (size_t position = 0; position < text.size();) {
        const char32_t c = tavik::next_code_point(text, position);
        // Spacing is the reader's business: runs of white space count as one space.
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (space && (out.empty() || out.back() == U' ')) continue;
        // The micro sign is the Greek small mu under Unicode compatibility
        // (NFKC), drawn alike; tesseract's Greek data reads mu as the former.
        out.push_back(space ? U' ' : c == U'\u00B5' ? U'\u03BC' : c);
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

TEST(TextOcr, TesseractReadsEnglishCzechAndGreekAtEverySize) {
    struct Sentence {
        const char* language;
        const char* text;
    };
    const Sentence sentences[] = {
        {"eng", "The quick brown fox jumps over the lazy dog, and five boxing wizards jump quickly."},
        {"ces", "Příliš žluťoučký kůň úpěl ďábelské ódy, když v dáli hřměl hrom nad řekou."},
        {"ell", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία και γράφω μικρά ελληνικά κείμενα."},
    };
    const std::string folder = testing::TempDir();
    for (float size : {12.0f, 16.0f, 32.0f}) {
        const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, size);
        for (const Sentence& s : sentences) {
            SCOPED_TRACE(std::string(s.language) + " at " + std::to_string(size));
            const TavikTextSize box = font.measure(s.text);
            Tavik<unsigned char> page(uint32_t(box.width) + 40, uint32_t(box.height) + 40, 1, 1, 255);
            const unsigned char black = 0;
            page.draw_text(s.text, 20, 20, font, &black);
            const std::string file = folder + "tavik_ocr_" + s.language + ".png";
            page.save(file.c_str());
            // tesseract reads best at cap heights of 20 pixels or more: small
            // sizes are enlarged, as a reader would zoom in.
            const int zoom = size < 16 ? 4 : size < 32 ? 3 : 2;
            const std::string zoomed = folder + "tavik_ocr_zoomed.png";
            tavik_test::program_output({"/usr/bin/convert", file, "-filter", "Triangle", "-resize",
                                        std::to_string(zoom * 100) + "%", zoomed});
            const std::string read =
                // One thread: tesseract's OpenMP threads spin for a core
                // each, which a machine busy with other tests lacks.
                tavik_test::program_output({"tesseract", zoomed, "stdout", "-l", s.language, "--psm", "7"},
                                           {"OMP_THREAD_LIMIT=1"});
            const std::u32string expected = code_points(s.text), got = code_points(read);
            const double right = 1.0 - double(edit_distance(expected, got)) / double(expected.size());
            std::printf("OCR %s at %2.0f px: %5.1f %% of characters right\n", s.language, double(size), 100 * right);
            EXPECT_GE(right, 0.98) << "tesseract read: " << read;
            std::remove(file.c_str());
            std::remove(zoomed.c_str());
        }
    }
}

}  // namespace
