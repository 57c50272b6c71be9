// X key symbols to the Windows virtual-key codes the display records.
#include "tavik/display/platform/x11/keymap_p.h"

namespace tavik_library::platform::x11 {

// Contiguous runs of symbols are mapped by arithmetic and the scattered rest by a table search.
// The ranges and the table share no symbol, so the order of the tests does not affect the result.
uint32_t virtual_key(uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    if (keysym >= '0' && keysym <= '9') return keysym;
    // 0xffc9 gives 112 + 11 = 123; the next symbol, 0xffca, matches nothing below and ends as 0.
    if (keysym >= 0xffbe && keysym <= 0xffc9) return 112 + (keysym - 0xffbe);  // F1 to F12
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return 96 + (keysym - 0xffb0);   // keypad digits
    struct Pair {
        uint32_t keysym, code;
    };
    // Several symbols may share a code: 0xff51 and the keypad's 0xff96 both give 37, so a code
    // cannot be turned back into one symbol. Each symbol is listed once.
    static constexpr Pair table[] = {
        {0xff1b, 27},  {0xff09, 9},   {0xfe20, 9},   {0xff0d, 13},  {0xff8d, 13},  {0x0020, 32},
        {0xff08, 8},   {0xff51, 37},  {0xff52, 38},  {0xff53, 39},  {0xff54, 40},  {0xffe1, 16},
        {0xffe2, 16},  {0xffe3, 17},  {0xffe4, 17},  {0xffe9, 18},  {0xffea, 18},  {0xff7e, 18},
        {0xfe03, 18},  {0xffeb, 91},  {0xffec, 92},  {0xff67, 93},  {0xff13, 19},  {0xffe5, 20},
        {0xff55, 33},  {0xff56, 34},  {0xff57, 35},  {0xff50, 36},  {0xff63, 45},  {0xffff, 46},
        {0xff61, 44},  {0xff7f, 144}, {0xff14, 145}, {0xffaa, 106}, {0xffab, 107}, {0xffad, 109},
        {0xffae, 110}, {0xffaf, 111}, {0x003b, 186}, {0x003d, 187}, {0x002c, 188}, {0x002d, 189},
        {0x002e, 190}, {0x002f, 191}, {0x0060, 192}, {0x005b, 219}, {0x005c, 220}, {0x005d, 221},
        {0x0027, 222}, {0xff95, 36},  {0xff96, 37},  {0xff97, 38},  {0xff98, 39},  {0xff99, 40},
        {0xff9a, 33},  {0xff9b, 34},  {0xff9c, 35},  {0xff9e, 45},  {0xff9f, 46},
    };
    for (const Pair& pair : table) {
        if (pair.keysym == keysym) return pair.code;
    }
    // Shifted punctuation such as '!' (0x21) ends here, so callers must pass the unshifted symbol.
    return 0;
}

}  // namespace tavik_library::platform::x11
