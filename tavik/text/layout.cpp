// Laying text out: UTF-8 to code points, bidirectional levels and visual
// order from FriBidi, runs of one level and one script shaped by HarfBuzz.
#include "tavik/text/layout_p.h"

#include <fribidi.h>

#include <algorithm>
#include <string_view>

#include "tavik/draw/code_page.h"
#include "tavik/report/exception.h"

namespace tavik_library::detail {

namespace {

// The code points of `text`; malformed UTF-8 is an error, not replaced.
std::vector<uint32_t> decode(std::string_view text, const char* who) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        const size_t start = position;
        const uint32_t c = tavik::next_code_point(text, position);
        if (c == 0xFFFD && text.substr(start, position - start) != "\xEF\xBF\xBD") {
            throw TavikArgumentException("%s : Specified text is not valid UTF-8 (at byte %zu).", who, start);
        }
        out.push_back(c);
    }
    return out;
}

// A run of the line: code points [begin, end) of one level and script.
struct Run {
    size_t begin, end;
    FriBidiLevel level;
    hb_script_t script;
};

// Runs in logical order. Characters of no script of their own (spaces,
// digits, punctuation, combining marks) join the run around them.
std::vector<Run> split_runs(const std::vector<uint32_t>& line, const std::vector<FriBidiLevel>& levels) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(line.size());
    hb_script_t current = HB_SCRIPT_COMMON;
    for (size_t i = 0; i < line.size(); ++i) {
        const hb_script_t s = hb_unicode_script(unicode, line[i]);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) current = s;
        scripts[i] = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN ? current : s;
    }
    // Leading characters of no script take the first script that follows.
    hb_script_t first = HB_SCRIPT_COMMON;
    for (hb_script_t s : scripts) {
        if (s != HB_SCRIPT_COMMON) {
            first = s;
            break;
        }
    }
    for (hb_script_t& s : scripts) {
        if (s != HB_SCRIPT_COMMON) break;
        s = first;
    }
    std::vector<Run> runs;
    for (size_t i = 0; i < line.size(); ++i) {
        if (runs.empty() || levels[i] != runs.back().level || scripts[i] != runs.back().script) {
            runs.push_back({i, i + 1, levels[i], scripts[i]});
        } else {
            runs.back().end = i + 1;
        }
    }
    return runs;
}

TextLine lay_out_line(const FontInstance& font, const std::vector<uint32_t>& line, hb_buffer_t* buffer) {
    TextLine out;
    if (line.empty()) return out;
    const auto n = FriBidiStrIndex(line.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    std::vector<FriBidiLevel> levels(line.size());
    std::vector<FriBidiStrIndex> map(line.size());
    for (FriBidiStrIndex i = 0; i < n; ++i) map[size_t(i)] = i;
    // Below U+0590 there is no right-to-left letter and no directional
    // control: such a line is all level 0, left to right, as FriBidi would
    // find, and is spared it.
    bool ordered = std::any_of(line.begin(), line.end(), [](uint32_t c) { return c >= 0x0590; });
    if (ordered) {
        fribidi_get_bidi_types(chars, n, types.data());
        fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
        FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
        ordered = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) != 0;
        // Reordering also lowers the levels of trailing spaces, as the
        // algorithm asks; marks stay after their bases for the shaper.
        if (ordered) {
            ordered = fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, map.data()) != 0;
        }
    }
    if (!ordered) std::fill(levels.begin(), levels.end(), FriBidiLevel(0));

    std::vector<Run> runs = split_runs(line, levels);
    // Runs in visual order: by the first of their characters shown.
    std::vector<size_t> run_of(line.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = runs[r].begin; i < runs[r].end; ++i) run_of[i] = r;
    }
    std::vector<size_t> visual_runs;
    if (ordered) {
        std::vector<bool> placed(runs.size());
        for (FriBidiStrIndex v = 0; v < n; ++v) {
            const size_t r = run_of[size_t(map[size_t(v)])];
            if (!placed[r]) visual_runs.push_back(r);
            placed[r] = true;
        }
    } else {
        for (size_t r = 0; r < runs.size(); ++r) visual_runs.push_back(r);
    }

    double pen = 0;
    for (size_t r : visual_runs) {
        const Run& run = runs[r];
        hb_buffer_clear_contents(buffer);
        // The whole line is given as context, so that joining and shaping
        // across the run's ends see their neighbours.
        hb_buffer_add_codepoints(buffer, line.data(), int(line.size()), unsigned(run.begin),
                                 int(run.end - run.begin));
        hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_set_language(buffer, hb_language_get_default());
        hb_shape(font.shaper(), buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned g = 0; g < count; ++g) {
            out.glyphs.push_back({infos[g].codepoint, float((pen + positions[g].x_offset) / 64),
                                  float(-positions[g].y_offset / 64.0)});
            pen += positions[g].x_advance;
        }
    }
    out.width = float(pen / 64);
    return out;
}

}  // namespace

std::vector<TextLine> lay_out_text(const FontInstance& font, const char* text, const char* who) {
    const std::vector<uint32_t> code_points = decode(text, who);
    // One shaping buffer per thread, kept from call to call.
    struct Buffer {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Buffer() { hb_buffer_destroy(buffer); }
    };
    thread_local Buffer shaping;
    std::vector<TextLine> lines;
    std::vector<uint32_t> line;
    for (size_t i = 0; i <= code_points.size(); ++i) {
        if (i == code_points.size() || code_points[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(lay_out_line(font, line, shaping.buffer));
            line.clear();
        } else {
            line.push_back(code_points[i]);
        }
    }
    return lines;
}

}  // namespace tavik_library::detail
