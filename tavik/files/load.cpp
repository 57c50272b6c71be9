// Tavik<T>::load() and get_load(): a picture file into a new image, which
// replaces the instance only once the whole file has been read.
#include <utility>

#include "tavik/files/codecs_p.h"
#include "tavik/files/files.h"
#include "tavik/files/planar_p.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

template <typename T>
Tavik<T> load_file(const char* filename, const TavikLoadOptions& options, const char* operation) {
    if (filename == nullptr) {
        throw TavikArgumentException("Tavik<%s>::%s() : Specified filename is (null).", Tavik<T>::type_name(),
                                     operation);
    }
    files::ImageSink<T> sink;
    sink.max_pixels = options.max_pixels;
    try {
        files::decode_file(filename, sink);
    } catch (const files::FileError& error) {
        throw TavikFileException("Tavik<%s>::%s() : File '%s' %s.", Tavik<T>::type_name(), operation, filename,
                                     error.detail);
    }
    return std::move(sink.image);
}

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::load(const char* filename) {
    return load(filename, TavikLoadOptions{});
}

template <typename T>
Tavik<T>& Tavik<T>::load(const char* filename, const TavikLoadOptions& options) {
    Tavik loaded = load_file<T>(filename, options, "load");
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

#define TAVIK_INSTANTIATE_LOAD(T)                                                        \
    template Tavik<T>& Tavik<T>::load(const char*);                                      \
    template Tavik<T>& Tavik<T>::load(const char*, const TavikLoadOptions&);             \
    template Tavik<T> Tavik<T>::get_load(const char*);                                   \
    template Tavik<T> Tavik<T>::get_load(const char*, const TavikLoadOptions&);
TAVIK_INSTANTIATE_LOAD(unsigned char)
TAVIK_INSTANTIATE_LOAD(int)
TAVIK_INSTANTIATE_LOAD(float)
TAVIK_INSTANTIATE_LOAD(double)

}  // namespace tavik_library
