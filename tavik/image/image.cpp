// Construction, assignment, conversion and element-wise arithmetic of Tavik<T>.
#include "tavik/image/image.h"

#include <algorithm>
#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "tavik/image/buffer_cache_p.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/plain_paths_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

using detail::checked_element_count;

template <> const char* Tavik<unsigned char>::type_name() { return "unsigned char"; }
template <> const char* Tavik<int>::type_name() { return "int"; }
template <> const char* Tavik<float>::type_name() { return "float"; }
template <> const char* Tavik<double>::type_name() { return "double"; }

namespace {

// A buffer of `count` elements. The whole 2 MiB pages inside a buffer of a
// few MiB or more are marked for huge pages: a new result is first written
// in one pass, and faulting it in 4 KiB at a time costs as much as the
// writing (a 2x resize of 2048 x 2048 x 3, a 50 MB result: about half).
//
// A large buffer is first asked of the buffer cache (buffer_cache_p.h), and
// freed into it.
template <typename T>
void free_array(void* buffer) {
    delete[] static_cast<T*>(buffer);
}

template <typename T>
T* new_buffer(uint32_t count) {
    const size_t bytes = size_t{count} * sizeof(T);
    if (bytes >= detail::cached_buffer_least_bytes) {
        if (void* kept = detail::take_cached_buffer(bytes, &free_array<T>)) return static_cast<T*>(kept);
    }
    T* const buffer = new T[count];
#if defined(__linux__)
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    if (bytes >= 2 * huge) {
        const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + huge - 1) & ~(huge - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(huge - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#endif
    return buffer;
}

// Frees a buffer of `count` elements made by new_buffer().
template <typename T>
void free_buffer(T* buffer, size_t count) {
    const size_t bytes = count * sizeof(T);
    if (buffer && bytes >= detail::cached_buffer_least_bytes) {
        detail::keep_cached_buffer(buffer, bytes, &free_array<T>);
    } else {
        delete[] buffer;
    }
}
}  // namespace

template <typename T>
Tavik<T>::Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    const uint32_t count = checked_element_count<T>(width, height, depth, channels);
    if (count == 0) return;
    data = new_buffer<T>(count);
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->channels = channels;
}

template <typename T>
Tavik<T>::Tavik(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels, const T& value)
    : Tavik(width, height, depth, channels) {
    // A zero value is a byte fill of zeros, so a floating -0.0 is stored as +0.0.
    if (value == T(0)) {
        if (!is_empty()) std::memset(static_cast<void*>(data), 0, sizeof(T) * size());
        return;
    }
    fill(value);
}

template <typename T>
Tavik<T>::Tavik(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    if (pointer == nullptr || checked_element_count<T>(width, height, depth, channels) == 0) return;
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->channels = channels;
    shared = true;
    data = pointer;
}

template <typename T>
Tavik<T>::Tavik(const Tavik& other) {
    if (other.is_empty()) return;
    width = other.width;
    height = other.height;
    depth = other.depth;
    channels = other.channels;
    if (other.shared) {
        shared = true;
        data = other.data;
    } else {
        data = new_buffer<T>(other.size());
        std::memcpy(data, other.data, sizeof(T) * other.size());
    }
}

template <typename T>
Tavik<T>::Tavik(Tavik&& other) noexcept
    : width(other.width), height(other.height), depth(other.depth), channels(other.channels),
      shared(other.shared), data(other.data) {
    other.width = other.height = other.depth = other.channels = 0;
    other.shared = false;
    other.data = nullptr;
}

template <typename T>
template <typename U>
Tavik<T>::Tavik(const Tavik<U>& other) {
    if (other.is_empty()) return;
    const uint32_t count = checked_element_count<T>(other.width, other.height, other.depth, other.channels);
    data = new_buffer<T>(count);
    width = other.width;
    height = other.height;
    depth = other.depth;
    channels = other.channels;
    // Every conversion in use is plain C++ conversion: values kept, double to
    // float rounded to nearest, int to unsigned char modulo 256.
    for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<T>(other.data[i]);
}

template <typename T>
Tavik<T>::~Tavik() {
    release();
}

template <typename T>
void Tavik<T>::release() {
    if (!shared) free_buffer(data, size());
    width = height = depth = channels = 0;
    shared = false;
    data = nullptr;
}

template <typename T>
void Tavik<T>::replace_buffer(const T* values, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    const uint32_t count = checked_element_count<T>(width, height, depth, channels);
    T* buffer = new_buffer<T>(count);
    std::memcpy(buffer, values, sizeof(T) * count);
    release();
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->channels = channels;
    data = buffer;
}

template <typename T>
Tavik<T>& Tavik<T>::assign() {
    release();
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    const uint32_t count = checked_element_count<T>(width, height, depth, channels);
    const uint32_t current = size();
    if (shared) {
        if (count == current) return *this;
        throw TavikArgumentException(
            "Tavik<%s>::assign() : Cannot assign image (%u,%u,%u,%u) to shared instance image "
            "(%u,%u,%u,%u,%p).",
            type_name(), width, height, depth, channels, this->width, this->height, this->depth,
            this->channels, static_cast<void*>(data));
    }
    if (count == 0) return assign();
    if (count != current) {
        T* buffer = new_buffer<T>(count);
        free_buffer(data, current);
        data = buffer;
    }
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->channels = channels;
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::assign(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels,
                           const T& value) {
    assign(width, height, depth, channels);
    return fill(value);
}

template <typename T>
Tavik<T>& Tavik<T>::assign(const T* values, uint32_t width, uint32_t height, uint32_t depth,
                           uint32_t channels) {
    const uint32_t count = checked_element_count<T>(width, height, depth, channels);
    if (!shared && values != nullptr && count != 0 && count != size()) {
        replace_buffer(values, width, height, depth, channels);  // `values` may lie in the old buffer
        return *this;
    }
    assign(width, height, depth, channels);
    if (values == nullptr || is_empty()) return assign();
    std::memmove(data, values, sizeof(T) * size());
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::assign(T* pointer, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels,
                           bool shared) {
    const uint32_t count = checked_element_count<T>(width, height, depth, channels);
    if (pointer == nullptr || count == 0) return assign();
    if (!shared) {
        // Copied before the old buffer goes, so a pointer into it stays readable.
        replace_buffer(pointer, width, height, depth, channels);
        return *this;
    }
    release();
    this->width = width;
    this->height = height;
    this->depth = depth;
    this->channels = channels;
    this->shared = true;
    data = pointer;
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::operator=(const Tavik& other) {
    if (this == &other) return *this;
    if (!shared && !other.is_empty() && other.size() != size()) {
        // The new buffer is filled before the old one goes: `other` may be a
        // view into it, as in image = image.get_shared_channel(1).
        replace_buffer(other.data, other.width, other.height, other.depth, other.channels);
        return *this;
    }
    assign(other.width, other.height, other.depth, other.channels);
    if (!other.is_empty()) std::memmove(data, other.data, sizeof(T) * other.size());
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::operator=(Tavik&& other) {
    if (this == &other) return *this;
    if (shared || other.shared) return *this = static_cast<const Tavik&>(other);
    release();
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(depth, other.depth);
    std::swap(channels, other.channels);
    std::swap(data, other.data);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::swap(Tavik& other) {
    if (shared == other.shared) {
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(depth, other.depth);
        std::swap(channels, other.channels);
        std::swap(data, other.data);
    } else if (shared) {
        *this = other;
    } else {
        other = *this;
    }
    return *this;
}

template <typename T>
Tavik<T> Tavik<T>::get_owned_copy() const {
    Tavik copy;
    if (is_empty()) return copy;
    copy.assign(width, height, depth, channels);
    std::memcpy(copy.data, data, sizeof(T) * size());
    return copy;
}

template <typename T>
Tavik<T>& Tavik<T>::fill(const T& value) {
    if (!is_empty()) std::fill_n(data, size(), value);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::fill(const T& a, const T& b, const T& c) {
    if (is_empty()) return *this;
    const T cycle[3] = {a, b, c};
    const uint32_t count = size();
    for (uint32_t i = 0; i < count; ++i) data[i] = cycle[i % 3];
    return *this;
}

template <typename T>
Tavik<T> Tavik<T>::make_vector(const T& a, const T& b, const T& c) {
    Tavik vector(1, 3, 1, 1);
    vector.fill(a, b, c);
    return vector;
}

template <typename T>
Tavik<int> Tavik<T>::operator/(int divisor) const {
    if (divisor == 0) throw TavikArgumentException("Tavik<%s>::operator/() : Division by zero.", type_name());
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (detail::plain_paths_only()) return Tavik<int>(*this) / divisor;
        // The 256 quotients a byte can give, each divided once: a division
        // per element costs ten times the rest of the operation.
        int quotients[256];
        for (int v = 0; v < 256; ++v) quotients[v] = v / divisor;
        Tavik<int> quotient(width, height, depth, channels);
        const uint32_t count = quotient.size();
        for (uint32_t i = 0; i < count; ++i) quotient.data[i] = quotients[data[i]];
        return quotient;
    } else {
        Tavik<int> quotient(*this);
        const uint32_t count = quotient.size();
        for (uint32_t i = 0; i < count; ++i) quotient.data[i] /= divisor;
        return quotient;
    }
}

template <typename T>
Tavik<float> Tavik<T>::operator/(float divisor) const {
    Tavik<float> quotient(*this);
    const uint32_t count = quotient.size();
    for (uint32_t i = 0; i < count; ++i) quotient.data[i] /= divisor;
    return quotient;
}

namespace {

// The low 8 bits of the exact difference a - f, truncated toward zero. A
// double cannot always hold a - f itself (f = 1e-30 or 1e30 would round it
// across an integer), so f is taken apart into its integer part and its
// fraction, both exact.
uint8_t truncated_difference(double a, float f) {
    if (!std::isfinite(f)) return 0;
    const float whole = std::trunc(f);
    const float fraction = f - whole;
    // An integer difference: its low 8 bits depend on f modulo 256 only,
    // which also keeps a huge f exact.
    if (fraction == 0) return detail::low_8_bits(a - std::fmod(double(whole), 256.0));
    // Here |f| < 2^23, so a - whole is an exact integer d. The fraction puts
    // the difference strictly between two integers, and truncation keeps the
    // one nearer zero.
    const double d = a - double(whole);
    if (fraction > 0) return detail::low_8_bits(d > 0 ? d - 1 : d);
    return detail::low_8_bits(d < 0 ? d + 1 : d);
}

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::operator-=(const Tavik<float>& other) {
    const uint32_t count = std::min(size(), other.size());
    for (uint32_t i = 0; i < count; ++i) {
        data[i] = static_cast<T>(truncated_difference(static_cast<double>(data[i]), other.data[i]));
    }
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::multiply(const Tavik<unsigned char>& other) {
    const uint32_t count = std::min(size(), other.size());
    for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<T>(data[i] * static_cast<T>(other.data[i]));
    return *this;
}

template class Tavik<unsigned char>;
template class Tavik<int>;
template class Tavik<float>;
template class Tavik<double>;

template Tavik<int>::Tavik(const Tavik<unsigned char>&);
template Tavik<float>::Tavik(const Tavik<unsigned char>&);
template Tavik<float>::Tavik(const Tavik<double>&);
template Tavik<unsigned char>::Tavik(const Tavik<int>&);

}  // namespace tavik_library
