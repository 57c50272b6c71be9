// A program for the report tests, run by them with an environment of their
// choosing:
//   report_probe mode [set-none]   prints the report mode in force (after
//                                  set_report_mode(none) with set-none) and,
//                                  unless it is the dialog, raises an
//                                  argument error;
//   report_probe load FILE         loads FILE;
//   report_probe save FILE         saves a small picture as FILE;
// and prints the message of any exception that reaches it.
#include <cstdio>
#include <cstring>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/report/report.h"

namespace {

using namespace tavik_library;

const char* mode_name(tavik::ReportMode mode) {
    switch (mode) {
        case tavik::ReportMode::dialog: return "dialog";
        case tavik::ReportMode::standard_error: return "stderr";
        case tavik::ReportMode::none: return "none";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    try {
        if (std::strcmp(argv[1], "mode") == 0) {
            if (argc > 2 && std::strcmp(argv[2], "set-none") == 0) tavik::set_report_mode(tavik::ReportMode::none);
            std::printf("mode: %s\n", mode_name(tavik::report_mode()));
            std::fflush(stdout);
            if (tavik::report_mode() != tavik::ReportMode::dialog) {
                throw TavikArgumentException("Tavik<%s>::draw_line() : Specified color is (null)", "unsigned char");
            }
#ifndef _WIN32  // no image files in Windows builds yet
        } else if (argc > 2 && std::strcmp(argv[1], "load") == 0) {
            Tavik<unsigned char>::get_load(argv[2]);
        } else if (argc > 2 && std::strcmp(argv[1], "save") == 0) {
            Tavik<unsigned char>(4, 4, 1, 3, 128).save(argv[2]);
#endif
        } else {
            return 2;
        }
    } catch (const TavikException& caught) {
        std::printf("caught: %s\n", caught.what());
        return 0;
    }
    return 0;
}
