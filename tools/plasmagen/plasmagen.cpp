// Writes the plasma's tables of Gaussian factors as C++ source: the values
// of plasma_formulas_p.h, computed here once with glibc's functions and
// printed as hexadecimal floating literals, which the compiler reads back
// exactly on every platform.
//   plasmagen OUTPUT.cpp
#include <cstdio>

#include "tavik/filters/plasma_formulas_p.h"

namespace {

void write_table(std::FILE* out, const char* name, double (*formula)(int)) {
    std::fprintf(out, "const double %s[plasma_table_size] = {\n", name);
    for (int r = 0; r < tavik_library::detail::plasma_table_size; ++r) {
        std::fprintf(out, "%s%a,%s", r % 4 == 0 ? "    " : " ", formula(r), r % 4 == 3 ? "\n" : "");
    }
    std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plasmagen OUTPUT.cpp\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The plasma's Gaussian factors, written by tools/plasmagen from the\n"
                 "// formulas of plasma_formulas_p.h with glibc's logarithm and cosine. Do not\n"
                 "// edit: run the tool (see the README, \"Values that do not depend on the\n"
                 "// system\").\n"
                 "#include \"tavik/filters/plasma_formulas_p.h\"\n\n"
                 "namespace tavik_library::detail {\n\n");
    write_table(out, "plasma_radius", tavik_library::detail::plasma_radius_formula);
    std::fprintf(out, "\n");
    write_table(out, "plasma_cosine", tavik_library::detail::plasma_cosine_formula);
    std::fprintf(out, "\n}  // namespace tavik_library::detail\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
