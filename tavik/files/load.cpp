// Tavik<T>::load() and get_load(): a picture file into a new image, which
// replaces the instance only once the whole file has been read.
#include <algorithm>
#include <limits>
#include <utility>

#include "tavik/files/codecs_p.h"
#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// Decodes a file into a sink and hands the finished pictures to an image or a list. A single image
// comes through load_file() and an ImageSink; lists, and pages stacked along the depth, come
// through load_all() and a ListSink. Both set the sink's limits before decoding and turn a
// FileError into a TavikFileException that names the operation and the file. The members that
// replace an instance swap the result in last, so a throw on the way leaves the instance
// untouched.
template <typename T>
Tavik<T> load_pages_as_depth(const char* filename, const TavikLoadOptions& options, const char* operation);

template <typename T>
Tavik<T> load_file(const char* filename, const TavikLoadOptions& options, const char* operation) {
    if (filename == nullptr) {
        throw TavikArgumentException("Tavik<%s>::%s() : Specified filename is (null).", Tavik<T>::type_name(),
                                     operation);
    }
    // Branches off after the null check, which the stacking path relies on and does not repeat.
    if (options.pages_as_depth) return load_pages_as_depth<T>(filename, options, operation);
    files::ImageSink<T> sink;
    sink.max_pixels = options.max_pixels;
    sink.keep_orientation = options.keep_orientation;
    try {
        // Only FileError is translated; other exceptions, such as a failed allocation, pass
        // through unchanged.
        files::decode_file(filename, sink);
    } catch (const files::FileError& error) {
        throw TavikFileException("Tavik<%s>::%s() : File '%s' %s.", Tavik<T>::type_name(), operation, filename,
                                 error.detail);
    }
    // A member of a local is not moved implicitly on return, so without std::move the pixels would
    // be copied.
    return std::move(sink.image);
}

// `owner` is the class named in the error message, since both Tavik and TavikList load through
// here. The filename must already be known not to be null.
template <typename T>
files::ListSink<T> load_all(const char* owner, const char* filename, const TavikLoadOptions& options,
                            const char* operation) {
    files::ListSink<T> sink;
    sink.max_pixels = options.max_pixels;
    sink.keep_orientation = options.keep_orientation;
    try {
        files::decode_file(filename, sink);
        // The sink files a picture only when the next frame is announced, so the last one is still
        // pending until this call.
        sink.finish();
    } catch (const files::FileError& error) {
        throw TavikFileException("%s<%s>::%s() : File '%s' %s.", owner, Tavik<T>::type_name(), operation,
                                 filename, error.detail);
    }
    return sink;
}

// Every page along the depth axis: the pages are read as a list, then
// copied one after the other into each channel's planes.
template <typename T>
Tavik<T> load_pages_as_depth(const char* filename, const TavikLoadOptions& options, const char* operation) {
    const files::ListSink<T> pages = load_all<T>("Tavik", filename, options, operation);
    const Tavik<T>& first = pages.images[0];
    for (size_t z = 1; z < pages.images.size(); ++z) {
        const Tavik<T>& page = pages.images[z];
        if (page.width != first.width || page.height != first.height || page.channels != first.channels) {
            throw TavikFileException("Tavik<%s>::%s() : File '%s' has pages of different shapes (page 1 is %u x "
                                         "%u of %u channels, page %llu %u x %u of %u), which do not stack along the "
                                         "depth.",
                                         Tavik<T>::type_name(), operation, filename, first.width, first.height,
                                         first.channels, static_cast<unsigned long long>(z + 1), page.width, page.height,
                                         page.channels);
        }
    }
    const uint32_t depth = static_cast<uint32_t>(pages.images.size());
    // Keeps the stacked image's bytes within 32 bits; the product is taken in 64 bits so that it
    // cannot wrap before the comparison. For float the bound is 1073741823: with a first.size() of
    // 36000000, 29 pages (1044000000) pass and 30 (1080000000) are refused.
    if (uint64_t{first.size()} * depth > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
        throw TavikFileException("Tavik<%s>::%s() : File '%s' has %u pages of %ux%u pixels of %u channels, too "
                                     "many for one image.",
                                     Tavik<T>::type_name(), operation, filename, depth, first.width, first.height,
                                     first.channels);
    }
    Tavik<T> stacked(first.width, first.height, depth, first.channels);
    const size_t plane = size_t{first.width} * first.height;
    for (uint32_t c = 0; c < first.channels; ++c) {
        for (uint32_t z = 0; z < depth; ++z) {
            // All pages of channel 0 come first, then all of channel 1, and so on. With 3 pages,
            // channel 1 of page 2 (from 0) becomes plane 1 * 3 + 2 = 5.
            std::copy_n(pages.images[z].data + c * plane, plane, stacked.data + (size_t{c} * depth + z) * plane);
        }
    }
    return stacked;
}

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::load(const char* filename) {
    return load(filename, TavikLoadOptions{});
}

