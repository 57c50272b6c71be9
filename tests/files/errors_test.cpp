// Files that cannot be loaded and images that cannot be saved: the message
// names the file and the reason, and a failed load leaves the image as it was.
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using LoadErrors = FilesTest;
using SaveErrors = FilesTest;

// A small valid file of each format, written by the library.
std::vector<uint8_t> valid_file(const std::string& name, uint32_t channels) {
    Tavik<unsigned char> image(9, 7, 1, channels);
    // The product is cut to 8 bits, so the values wrap: element 1 is 13, element 19 is 247 and
    // element 20 is 260 - 256 = 4. AViewTakesOnlyAPictureOfItsElementCount relies on element 1
    // being 13.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 13);
    image.save(name.c_str());
    // The bytes are returned as well as left on disk, so a caller can damage a copy and write it
    // back under the same name.
    return read_bytes(name);
}

// Loads `name` into an image holding other values, expects `reason` after
// the file name, and checks the image is unchanged.
void expect_refused(const std::string& name, const std::string& reason) {
    // A shape and a value unlike those of the 9 x 7 pictures from valid_file, so even a partly
    // applied load would show.
    Tavik<unsigned char> image(2, 3, 1, 1, 42);
    // The address is kept because a load that reallocated and then refilled the buffer with 42
    // would pass the comparison of values alone.
    unsigned char* const buffer = image.data;
    // The prefix and the closing full stop are added here, so callers pass only the words between
    // them.
    EXPECT_TAVIK_THROW(image.load(name.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::load() : File '" + name + "' " + reason + ".");
    EXPECT_EQ(image.data, buffer);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(elements(image), std::vector<unsigned char>(6, 42));
}

TEST_F(LoadErrors, MissingUnreadableAndNotAnImage) {
    expect_refused(path("absent.png"), "does not exist");
    // A missing parent folder gives the same message as a missing file.
    expect_refused(path("absent/inside.png"), "does not exist");
    expect_refused(folder.string(), "is a folder, not a file");
    write_bytes(path("empty.png"), {});
    expect_refused(path("empty.png"), "is empty");
    // The name ends in .png, yet the expected message speaks of every readable format: loading
    // goes by the content, not by the extension.
    write_bytes(path("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    expect_refused(path("text.png"), "is not a PNG, JPEG, WebP, GIF, TIFF, BMP or binary PNM image");
    write_bytes(path("ascii.ppm"), {'P', '3', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', '1', ' ', '2', ' ', '3'});
    expect_refused(path("ascii.ppm"), "is a PNM file of kind P3, which is not read (binary P5, P6 and P7 are)");
    // With no file name to quote, the message has another form, so expect_refused cannot be used.
    EXPECT_TAVIK_THROW(Tavik<float>::get_load(nullptr), TavikArgumentException,
                       "Tavik<float>::get_load() : Specified filename is (null).");
}

// Every proper prefix of a valid file is refused as truncated (or, where the
// cut leaves a header that reads as nonsense, corrupt) and never crashes.
TEST_F(LoadErrors, TruncatedFilesAreRefused) {
    for (const char* name : {"cut.png", "cut.jpg", "cut.pgm", "cut.ppm", "cut.pam"}) {
        // The channel count has to suit the extension, or valid_file could not save: PGM takes 1
        // and PPM takes 3. PAM gets 4 here and the others 3.
        const uint32_t channels = std::string(name) == "cut.pgm" ? 1 : std::string(name) == "cut.pam" ? 4 : 3;
        const std::vector<uint8_t> bytes = valid_file(path(name), channels);
        // Starts at 1 because an empty file has a message of its own. Each length up to 64 is
        // tried, where the headers lie, and then each seventh (71, 78 and so on) to keep the test
        // short.
        for (size_t length = 1; length < bytes.size(); length += length < 64 ? 1 : 7) {
            write_bytes(path(name), std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
            Tavik<unsigned char> image(2, 3, 1, 1, 42);
            const std::string message = TAVIK_THROWN_MESSAGE(image.load(path(name).c_str()), TavikArgumentException);
            // Below 8 bytes, the length of the PNG signature, a cut may leave too little to
            // recognise the format, so the message for an unknown format is accepted too. From 8
            // bytes on, the format has to be recognised and the damage named.
            const bool explained = message.find("is truncated") != std::string::npos ||
                                   message.find("is corrupt (") != std::string::npos ||
                                   (length < 8 && message.find("is not a PNG") != std::string::npos);
            EXPECT_TRUE(explained) << name << " cut at " << length << ": " << message;
            EXPECT_EQ(elements(image), std::vector<unsigned char>(6, 42));
        }
    }
}

TEST_F(LoadErrors, CorruptFilesAreRefused) {
    std::vector<uint8_t> png = valid_file(path("bad.png"), 3);
    // Counting from the end, the IEND chunk takes 12 bytes and the CRC of IDAT 4, so the byte at
    // 20 is the first of the 4 checksum bytes that close the zlib stream.
    png[png.size() - 20] ^= 0x55;  // near the end of the compressed data: its checksum fails
    write_bytes(path("bad.png"), png);
    expect_refused(path("bad.png"), "is corrupt (PNG: IDAT: incorrect data check)");

    std::vector<uint8_t> jpeg = valid_file(path("bad.jpg"), 3);
    jpeg[3] = 0x01;  // the first marker becomes one that does not exist
    write_bytes(path("bad.jpg"), jpeg);
    Tavik<unsigned char> image(2, 3, 1, 1, 42);
    // Only the start of the reason is compared, so the test does not depend on how the JPEG
    // decoder words the rest.
    EXPECT_NE(TAVIK_THROWN_MESSAGE(image.load(path("bad.jpg").c_str()), TavikArgumentException)
                  .find("' is corrupt (JPEG: "),
              std::string::npos);

    // The header gives 2 x 1 pixels and a maximum of 9. The sample 3 is within it and 10 is not,
    // although both fit a byte.
    write_bytes(path("big_sample.pgm"), {'P', '5', ' ', '2', ' ', '1', ' ', '9', '\n', 3, 10});
    expect_refused(path("big_sample.pgm"), "is corrupt (PNM: sample above the maximum)");
    // No samples follow the header, so the refusal for 5 channels has to come before the check for
    // truncated data.
    write_bytes(path("channels.pam"), {'P', '7', '\n', 'W', 'I', 'D', 'T', 'H', ' ', '1', '\n', 'H', 'E', 'I', 'G', 'H',
                                       'T', ' ', '1', '\n', 'D', 'E', 'P', 'T', 'H', ' ', '5', '\n', 'M', 'A', 'X', 'V',
                                       'A', 'L', ' ', '2', '5', '5', '\n', 'E', 'N', 'D', 'H', 'D', 'R', '\n'});
    expect_refused(path("channels.pam"), "is a PAM file of 5 channels, which is not read (1 to 4 are)");
}

// The limit is checked on the header's numbers, before the pixels exist:
// a header announcing 2^32 pixels is refused without any memory for them.
TEST_F(LoadErrors, TooManyPixelsAreRefusedBeforeAllocation) {
    // 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and slip under the limit, so the
    // product has to be formed in a wider type.
    const std::string huge = "P5\n65536 65536\n255\n";
    write_bytes(path("huge.pgm"), std::vector<uint8_t>(huge.begin(), huge.end()));
    expect_refused(path("huge.pgm"), "announces 65536x65536 pixels, more than the limit of 268435456");

    valid_file(path("small.png"), 3);
    valid_file(path("small.jpg"), 3);
    TavikLoadOptions options;
    // The limit is inclusive: 62 refuses these files, and 63 below lets the PNG through.
    options.max_pixels = 62;  // the files hold 9 x 7 = 63
    for (const char* name : {"small.png", "small.jpg"}) {
        EXPECT_TAVIK_THROW(Tavik<int>::get_load(path(name).c_str(), options), TavikArgumentException,
                           "Tavik<int>::get_load() : File '" + path(name) +
                               "' announces 9x7 pixels, more than the limit of 62.");
    }
    options.max_pixels = 63;
    EXPECT_EQ(Tavik<int>::get_load(path("small.png").c_str(), options).width, 9u);

    // Within the limit, but more elements than one image can hold.
    const std::string wide = "P7\nWIDTH 65536\nHEIGHT 8192\nDEPTH 4\nMAXVAL 255\nENDHDR\n";
    write_bytes(path("wide.pam"), std::vector<uint8_t>(wide.begin(), wide.end()));
    // Raised far above the 2^29 pixels announced, so that the pixel limit does not refuse the file
    // first. The 4 channels then make 2^31 elements, which is what this case is about.
    options.max_pixels = uint64_t{1} << 40;
    EXPECT_TAVIK_THROW(Tavik<double>::get_load(path("wide.pam").c_str(), options), TavikArgumentException,
                       "Tavik<double>::get_load() : File '" + path("wide.pam") +
                           "' announces 65536x8192 pixels of 4 channels, too many for one image.");
}

TEST_F(LoadErrors, AViewTakesOnlyAPictureOfItsElementCount) {
    valid_file(path("picture.png"), 3);  // 9 x 7 x 3
    std::vector<unsigned char> owned(189, 1);
    // The view has 21 x 9 = 189 elements, as many as the picture's 9 x 7 x 3, but in another
    // shape. Only the count has to agree.
    Tavik<unsigned char> view(owned.data(), 21, 9, 1, 1);
    view.load(path("picture.png").c_str());
    // The samples are written into the caller's buffer, and the view keeps its address and its own
    // width.
    EXPECT_EQ(view.data, owned.data());
    EXPECT_EQ(view.width, 21u);
    // The buffer held 1 everywhere, so 13, the picture's second element, shows that the load
    // reached it. PNG is lossless, so the value is exact.
    EXPECT_EQ(owned[1], 13);
    // Ten elements cannot take 189, and a view is not reallocated to fit, so the load throws.
    Tavik<unsigned char> small_view(owned.data(), 10, 1, 1, 1);
    EXPECT_THROW(small_view.load(path("picture.png").c_str()), TavikArgumentException);
}

TEST_F(SaveErrors, ShapesNamesAndOptionsThatCannotBeSaved) {
    // This image can be saved as PNG or JPEG, so the refusals that use it come from the name or
    // the options alone.
    const Tavik<unsigned char> rgb(4, 4, 1, 3, 9);
    EXPECT_TAVIK_THROW(rgb.save(nullptr), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Specified filename is (null).");
    // An empty image is a fault of the instance, not of an argument, hence the other exception
    // type. "(nil)" is how glibc prints a null pointer.
    EXPECT_TAVIK_THROW(Tavik<float>().save(path("a.png").c_str()), TavikInstanceException,
                       "Tavik<float>::save() : Instance image (0,0,0,0,(nil)) is empty.");
    // Only the last extension counts, so a.png.bak is refused, and the dot in dot.d belongs to the
    // folder. That folder does not exist, yet the format is what is reported: it is settled before
    // the file is opened.
    for (const char* name : {"a.xcf", "a", "a.png.bak", "dot.d/a"}) {
        EXPECT_TAVIK_THROW(rgb.save(path(name).c_str()), TavikArgumentException,
                           "Tavik<unsigned char>::save() : Cannot tell the format of file '" + path(name) +
                               "' from its extension (.png, .jpg, .jpeg, .pgm, .ppm, .pnm, .pam, .webp, .gif, .tif, .tiff or .bmp).");
    }
    // One refused shape and name. The rule is given without " of depth 1.", which the expected
    // message appends to each.
    struct Case {
        uint32_t depth, channels;
        const char* name;
        const char* rule;
    };
    // The PAM row fails on its depth of 2 alone, since 3 channels are allowed. The a.JPG row also
    // shows that the case of the extension does not matter.
    for (const Case& c : {Case{1, 5, "a.png", "an image file holds 1 to 4 channels"},
                          Case{2, 3, "a.pam", "an image file holds 1 to 4 channels"},
                          Case{1, 4, "a.jpeg", "a JPEG file holds 1 or 3 channels"},
                          Case{1, 2, "a.JPG", "a JPEG file holds 1 or 3 channels"},
                          Case{1, 3, "a.pgm", "a PGM file holds 1 channel"},
                          Case{1, 1, "a.ppm", "a PPM file holds 3 channels"}}) {
        const Tavik<unsigned char> image(3, 2, c.depth, c.channels, 0);
        EXPECT_TAVIK_THROW(image.save(path(c.name).c_str()), TavikArgumentException,
                           "Tavik<unsigned char>::save() : Cannot save image (3,2," + std::to_string(c.depth) + "," +
                               std::to_string(c.channels) + "," + pointer_text(image.data) + ") as '" + path(c.name) +
                               "': " + c.rule + " of depth 1.");
    }
    TavikSaveOptions options;
    options.png_compression_level = 10;
    EXPECT_TAVIK_THROW(rgb.save(path("a.png").c_str(), options), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Specified PNG compression level 10 is not 0 to 9.");
    // Reset first, so that the compression level of 10 does not stay set and the quality is the
    // only value out of range.
    options = {};
    options.jpeg_quality = 0;
    EXPECT_TAVIK_THROW(rgb.save(path("a.jpg").c_str(), options), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Specified JPEG quality 0 is not 1 to 100.");
    // The text in brackets is the system's own error message. Saving does not create the absent
    // folder.
    EXPECT_TAVIK_THROW(rgb.save(path("absent/a.png").c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + path("absent/a.png") +
                           "' (No such file or directory).");
    std::filesystem::create_directory(path("folder.png"));
    EXPECT_TAVIK_THROW(rgb.save(path("folder.png").c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + path("folder.png") + "' (Is a directory).");
    // The empty image, the 5 channels and the compression level of 10 were all refused under this
    // name, and none of them may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(path("a.png")));
}

}  // namespace
}  // namespace tavik_test
