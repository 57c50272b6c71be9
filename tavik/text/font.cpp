// TavikFont: loading font files (from disk, memory or by name through
// fontconfig), metrics and measuring.
#include "tavik/text/font.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tavik/report/exception.h"
#include "tavik/text/font_instance_p.h"
#include "tavik/text/layout_p.h"

namespace tavik_library {

namespace {

using detail::FontFile;
using detail::FontInstance;

// Bundles font bytes with the HarfBuzz objects that read them. The vector is moved into the shared
// object before the blob is made, because the blob keeps a pointer to its storage; changing the
// bytes afterwards would leave blob and face pointing at stale memory.
std::shared_ptr<FontFile> file_of(std::vector<unsigned char> bytes, uint32_t face_index) {
    auto file = std::make_shared<FontFile>();
    file->bytes = std::move(bytes);
    file->face_index = face_index;
    // HarfBuzz reads the same bytes in place; they live as long as the file.
    file->blob = hb_blob_create(reinterpret_cast<const char*>(file->bytes.data()), unsigned(file->bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    file->face = hb_face_create(file->blob, face_index);
    return file;
}

// The whole of a regular file. Opening does not block on a FIFO or device,
// which are refused, as are files beyond the size limit.
std::vector<unsigned char> read_font_file(const char* filename, const char* who) {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts meanwhile.
    const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw TavikArgumentException("%s : File '%s' cannot be opened (%s).", who, filename, std::strerror(errno));
    }
    struct stat info {};
    std::vector<unsigned char> bytes;
    // A problem is noted here and thrown only after close(), so a refused file does not leave its
    // descriptor open.
    const char* problem = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "is not a regular file";
    } else if (uint64_t(info.st_size) > TavikFont::max_file_size) {
        problem = "is too large for a font";
    } else {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        // read() may deliver less than asked, so it is repeated until the buffer is full, and an
        // interrupted call is retried. End of file or another error stops the loop early: a file
        // that shrinks from 5000 to 3000 bytes meanwhile leaves done at 3000 and is refused below.
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        if (done != bytes.size()) problem = "cannot be read whole";
    }
    close(fd);
    if (problem) throw TavikArgumentException("%s : File '%s' %s.", who, filename, problem);
    return bytes;
}

}  // namespace

TavikFont TavikFont::from_file(const char* filename, float pixel_size, uint32_t face_index) {
    const char* who = "TavikFont::from_file()";
    if (filename == nullptr) throw TavikArgumentException("%s : Specified filename is (null).", who);
    auto file = file_of(read_font_file(filename, who), face_index);
    return TavikFont(std::make_shared<FontInstance>(std::move(file), pixel_size, who));
}

TavikFont TavikFont::from_memory(const void* data, size_t size, float pixel_size, uint32_t face_index) {
    const char* who = "TavikFont::from_memory()";
    // Null with a size of zero passes and gives an empty buffer; null with a positive size would
    // be read from.
    if (data == nullptr && size > 0) throw TavikArgumentException("%s : Specified data is (null).", who);
    if (size > max_file_size) throw TavikArgumentException("%s : The data is too large for a font.", who);
    const auto* begin = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the caller may free or change its buffer once this returns.
    auto file = file_of(std::vector<unsigned char>(begin, begin + size), face_index);
    return TavikFont(std::make_shared<FontInstance>(std::move(file), pixel_size, who));
}

TavikFont TavikFont::from_name(const char* family, const char* style, float pixel_size) {
    const char* who = "TavikFont::from_name()";
    if (family == nullptr) throw TavikArgumentException("%s : Specified family is (null).", who);
    std::string path;
    int index = 0;
    // When fontconfig cannot be initialised, path stays empty and the caller gets the same
    // exception as for a missing match.
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        if (style != nullptr && *style != 0) FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitutions before a match: first the configured rules, such
        // as family aliases, then defaults for whatever is still unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // This finds the closest font, not necessarily the named one, so an unknown family usually
        // yields a substitute instead of an error.
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            // The string belongs to match, so it is copied before the pattern is destroyed below.
            path = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (path.empty()) {
        throw TavikArgumentException("%s : No installed font matches '%s' '%s'.", who, family, style ? style : "");
    }
    // Fontconfig keeps the face number in the low 16 bits of the index and a variable font's named
    // instance above them, so 0x20001 selects face 1. A negative index becomes 0.
    auto file = file_of(read_font_file(path.c_str(), who), uint32_t(std::max(index, 0) & 0xFFFF));
    return TavikFont(std::make_shared<FontInstance>(std::move(file), pixel_size, who));
}

TavikFont TavikFont::with_size(float pixel_size) const {
    const char* who = "TavikFont::with_size()";
    if (!instance_) throw TavikArgumentException("%s : The font is empty.", who);
    // The new instance is built on the file this font already holds, so nothing is read from disk
    // again and this font keeps its own size.
    return TavikFont(std::make_shared<FontInstance>(instance_->file(), pixel_size, who));
}

// On an empty font these getters answer zero or an empty string, whereas measure() and with_size()
// throw.
float TavikFont::size() const { return instance_ ? instance_->size() : 0; }
float TavikFont::ascent() const { return instance_ ? instance_->ascent() : 0; }
float TavikFont::descent() const { return instance_ ? instance_->descent() : 0; }
float TavikFont::line_height() const { return instance_ ? instance_->line_height() : 0; }
std::string TavikFont::family() const { return instance_ ? instance_->family() : std::string(); }
std::string TavikFont::style() const { return instance_ ? instance_->style() : std::string(); }

// For text of several lines this is the widest line, not the sum, and it throws wherever measure()
// does.
float TavikFont::advance(const char* text) const { return measure(text).width; }

TavikTextSize TavikFont::measure(const char* text) const {
    const char* who = "TavikFont::measure()";
    if (!instance_) throw TavikArgumentException("%s : The font is empty.", who);
    if (text == nullptr) throw TavikArgumentException("%s : Specified text is (null).", who);
    TavikTextSize size;
    // The layout routine is the one draw_text() uses, so width and line count agree with what is
    // drawn for the same font and text.
    for (const detail::TextLine& line : detail::lay_out_text(*instance_, text, who)) {
        size.width = std::max(size.width, line.width);
        ++size.lines;
    }
    // Three lines at 19.2 give 57.6, the height draw_text() fills with background before rounding
    // to pixels.
    size.height = float(size.lines) * instance_->line_height();
    return size;
}

}  // namespace tavik_library
