// TavikList<T>: the capacity rule, copies and insertion.
#include "tavik/image/list.h"

#include <cstdint>
#include <new>

#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// Moves an image's fields into an empty slot without touching its pixels and
// leaves the source empty, so destroying it frees nothing.
template <typename T>
void move_header(Tavik<T>& to, Tavik<T>& from) {
    to.width = from.width;
    to.height = from.height;
    to.depth = from.depth;
    to.channels = from.channels;
    to.shared = from.shared;
    to.data = from.data;
    from.width = from.height = from.depth = from.channels = 0;
    from.shared = false;
    from.data = nullptr;
}

// A count above 2^31 has no 32-bit power of two to round up to: it is
// refused as an allocation failure (the array could not be made anyway).
uint32_t power_of_two_at_least(uint32_t n) {
    if (n > 0x80000000u) throw std::bad_alloc();
    uint32_t capacity = 1;
    while (capacity < n) capacity *= 2;
    return capacity;
}

}  // namespace

template <typename T>
TavikList<T>::TavikList(const TavikList& other) {
    // A copy that fails part way runs no destructor: free what it made.
    try {
        *this = other;
    } catch (...) {
        delete[] data;
        throw;
    }
}

template <typename T>
TavikList<T>::~TavikList() {
    delete[] data;
}

template <typename T>
TavikList<T>& TavikList<T>::operator=(const TavikList& other) {
    // Copying slot by slot into itself would release each buffer before reading it.
    if (this == &other) return *this;
    assign(other.size);
    for (uint32_t i = 0; i < size; ++i) {
        const Tavik<T>& source = other.data[i];
        data[i].assign(source.data, source.width, source.height, source.depth, source.channels, false);
    }
    return *this;
}

template <typename T>
TavikList<T>& TavikList<T>::assign(uint32_t n) {
    if (n == 0) {
        delete[] data;
        data = nullptr;
        size = capacity = 0;
        return *this;
    }
    if (capacity < n || uint64_t{capacity} > 4 * uint64_t{n}) {
        const uint32_t new_capacity = power_of_two_at_least(n);
        Tavik<T>* array = new Tavik<T>[new_capacity];
        delete[] data;
        data = array;
        capacity = new_capacity;
    }
    size = n;
    return *this;
}

template <typename T>
TavikList<T>& TavikList<T>::assign(uint32_t n, uint32_t width, uint32_t height, uint32_t depth,
                                   uint32_t channels) {
    if (n == 0 || width == 0 || height == 0 || depth == 0 || channels == 0) return assign(0);
    assign(n);
    for (uint32_t i = 0; i < n; ++i) {
        // A slot kept from earlier use may be a view; it must not be resized
        // or written through, so it is detached first.
        if (data[i].shared) data[i].assign();
        data[i].assign(width, height, depth, channels);
    }
    return *this;
}

template <typename T>
TavikList<T>& TavikList<T>::insert(const Tavik<T>& image, uint32_t position, bool shared) {
    if (position > size) {
        throw TavikArgumentException("TavikList<%s>::insert() : Can't insert at position %u into a list with %u elements",
                                     Tavik<T>::type_name(), position, size);
    }
    // The image may live in this list's own array, which the move below
    // reorders or frees: hold a view of it first. Moving headers never frees
    // pixels, so its buffer stays readable until the copy is made.
    Tavik<T> source(image.data, image.width, image.height, image.depth, image.channels);
    // A slot beyond the end may still hold an image from earlier use; it is
    // set aside and released only after the copy, in case it is the source.
    Tavik<T> stale;
    const uint32_t old_size = size;
    if (old_size + 1 > capacity) {
        const uint32_t new_capacity = capacity == 0 ? 1 : capacity * 2;
        Tavik<T>* array = new Tavik<T>[new_capacity];
        for (uint32_t i = 0; i < position; ++i) move_header(array[i], data[i]);
        for (uint32_t i = position; i < old_size; ++i) move_header(array[i + 1], data[i]);
        delete[] data;
        data = array;
        capacity = new_capacity;
    } else {
        move_header(stale, data[old_size]);
        for (uint32_t i = old_size; i > position; --i) move_header(data[i], data[i - 1]);
    }
    size = old_size + 1;

    Tavik<T>& slot = data[position];
    slot.assign();
    if (source.is_empty()) return *this;
    if (shared) {
        move_header(slot, source);
    } else {
        slot.assign(source.data, source.width, source.height, source.depth, source.channels, false);
    }
    return *this;
}

template <typename T>
TavikList<T>& TavikList<T>::insert(const TavikList& list, uint32_t position) {
    if (&list == this) {
        const TavikList copy(list);
        return insert(copy, position);
    }
    for (uint32_t i = 0; i < list.size; ++i) insert(list.data[i], position + i, false);
    return *this;
}

template class TavikList<unsigned char>;
// Lists of the other pixel types hold the frames and pages of image files.
template class TavikList<int>;
template class TavikList<float>;
template class TavikList<double>;

}  // namespace tavik_library
