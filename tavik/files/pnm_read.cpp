// Binary PNM decoding: PGM (P5), PPM (P6) and PAM (P7), samples of one byte
// (maximum up to 255) or two bytes, most significant first.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

class HeaderReader {
public:
    explicit HeaderReader(ByteSource& source) : source_(source) {}

    int next() {
        uint8_t byte = 0;
        if (source_.read(&byte, 1) != 1) {
            if (source_.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (input error)");
            throw FileError(FileErrorKind::truncated, "is truncated");
        }
        return byte;
    }

    static bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    // A decimal number after white space and comments; the byte after it
    // (one white-space character, or the '#' of a comment that runs to the
    // end of its line) is consumed.
    uint32_t number(const char* what) {
        int c = next();
        while (is_space(c) || c == '#') {
            if (c == '#') skip_comment();
            c = next();
        }
        if (c < '0' || c > '9') throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: bad %s)", what);
        uint64_t value = 0;
        while (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > 0xFFFFFFFFu) throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: %s out of range)", what);
            c = next();
        }
        if (c == '#') {
            skip_comment();
        } else if (!is_space(c)) {
            throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: bad %s)", what);
        }
        return static_cast<uint32_t>(value);
    }

    // The rest of a comment, up to and with its line's end.
    void skip_comment() {
        for (int c = next(); c != '\n' && c != '\r';) c = next();
    }

    // One line of a PAM header, without its end.
    std::string line() {
        std::string text;
        for (int c = next(); c != '\n'; c = next()) {
            if (text.size() > 1024) throw FileError(FileErrorKind::corrupt, "is corrupt (PAM: header line too long)");
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

private:
    ByteSource& source_;
};

uint32_t parse_field(const std::string& value, const char* key) {
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(value) > 0xFFFFFFFFu) {
        throw FileError(FileErrorKind::corrupt, "is corrupt (PAM: bad %s)", key);
    }
    return static_cast<uint32_t>(std::stoul(value));
}

// PAM: "KEY value" lines up to ENDHDR; TUPLTYPE is free text and not needed.
void read_pam_header(HeaderReader& reader, Layout& layout, uint32_t& maximum) {
    bool seen[4] = {};
    for (;;) {
        const std::string text = reader.line();
        const size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string::npos || text[start] == '#') continue;
        const size_t key_end = text.find_first_of(" \t\r", start);
        const std::string key = text.substr(start, key_end - start);
        if (key == "ENDHDR") break;
        std::string value;
        if (key_end != std::string::npos) {
            const size_t value_start = text.find_first_not_of(" \t", key_end);
            if (value_start != std::string::npos) value = text.substr(value_start);
            while (!value.empty() && HeaderReader::is_space(value.back())) value.pop_back();
        }
        static const char* keys[4] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
        uint32_t* fields[4] = {&layout.width, &layout.height, &layout.channels, &maximum};
        for (int i = 0; i < 4; ++i) {
            if (key == keys[i]) {
                *fields[i] = parse_field(value, keys[i]);
                seen[i] = true;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!seen[i]) throw FileError(FileErrorKind::corrupt, "is corrupt (PAM: no %s)", i == 0 ? "WIDTH" : i == 1 ? "HEIGHT" : i == 2 ? "DEPTH" : "MAXVAL");
    }
    if (layout.channels < 1 || layout.channels > 4) {
        throw FileError(FileErrorKind::unsupported, "is a PAM file of %u channels, which is not read (1 to 4 are)",
                        layout.channels);
    }
}

// Samples of a maximum other than 255 or 65535 are scaled to the full range
// of their size, rounded to nearest; a sample above the maximum is corrupt.
template <typename S>
void scale_row(S* samples, size_t count, uint32_t maximum) {
    const uint32_t top = sizeof(S) == 1 ? 255 : 65535;
    for (size_t i = 0; i < count; ++i) {
        if (samples[i] > maximum) throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: sample above the maximum)");
        samples[i] = static_cast<S>((uint64_t{samples[i]} * top + maximum / 2) / maximum);
    }
}

}  // namespace

void decode_pnm(ByteSource& source, PixelSink& sink) {
    HeaderReader reader(source);
    reader.next();  // 'P'
    const int kind = reader.next();
    Layout layout;
    uint32_t maximum = 0;
    if (kind == '7') {
        if (reader.next() != '\n') throw FileError(FileErrorKind::corrupt, "is corrupt (PAM: bad header)");
        read_pam_header(reader, layout, maximum);
    } else {
        const int separator = reader.next();
        if (separator == '#') {
            reader.skip_comment();
        } else if (!HeaderReader::is_space(separator)) {
            throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: bad header)");
        }
        layout.width = reader.number("width");
        layout.height = reader.number("height");
        maximum = reader.number("maximum");
        layout.channels = kind == '5' ? 1 : 3;
    }
    if (layout.width == 0 || layout.height == 0) throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: no pixels)");
    if (maximum < 1 || maximum > 65535) throw FileError(FileErrorKind::corrupt, "is corrupt (PNM: maximum %u)", maximum);
    layout.bits = maximum < 256 ? 8 : 16;
    // Samples are stored raw.
    sink.check(layout);
    check_coded_size(layout, source.expected_size(), uint64_t{layout.height} * layout.row_bytes());
    sink.begin(layout);

    // 16-bit rows are read as bytes into storage of 16-bit samples.
    std::vector<uint16_t> storage((layout.row_bytes() + 1) / 2);
    auto* bytes = reinterpret_cast<uint8_t*>(storage.data());
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (source.read(bytes, layout.row_bytes()) != layout.row_bytes()) {
            if (source.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (input error)");
            throw FileError(FileErrorKind::truncated, "is truncated");
        }
        if (layout.bits == 16) {
            uint16_t* samples = storage.data();
            if constexpr (std::endian::native == std::endian::little) {
                for (size_t i = 0; i < layout.row_samples(); ++i) samples[i] = __builtin_bswap16(samples[i]);
            }
            if (maximum != 65535) scale_row(samples, layout.row_samples(), maximum);
        } else if (maximum != 255) {
            scale_row(bytes, layout.row_samples(), maximum);
        }
        sink.put_rows(y, 1, bytes);
    }
}

}  // namespace tavik_library::files