template <typename T>
Tavik<T>& Tavik<T>::load(const char* filename, const TavikLoadOptions& options) {
    Tavik loaded = load_file<T>(filename, options, "load");
    // The previous picture moves into the local and goes away with it.
    return swap(loaded);
}

template <typename T>
Tavik<T> Tavik<T>::get_load(const char* filename) {
    return load_file<T>(filename, TavikLoadOptions{}, "get_load");
}

template <typename T>
Tavik<T> Tavik<T>::get_load(const char* filename, const TavikLoadOptions& options) {
    return load_file<T>(filename, options, "get_load");
}

template <typename T>
TavikList<T>& TavikList<T>::load(const char* filename) {
    return load(filename, TavikLoadOptions{});
}

template <typename T>
TavikList<T>& TavikList<T>::load(const char* filename, const TavikLoadOptions& options, TavikAnimation* animation) {
    // Checked here because load_all() does not check.
    if (filename == nullptr) {
        throw TavikArgumentException("TavikList<%s>::load() : Specified filename is (null).", Tavik<T>::type_name());
    }
    files::ListSink<T> sink = load_all<T>("TavikList", filename, options, "load");
    // Built whole before this list changes, so that a failure leaves it as it was.
    TavikList loaded;
    loaded.assign(static_cast<uint32_t>(sink.images.size()));
    for (uint32_t i = 0; i < loaded.size; ++i) loaded.data[i] = std::move(sink.images[i]);
    // Exchanging the three members hands the old images to the local list, which takes them along
    // when it goes out of scope.
    std::swap(size, loaded.size);
    std::swap(capacity, loaded.capacity);
    std::swap(data, loaded.data);
    if (animation) {
        animation->delays_ms = std::move(sink.delays_ms);
        // `size` is already the new list's, so this must follow the swap. It leaves one delay per
        // image: missing ones become 0, surplus ones are dropped.
        animation->delays_ms.resize(size, 0);
        animation->loop_count = sink.loop_count;
    }
    return *this;
}

// The member templates are defined in this source file, so other files can link only against the
// element types instantiated here. A further type needs its own line below.
#define TAVIK_INSTANTIATE_LOAD(T)                                                        \
    template Tavik<T>& Tavik<T>::load(const char*);                                      \
    template Tavik<T>& Tavik<T>::load(const char*, const TavikLoadOptions&);             \
    template Tavik<T> Tavik<T>::get_load(const char*);                                   \
    template Tavik<T> Tavik<T>::get_load(const char*, const TavikLoadOptions&);           \
    template TavikList<T>& TavikList<T>::load(const char*);                              \
    template TavikList<T>& TavikList<T>::load(const char*, const TavikLoadOptions&, TavikAnimation*);
TAVIK_INSTANTIATE_LOAD(unsigned char)
TAVIK_INSTANTIATE_LOAD(int)
TAVIK_INSTANTIATE_LOAD(float)
TAVIK_INSTANTIATE_LOAD(double)

}  // namespace tavik_library
