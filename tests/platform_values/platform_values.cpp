// Digests of the values that would differ between platforms if the library
// took them from the system's math library: the plasma's tables, the
// ellipse's unit directions, the recursive Gaussian's coefficients, the
// error function the plasma's redraws ask, and pictures drawn through all of
// them. One line per group: its name, its entry count and an FNV-1a digest
// of its entries' bits.
//   tavik_platform_values           the digests
//   tavik_platform_values --list    every entry, one line each, to find the
//                                   first that differs
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tavik/draw/ellipse_direction_p.h"
#include "tavik/filters/deriche_p.h"
#include "tavik/filters/plasma_formulas_p.h"
#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "tavik/image/portable_math_p.h"

using namespace tavik_library;

namespace {

bool listing = false;

class Group {
public:
    explicit Group(const char* name) : name_(name) {}
    ~Group() {
        if (!listing) std::printf("%s %zu %016llx\n", name_, count_, static_cast<unsigned long long>(digest_));
    }
    template <typename Value>
    void add(const Value& value) {
        unsigned char bytes[sizeof(Value)];
        std::memcpy(bytes, &value, sizeof bytes);
        if (listing) {
            std::printf("%s %zu ", name_, count_);
            for (size_t i = sizeof bytes; i-- > 0;) std::printf("%02x", bytes[i]);
            std::printf("\n");
        }
        for (const unsigned char byte : bytes) digest_ = (digest_ ^ byte) * 0x100000001b3ull;
        ++count_;
    }

private:
    const char* name_;
    size_t count_ = 0;
    uint64_t digest_ = 0xcbf29ce484222325ull;
};

void plasma_tables() {
    Group radius("plasma_radius"), cosine("plasma_cosine");
    for (int r = 0; r < detail::plasma_table_size; ++r) {
        radius.add(detail::plasma_radius[r]);
        cosine.add(detail::plasma_cosine[r]);
    }
}

// Quarter steps from -10 to 10 on both legs, as they are and scaled far
// beyond where their squares overflow single precision (the case the
// double-precision path exists for), and infinite legs.
void ellipse_directions() {
    Group directions("ellipse_directions");
    for (const float scale : {1.0f, 0x1p80f, 0x1p-80f})
        for (int i = -40; i <= 40; ++i)
            for (int j = -40; j <= 40; ++j) {
                double cu, cv;
                detail::ellipse_unit_direction(i * 0.25f * scale, j * 0.25f * scale, cu, cv);
                directions.add(cu);
                directions.add(cv);
            }
    for (const float u : {INFINITY, -INFINITY, 3.0f})
        for (const float v : {INFINITY, -2.0f, NAN}) {
            double cu, cv;
            detail::ellipse_unit_direction(u, v, cu, cv);
            directions.add(cu);
            directions.add(cv);
        }
}

// Sigmas from 0 to 200 in steps of 1/256, small ones where e^alpha
// overflows, and a stretch of consecutive floats.
void gaussian_coefficients() {
    Group coefficients("gaussian_coefficients");
    std::vector<float> sigmas;
    for (int i = 0; i <= 200 * 256; ++i) sigmas.push_back(float(i) / 256.0f);
    for (int i = 1; i <= 1000; ++i) sigmas.push_back(float(i) * 1e-5f);
    float sigma = 1.5f;
    for (int i = 0; i < 100000; ++i) sigmas.push_back(sigma = std::nextafter(sigma, 2.0f));
    for (const float s : sigmas)
        for (const float k : detail::deriche_coefficients(s)) coefficients.add(k);
}

// The chance a plasma's redraw asks for is a difference of two values of
// the complementary error function, over arguments of this range.
void error_function() {
    Group erfc("erfc");
    for (int i = -12 * 4096; i <= 12 * 4096; ++i) erfc.add(detail::portable_erfc(i / 4096.0 / std::sqrt(2.0)));
}

void pictures() {
    Group plasma("picture_plasma"), blur("picture_blur"), ellipse("picture_ellipse");
    const auto add_picture = [](Group& group, const Tavik<unsigned char>& picture) {
        for (uint32_t i = 0; i < picture.size(); ++i) group.add(picture.data[i]);
    };
    for (const double scale : {0.5, 1.0, 8.0}) {
        tavik::srand(uint32_t(scale * 1000));
        Tavik<unsigned char> picture(97, 61, 1, 3, 128);
        picture.draw_plasma(0, 0, 96, 60, 1.0f, scale, 1.0);
        add_picture(plasma, picture);
    }
    for (const float sigma : {0.3f, 1.0f, 2.5f, 7.0f}) {
        Tavik<unsigned char> picture(53, 37, 3, 2);
        for (uint32_t i = 0; i < picture.size(); ++i) picture.data[i] = uint8_t((i * 131u) ^ (i >> 3));
        picture.blur(sigma, sigma * 0.5f, sigma);
        add_picture(blur, picture);
    }
    const unsigned char white[] = {255};
    for (int i = -8; i <= 8; ++i) {
        Tavik<unsigned char> picture(48, 40, 1, 1, 0);
        picture.draw_ellipse(24, 20, 15.5f, 6.25f, i * 0x1p70f, 5 * 0x1p70f, white);
        add_picture(ellipse, picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    listing = argc == 2 && std::strcmp(argv[1], "--list") == 0;
    plasma_tables();
    ellipse_directions();
    gaussian_coefficients();
    error_function();
    pictures();
    return 0;
}
