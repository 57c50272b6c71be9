// The interpreter of library programs: one byte chooses an operation, the
// bytes after it give its arguments (see reader.h).
#include "tests/fuzz/program/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/image/stats.h"
#include "tavik/report/exception.h"
#include "tests/fuzz/program/reader.h"

namespace tavik_fuzz {
namespace {

using tavik_library::Tavik;
using tavik_library::TavikArgumentException;
using tavik_library::TavikInstanceException;
using tavik_library::TavikList;
using tavik_library::TavikStats;
using Image = Tavik<unsigned char>;
using List = TavikList<unsigned char>;

// Largest image the program makes, in elements: small enough that every
// operation on it is quick, large enough for every code path.
constexpr uint64_t max_elements = 1 << 14;
// Largest number of images a list may hold.
[[maybe_unused]] constexpr uint64_t max_list_images = 600;
// Work of one erosion, instance elements times mask elements.
[[maybe_unused]] constexpr uint64_t max_erosion_work = 1 << 20;
// The byte limit of one image, 4294967295. Divided by the element size it gives the largest count
// that can be represented, 536870911 elements for double, and erosion_with_square holds n * n
// against it as well.
constexpr uint64_t largest_byte_size = 0xFFFFFFFFu;

// Aborts instead of throwing, so no handler in attempt can swallow a finding, even one raised
// inside a library call's lambda. Being noreturn, it also lets the last two handlers there end
// without a return.
[[noreturn]] void finding(const char* operation, const char* what, const char* detail = "") {
    std::fprintf(stderr, "\ntavik fuzz finding in %s: %s %s\n", operation, what, detail);
    std::fflush(stderr);
    std::abort();
}

// Product of the factors, saturated instead of wrapped.
uint64_t product(std::initializer_list<uint64_t> factors) {
    uint64_t result = 1;
    // Zeros are looked for first because a zero anywhere must win over saturation: three factors
    // of 4294967295 and a 0 give 0, not UINT64_MAX. It also keeps the division below from dividing
    // by zero.
    for (uint64_t factor : factors) {
        if (factor == 0) return 0;
    }
    for (uint64_t factor : factors) {
        // The overflow is tested by division, before it can happen. With 65536 four times, result
        // reaches 2^48 after three factors, UINT64_MAX / 65536 is 2^48 - 1, and so the fourth
        // saturates where a plain product would wrap to 0 and pass for an empty image.
        if (result > UINT64_MAX / factor) return UINT64_MAX;
        result *= factor;
    }
    return result;
}

// How a request of `count` elements must be treated: made, refused (its
// byte size cannot be represented in 32 bits), or avoided by the program
// because it is real but too large to make here.
enum class Request { small, refused, avoided };

template <typename T>
Request classify(uint64_t count) {
    // For double, 16384 elements are small, 16385 up to 536870911 are avoided, and 536870912 are
    // refused, since 8 bytes each make 2^32. The limit is divided rather than the count
    // multiplied, so that a saturated count cannot wrap back below it.
    if (count <= max_elements) return Request::small;
    if (count > largest_byte_size / sizeof(T)) return Request::refused;
    return Request::avoided;
}

// A message of the library: "Class<type>::operation() : complaint", the
// parentheses omitted by some operations, within the record's size.
bool well_formed(const char* message) {
    // The terminator is looked for within the record first; the string comparisons and the scan
    // below stop at it and would otherwise run past the message.
    if (std::memchr(message, 0, tavik_library::TavikException::message_size) == nullptr) return false;
    static const char* const classes[] = {
        "Tavik<unsigned char>::", "Tavik<int>::", "Tavik<float>::", "Tavik<double>::",
        "TavikList<unsigned char>::", "TavikStats::", "TavikDisplay::", "tavik::"};
    const char* rest = nullptr;
    for (const char* name : classes) {
        // No entry of the table is the beginning of another, so at most one can match and the loop
        // needs no early end.
        if (std::strncmp(message, name, std::strlen(name)) == 0) rest = message + std::strlen(name);
    }
    if (rest == nullptr) return false;
    const char* operation_end = rest;
    // Besides letters and underscores the name may hold / - and =, so that operator/, operator-=
    // and operator= are taken whole. A digit or a space ends the name.
    while ((*operation_end >= 'a' && *operation_end <= 'z') || *operation_end == '_' ||
           (*operation_end >= 'A' && *operation_end <= 'Z') || *operation_end == '/' ||
           *operation_end == '-' || *operation_end == '=') {
        ++operation_end;
    }
    if (operation_end == rest) return false;
    if (std::strncmp(operation_end, "()", 2) == 0) operation_end += 2;
    // "Tavik<int>::assign() : too large" passes: the scan stops at the parenthesis, two characters
    // are skipped, and a character follows the separator. With nothing after " : " the message is
    // malformed. The fourth character is read only once the three before it have matched.
    return std::strncmp(operation_end, " : ", 3) == 0 && operation_end[3] != 0;
}

// Marks the span of one library call for Options::library_call.
class LibraryCall {
public:
    // The hook is optional: with a null pointer, neither the start nor the end of a call is
    // reported.
    explicit LibraryCall(const Options& options) : notify_(options.library_call) {
        if (notify_) notify_(true);
    }
    // Being a destructor, this also runs when the call throws, so the end is reported on every way
    // out and later allocations of the harness are not taken for the library's.
    ~LibraryCall() {
        if (notify_) notify_(false);
    }
    // A copy would report the end of the same call a second time.
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

private:
    void (*notify_)(bool);
};

// Runs one input as a program. The slots live as long as the object, so each operation meets
// whatever images and lists the earlier ones left. Operations read their arguments from in_, skip
// requests too large to make, and pass the library call to attempt, which judges how it ended.
// Views exist only as locals of a single step.
class Program {
public:
    Program(const uint8_t* data, size_t size, const Options& options) : in_(data, size), options_(options) {}

    void run() {
        // The end of the input is asked for only between steps, so a step whose arguments run past
        // it still completes, and is checked like the others.
        while (!in_.done()) {
            step();
            check_all();
        }
    }

private:
    // The order and number of reads are the input format. Adding, dropping or moving a read in an
    // operation changes what the rest of an existing corpus file means.
    Reader in_;
    Options options_;

    // Four slots, so that the instance, the sprite and the mask of one drawing can be three
    // different images with one to spare. Slots must own their buffers between steps; check_all
    // reports one that became a view.
    Image u_[4];
    Tavik<int> i_[2];
    Tavik<float> f_[2];
    Tavik<double> d_[2];
    List lists_[2];

    // Each call reads a new choice, so two calls in one operation may name the same slot.
    // Operations with a source and a target must therefore work when both are one image.
    Image& u() { return u_[in_.pick(4)]; }
    template <typename T> Tavik<T>& slot();

    // Runs one library call. `may_refuse` says the request may be refused
    // with std::bad_alloc; `must_refuse` that it has to be.
    template <typename Call>
    void attempt(const char* operation, bool may_refuse, Call&& call, bool must_refuse = false) {
        try {
            // The scope lies inside the try block, so unwinding ends the marked span before any
            // handler runs.
            LibraryCall scope(options_);
            call();
        } catch (const TavikArgumentException& caught) {
            // Refusing arguments is a legal outcome for any operation, and it also satisfies
            // must_refuse; only the wording of the message is checked.
            if (!well_formed(caught.message)) finding(operation, "malformed message:", caught.message);
            return;
        } catch (const TavikInstanceException& caught) {
            if (!well_formed(caught.message)) finding(operation, "malformed message:", caught.message);
            return;
        } catch (const std::bad_alloc&) {
            // Running out of memory is accepted if the caller foresaw it from the size of the
            // request, or if the run makes allocations fail on purpose. Otherwise it shows that a
            // small request was turned into a large one.
            if (!may_refuse && !options_.allocations_may_fail) finding(operation, "std::bad_alloc on a small request");
            return;
        } catch (const std::exception& caught) {
            // std::bad_alloc derives from std::exception, so its handler has to stand before this
            // one, or each legal refusal would be reported as foreign.
            finding(operation, "foreign exception:", caught.what());
        } catch (...) {
            finding(operation, "foreign exception of unknown type");
        }
        // Reached only when the call returned normally, since the handlers above either return or
        // abort.
        if (must_refuse) finding(operation, "a request too large to represent was accepted");
    }

    // --- Invariants, checked after every operation --------------------------

    template <typename T>
    static void check_image(const Tavik<T>& image, const char* where, bool may_be_view) {
        const bool no_elements = image.width == 0 || image.height == 0 || image.depth == 0 || image.channels == 0;
        // A null buffer and a zero dimension must come together, and then all four dimensions must
        // be 0 and the shared flag clear. A null buffer with width 0 but height 5, for example, is
        // a finding.
        if (image.data == nullptr || no_elements) {
            if (image.data != nullptr || !no_elements || image.width || image.height || image.depth ||
                image.channels || image.shared) {
                finding(where, "an image without elements is not in the empty state");
            }
            return;
        }
        // Callers pass true only for images that may legitimately borrow a buffer; for slots and
        // for the lists in lists_ a set flag would mean that a view outlives its step.
        if (image.shared && !may_be_view) finding(where, "an owning image became a view");
        const uint64_t count = product({image.width, image.height, image.depth, image.channels});
        if (count * sizeof(T) > largest_byte_size) finding(where, "an image larger than can be represented");
        // Reading both ends lets the address sanitizer check the buffer
        // really holds what the dimensions say.
        volatile T first = image.data[0];
        // The count is at least 1 here, because a zero dimension has returned above, so the index
        // cannot wrap. Volatile obliges the compiler to carry out both reads although their values
        // go unused.
        volatile T last = image.data[count - 1];
        (void)first;
        (void)last;
    }

    static void check_list(const List& list, const char* where) {
        if ((list.data == nullptr) != (list.capacity == 0)) finding(where, "list array and capacity disagree");
        if (list.size > list.capacity) finding(where, "list size beyond its capacity");
        // Clearing the lowest set bit leaves 0 exactly for 0 and the powers of two: 8 & 7 is 0,
        // while 6 & 5 is 4.
        if (list.capacity & (list.capacity - 1)) finding(where, "list capacity not a power of two");
        // Runs to the capacity, not the size, so the spare images behind the last one in use must
        // be consistent too. None may be a view, which is why the operations insert shared images
        // only into a local list.
        for (uint32_t i = 0; i < list.capacity; ++i) check_image(list.data[i], where, false);
    }

    void check_all() {
        // Every slot is checked, not just those the step named, so damage done to an uninvolved
        // image shows right after the operation that caused it.
        for (const Image& image : u_) check_image(image, "unsigned char slot", false);
        for (const auto& image : i_) check_image(image, "int slot", false);
        for (const auto& image : f_) check_image(image, "float slot", false);
        for (const auto& image : d_) check_image(image, "double slot", false);
        for (const List& list : lists_) check_list(list, "list slot");
    }

    // --- Arguments -------------------------------------------------------------

    struct Size4 {
        uint32_t w, h, d, c;
        uint64_t count() const { return product({w, h, d, c}); }
    };
    // Braces evaluate their elements from left to right, which fixes the order in which the four
    // dimensions are read. As arguments of a function call their order would be left to the
    // compiler.
    Size4 size4() { return {in_.dimension(), in_.dimension(), in_.dimension(), in_.dimension()}; }

    template <typename T>
    T value() {
        if constexpr (std::is_same_v<T, unsigned char>) return in_.byte();
        else if constexpr (std::is_same_v<T, int>) return in_.coordinate();
        else return T(in_.real());
    }

    // A colour for an image of `channels` channels, or null.
    std::vector<unsigned char> colour_values(uint32_t channels) {
        // An empty image has 0 channels; keeping one element makes the data pointer non-null, so
        // that only colour_or_null decides whether a null colour is passed.
        std::vector<unsigned char> colour(std::max<uint32_t>(channels, 1));
        for (auto& v : colour) v = in_.byte();
        return colour;
    }
    const unsigned char* colour_or_null(std::vector<unsigned char>& colour) {
        // The pointer leads into the caller's vector, which therefore has to stay alive and
        // unchanged until the library call has ended.
        return in_.pick(8) == 0 ? nullptr : colour.data();
    }

    // --- Operations ------------------------------------------------------------

    void step() {
        // Choices 47 to 63 reach the default and do nothing. A new operation can take one of them
        // without moving the others; renumbering a case would give existing inputs another
        // meaning.
        switch (in_.pick(64)) {
        // The tag carries only a type: decltype(tag) selects the element type for which the
        // operation is instantiated, and its value is ignored.
        case 0: return for_type([&](auto tag) { construct<decltype(tag)>(true); });
        case 1: return for_type([&](auto tag) { construct<decltype(tag)>(false); });
        case 2: return for_type([&](auto tag) { reassign<decltype(tag)>(false); });
        case 3: return for_type([&](auto tag) { reassign<decltype(tag)>(true); });
        case 4: return assign_from_pointer();
        case 5: return for_type([&](auto tag) { copy_between<decltype(tag)>(); });
        case 6: return for_type([&](auto tag) { fill<decltype(tag)>(); });
        case 7: return convert();
        case 8: return arithmetic();
        case 9: return for_type([&](auto tag) { view_of_slot<decltype(tag)>(); });
        case 10: return shared_assign();
        case 11: return statistics();
        case 12: return crop(false);
        case 13: return crop(true);
        case 14: return attempt("mirror", false, [&] { u().mirror(); });
        case 15: return channel_view_of_slot();
        case 16: return get_resize();
        case 17: return resize_in_place(u());
        case 18: return resize_double();
        // Operations listed under two numbers are chosen twice as often as the rest.
        case 19: case 20: return draw_image(in_.pick(4));
        case 21: return draw_float_image();
        case 22: case 23: return draw_masked_image();
        case 24: return draw_rectangle(u());
        case 25: return draw_box(u());
        case 26: case 27: return draw_ellipse(u());
        case 28: return draw_line(u());
        case 29: case 30: return draw_text_with_height(in_.pick(4));
        case 31: return draw_text_with_list();
        case 32: return draw_text_with_views();
        case 33: return get_font();
        case 34: return list_assign();
        case 35: return list_assign_images();
        case 36: case 37: return list_insert_image();
        case 38: return list_insert_list();
        case 39: return list_copy();
        case 40: return deriche(u());
        case 41: return blur(u());
        case 42: return erosion_with_mask();
        case 43: return erosion_with_square();
        case 44: return noise(u());
        case 45: return plasma(u());
        case 46: return projections();
        default: return;
        }
    }

    template <typename Action>
    void for_type(Action&& action) {
        // The action is compiled for all four element types, so it may use only what each of the
        // four kinds of image offers.
        switch (in_.pick(4)) {
        case 0: return action((unsigned char)0);
        case 1: return action(int{0});
        case 2: return action(float{0});
        default: return action(double{0});
        }
    }

    // Dimensions that are small, or too large to represent (which must be
    // refused); false for the real but large ones the program avoids.
    template <typename T>
    bool usable(const Size4& size, bool& refused) {
        // The flag is set before the result is known, so it is valid on both outcomes. Callers
        // pass it on as may_refuse, and as must_refuse where the request cannot be met in any
        // other way.
        const Request request = classify<T>(size.count());
        refused = request == Request::refused;
        return request != Request::avoided;
    }

    template <typename T>
    void construct(bool with_value) {
        // Slot, size and value are read before the size is judged, so an operation skipped for its
        // size uses up as much input as one that runs.
        Tavik<T>& target = slot<T>();
        const Size4 size = size4();
        const T v = value<T>();
        bool refused;
        if (!usable<T>(size, refused)) return;
        attempt("construct", refused, [&] {
            if (with_value) {
                // The image is built as a temporary and then moved, so a refused construction
                // leaves the slot's old image in place.
                target = Tavik<T>(size.w, size.h, size.d, size.c, v);
            } else {
                Tavik<T> made(size.w, size.h, size.d, size.c);
                // The three fill values differ in most cases, which makes misplaced elements
                // visible: v = 200 gives 200, 100 and 66 for unsigned char.
                made.fill(v, T(v / 2), T(v / 3));
                target = std::move(made);
            }
        }, refused);
    }

    template <typename T>
    void reassign(bool with_value) {
        Tavik<T>& target = slot<T>();
        const Size4 size = size4();
        const T v = value<T>();
        bool refused;
        if (!usable<T>(size, refused)) return;
        attempt("assign", refused, [&] {
            // Unlike construct, this changes the slot's existing image in place, so the library
            // has to cope with its old buffer and size. If assign throws in the second form, fill
            // is not reached.
            if (with_value) target.assign(size.w, size.h, size.d, size.c, v);
            else target.assign(size.w, size.h, size.d, size.c).fill(v);
        }, refused);
    }

    // Copies of another image's buffer under new dimensions, never more
    // elements than the buffer holds.
    void assign_from_pointer() {
        const uint32_t a = in_.pick(4), b = in_.pick(4);
        const Size4 size = size4();
        // An image is not assigned from its own buffer here. This return also skips the double
        // half below, and its reads.
        if (a == b) return;
        bool refused;
        if (!usable<unsigned char>(size, refused)) return;
        // The library is told only a pointer and dimensions and cannot know where the buffer ends,
        // so a size it may accept must fit into the source. A size that has to be refused may go
        // beyond it, because refusing must come before any element is read.
        if (!refused && size.count() > u_[b].size()) return;
        attempt("assign from a pointer", refused, [&] {
            // The last argument asks for a copy; shared_assign passes true at the same place to
            // get a view. Refusal is demanded only for a source with a buffer, so a null pointer
            // with a huge size may be accepted.
            u_[a].assign(u_[b].data, size.w, size.h, size.d, size.c, false);
        }, refused && u_[b].data != nullptr);
        const uint32_t x = in_.pick(2), y = in_.pick(2);
        // The size and its verdict are reused for double. That holds because a count too large for
        // bytes is too large for 8-byte elements as well, and the other counts must fit the source
        // slot.
        if (x == y || (!refused && size.count() > d_[y].size())) return;
        attempt("assign double values", refused, [&] {
            d_[x].assign(d_[y].data, size.w, size.h, size.d, size.c);
        }, refused);
    }

    template <typename T>
    void copy_between() {
        const uint32_t a = in_.pick(2), b = in_.pick(2);
        Tavik<T>* pair[2];
        // Unsigned char pairs one of slots 0 and 1 with one of slots 2 and 3, so its two images
        // always differ. For the other types both choices come from the same two slots and may
        // coincide.
        if constexpr (std::is_same_v<T, unsigned char>) pair[0] = &u_[a], pair[1] = &u_[b + 2];
        else pair[0] = &slot_at<T>(a), pair[1] = &slot_at<T>(b);
        Tavik<T>& target = *pair[0];
        // A false flag makes the source the target itself, so copying, moving and swapping an
        // image with itself are run too. Whatever a move leaves behind must still pass check_all.
        Tavik<T>& source = *pair[in_.flag()];
        attempt("copy", false, [&] {
            switch (in_.pick(5)) {
            case 0: target = source; break;
            case 1: target = std::move(source); break;
            case 2: target.swap(source); break;
            case 3: target = source.get_owned_copy(); break;
            default: {
                Tavik<T> copy(source);
                target = std::move(copy);
            }
            }
        });
    }

    template <typename T>
    void fill() {
        Tavik<T>& target = slot<T>();
        // Declarators of one declaration are initialised in order, so a, b and c are read in a
        // fixed order. The same holds for the coordinate lists further down.
        const T a = value<T>(), b = value<T>(), c = value<T>();
        attempt("fill", false, [&] {
            switch (in_.pick(3)) {
            case 0: target.fill(a); break;
            case 1: target.fill(a, b, c); break;
            default: target = Tavik<T>::make_vector(a, b, c);
            }
        });
    }

    void convert() {
        const uint32_t k = in_.pick(2);
        Image& image = u();
        attempt("convert", false, [&] {
            // The first three cases read from one slot and write to another type's; the last goes
            // back and is the only one that changes the unsigned char slot.
            switch (in_.pick(4)) {
            case 0: i_[k] = Tavik<int>(image); break;
            case 1: f_[k] = Tavik<float>(image); break;
            case 2: f_[k] = Tavik<float>(d_[in_.pick(2)]); break;
            default: image = Image(i_[k]);
            }
        });
    }

    void arithmetic() {
        const uint32_t k = in_.pick(2);
        Image& image = u();
        // Divisors are used as read, zero included: dividing by one has to end in a result or in
        // one of the library's exceptions.
        const int divisor = in_.coordinate();
        const float real_divisor = in_.real();
        attempt("arithmetic", false, [&] {
            switch (in_.pick(4)) {
            case 0: i_[k] = image / divisor; break;
            case 1: f_[k] = image / real_divisor; break;
            // The two operands may have different sizes as well as element types, since nothing
            // here makes the slots match.
            case 2: image -= f_[k]; break;
            default: f_[k].multiply(image);
            }
        });
    }

    // A view made by the view constructor over part of a slot's buffer.
    template <typename T>
    void view_of_slot() {
        Tavik<T>& owner = slot<T>();
        const Size4 size = size4();
        bool refused;
        if (!usable<T>(size, refused)) return;
        // A view has no buffer of its own, so a size that may be accepted must stay within the
        // owner's elements, or later work through the view would leave the buffer.
        if (!refused && size.count() > owner.size()) return;
        // The optional lets the view be constructed inside attempt and still be there afterwards.
        // It ends with this step, before the owner can be changed by another operation.
        std::optional<Tavik<T>> view;
        attempt("view", refused, [&] { view.emplace(owner.data, size.w, size.h, size.d, size.c); },
                refused && owner.data != nullptr);
        // After a refusal the optional is empty; an empty image takes the view's place, so the
        // work below goes on and reads its arguments as usual.
        if (!view) view.emplace();
        if constexpr (std::is_same_v<T, unsigned char>) work_on_view(*view, &owner);
        else work_on_typed_view(*view, owner);
    }

    // A view made by assign(pointer, ..., shared).
    void shared_assign() {
        const uint32_t b = in_.pick(4);
        const Size4 size = size4();
        bool refused;
        if (!usable<unsigned char>(size, refused)) return;
        if (!refused && size.count() > u_[b].size()) return;
        // Starts empty, so no optional is needed: if assign refuses, work_on_view still receives
        // an image.
        Image view;
        attempt("assign shared", refused, [&] { view.assign(u_[b].data, size.w, size.h, size.d, size.c, true); },
                refused && u_[b].data != nullptr);
        work_on_view(view, &u_[b]);
    }

    // Operations on a view of a non-unsigned-char slot: the generic members.
    template <typename T>
    void work_on_typed_view(Tavik<T>& view, Tavik<T>& owner) {
        const T v = value<T>();
        const Size4 size = size4();
        bool refused;
        if (!usable<T>(size, refused)) return;
        // Only the assign case uses the size, yet the flag covers all four, so it can merely
        // permit a refusal and not demand one.
        attempt("typed view", refused, [&] {
            switch (in_.pick(4)) {
            case 0: view.fill(v); break;
            case 1: view.assign(size.w, size.h, size.d, size.c); break;
            case 2: view = view.get_owned_copy(); break;
            default: {
                Tavik<T> copy(view);  // another view of the same buffer
                check_image(copy, "copy of a view", true);
            }
            }
        });
        check_image(view, "typed view", true);
        // Work through a view must not free or resize the owner's buffer; reading both its ends
        // under the address sanitizer would show it.
        check_image(owner, "owner of a typed view", false);
    }

    // Any operation on an unsigned char view of `owner`'s buffer (or on an
    // empty image). Other images used with it never share that buffer.
    void work_on_view(Image& view, const Image* owner) {
        uint32_t other = in_.pick(4);
        // Moves on to the next slot, from 3 round to 0, when the choice falls on the owner, so
        // partner and view do not overlap.
        if (&u_[other] == owner) other = (other + 1) % 4;
        Image& partner = u_[other];
        switch (in_.pick(16)) {
        case 0: {
            const unsigned char v = in_.byte();
            attempt("view fill", false, [&] { view.fill(v); });
            break;
        }
        case 1: {
            const Size4 size = size4();
            bool refused;
            if (!usable<unsigned char>(size, refused)) break;
            attempt("view assign", refused, [&] { view.assign(size.w, size.h, size.d, size.c); });
            break;
        }
        // The partner is a slot, so after the swap it must own its buffer, or check_all reports a
        // view there.
        case 2: attempt("view swap", false, [&] { view.swap(partner); }); break;
        case 3: attempt("view copy", false, [&] { view = partner; }); break;
        // The slot has to receive a copy of the elements; taking over the view's pointer would
        // leave it shared after the view is gone.
        case 4: attempt("copy from view", false, [&] { partner = view; }); break;
        case 5: attempt("view detach", false, [&] { view.assign(); }); break;
        case 6: attempt("view mirror", false, [&] { view.mirror(); }); break;
        case 7: resize_in_place(view); break;
        case 8: draw_image_on(view, partner); break;
        case 9: draw_rectangle(view); break;
        case 10: draw_ellipse(view); break;
        case 11: draw_line(view); break;
        case 12: deriche(view); break;
        case 13: noise(view); break;
        case 14: plasma(view); break;
        // Only a view with elements is drawn on, so draw_text_on does not take its sizing path
        // here. The font heights run from 13 to 42.
        case 15: if (!view.is_empty()) draw_text_on(view, 13 + in_.pick(30)); break;
        default: break;
        }
        check_image(view, "view", true);
        if (owner != nullptr) check_image(*owner, "owner of a view", false);
    }

    void statistics() {
        const Image& image = u();
        const bool variance = in_.flag();
        attempt("sum", false, [&] { (void)image.sum(); });
        attempt("statistics", false, [&] {
            const TavikStats stats(image, variance);
            // Written as a negated comparison so that a NaN in either bound is a finding as well.
            // For an empty image the constructor may throw, or else must still keep the bounds in
            // order.
            if (!(stats.min <= stats.max)) finding("statistics", "minimum above maximum");
        });
    }

    void crop(bool box) {
        const Image& image = u();
        Image& target = u();
        int32_t start[4], end[4];
        // All eight coordinates are read even for the plane form, which replaces four of them
        // below, so both forms use the same input layout.
        for (int axis = 0; axis < 4; ++axis) {
            start[axis] = in_.coordinate();
            end[axis] = in_.coordinate();
        }
        const bool border = in_.flag();
        if (!box) {  // the plane form spans all slices and channels
            start[2] = start[3] = 0;
            // A depth of 3 gives an end of 2. An empty image gives -1, that is an extent of 0,
            // which counts as empty and not as reversed.
            end[2] = int32_t(image.depth) - 1;
            end[3] = int32_t(image.channels) - 1;
        }
        // An end before its start describes no representable box.
        uint64_t extent[4];
        bool reversed = false;
        for (int axis = 0; axis < 4; ++axis) {
            // Taken in 64 bits, because from INT_MIN to INT_MAX the extent is 4294967296. From 5
            // to 4 it is 0, an empty box; from 5 to 3 it is -1 and the box is reversed.
            const int64_t n = int64_t(end[axis]) - start[axis] + 1;
            reversed |= n < 0;
            extent[axis] = n < 0 ? 0 : uint64_t(n);
        }
        const uint64_t count = product({extent[0], extent[1], extent[2], extent[3]});
        // An extent of 2^32 is no dimension, and may be refused even where
        // another axis is empty.
        const bool unrepresentable = std::any_of(extent, extent + 4, [](uint64_t e) { return e > UINT32_MAX; });
        const Request request =
            reversed || unrepresentable ? Request::refused : classify<unsigned char>(count);
        // A box that is real but large is skipped only if the image has elements to crop. On an
        // empty image it is tried, and may then be refused, since the request is not small.
        if (request == Request::avoided && !image.is_empty()) return;
        Image result;
        attempt(box ? "get_crop" : "plane get_crop", request != Request::small, [&] {
            result = box ? image.get_crop(start[0], start[1], start[2], start[3], end[0], end[1], end[2], end[3],
                                          border)
                         : image.get_crop(start[0], start[1], end[0], end[1]);
        });
        check_image(result, "crop", false);
        // An empty result is accepted without a look at the box, as it is also what a refused call
        // leaves behind.
        if (!result.is_empty() && !reversed &&
            (result.width != extent[0] || result.height != extent[1] || result.depth != extent[2] ||
             result.channels != extent[3])) {
            finding("get_crop", "result size differs from the box");
        }
        // Moved only now because image and target may be the same slot, and the checks above have
        // to see the untouched result. After a refusal the target becomes empty.
        target = std::move(result);
    }

    void channel_view_of_slot() {
        // The channel numbers are not limited to those the image has, nor put in order, so ranges
        // out of bounds or reversed must be turned down by the library.
        const uint32_t c0 = in_.dimension(), c1 = in_.dimension();
        const bool single = in_.flag();
        if (in_.flag()) {
            Tavik<float>& owner = f_[in_.pick(2)];
            std::optional<Tavik<float>> view;
            attempt("float get_shared_channels", false,
                    [&] { view.emplace(single ? owner.get_shared_channel(c0) : owner.get_shared_channels(c0, c1)); });
            if (!view) view.emplace();
            work_on_typed_view(*view, owner);
            return;
        }
        Image& owner = u();
        std::optional<Image> view;
        attempt("get_shared_channels", false,
                [&] { view.emplace(single ? owner.get_shared_channel(c0) : owner.get_shared_channels(c0, c1)); });
        if (!view) view.emplace();
        work_on_view(*view, &owner);
    }

    // The target size of a resize: a negative value is a percentage of the
    // current size, taken once in 64 bits and once in 32 bits (the two agree
    // unless the product wraps); `raise_zero` lifts a 0 percentage to 1.
    static void resize_targets(const int32_t requested[4], const uint32_t current[4], bool raise_zero,
                               uint64_t wide[4], uint64_t narrow[4]) {
        for (int axis = 0; axis < 4; ++axis) {
            const int32_t r = requested[axis];
            if (r >= 0) {
                // A size given outright is the same in both readings. A requested 0 ends here as
                // well, so raise_zero does not touch it.
                wide[axis] = narrow[axis] = uint32_t(r);
                continue;
            }
            // Widened before the sign is changed, because the negative of INT_MIN does not fit
            // into 32 bits.
            const uint64_t percent = uint64_t(-int64_t(r));
            wide[axis] = percent * current[axis] / 100;
            // The product wraps here on purpose. For -150 of 200 both readings give 300; for
            // -200000000 of 100 the wide one gives 200000000, while the narrow product wraps to
            // 2820130816 and gives 28201308.
            narrow[axis] = uint32_t(uint32_t(percent) * current[axis]) / 100;
            if (raise_zero) {
                // One percent of 50 is 50 / 100, which is 0 in integers, and becomes 1.
                wide[axis] = std::max<uint64_t>(wide[axis], 1);
                narrow[axis] = std::max<uint64_t>(narrow[axis], 1);
            }
        }
    }

    // Whether every image a resize may make, the result and the images
    // after each axis's pass, is small or must be refused.
    template <typename T>
    static bool resize_within_limits(const int32_t requested[4], const uint32_t current[4], bool raise_zero,
                                     bool& may_refuse) {
        uint64_t wide[4], narrow[4];
        resize_targets(requested, current, raise_zero, wide, narrow);
        // A dimension beyond 32 bits may be refused even where another axis
        // is 0 and the result would be empty.
        may_refuse = std::any_of(wide, wide + 4, [](uint64_t dimension) { return dimension > UINT32_MAX; });
        // A requested 0 makes the result empty, so no pass needs a limit; may_refuse keeps what
        // the wide dimensions set above.
        if (std::count(requested, requested + 4, 0) > 0) return true;
        // A result too large to represent is refused before any pass runs.
        if (classify<T>(product({wide[0], wide[1], wide[2], wide[3]})) == Request::refused) {
            may_refuse = true;
            return true;
        }
        // Both readings must stay within the limits, so the verdict does not depend on the width
        // in which the library computes a percentage.
        for (const uint64_t* target : {wide, narrow}) {
            for (int passes = 1; passes <= 4; ++passes) {
                uint64_t stage[4];
                // After a pass the axes before it have their new size and the rest the old one.
                // Going from 100 x 100 x 1 x 3 to 200 x 1 x 1 x 3 ends with 600 elements but
                // passes through 200 x 100 x 1 x 3 = 60000, more than the program allows.
                for (int axis = 0; axis < 4; ++axis) stage[axis] = axis < passes ? target[axis] : current[axis];
                const Request request = classify<T>(product({stage[0], stage[1], stage[2], stage[3]}));
                if (request == Request::avoided) return false;
                may_refuse |= request == Request::refused;
            }
        }
        return true;
    }

    void get_resize() {
        const Image& image = u();
        Image& target = u();
        int32_t requested[4];
        for (int32_t& r : requested) r = in_.coordinate();
        static constexpr uint32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFFu};
        const uint32_t mode = modes[in_.pick(8)];
        const int32_t border = in_.coordinate();
        const uint32_t current[4] = {image.width, image.height, image.depth, image.channels};
        bool may_refuse = false;
        // Zero percentages count as 1 here and stay 0 for resize_in_place; the limits have to
        // follow the rule of the call that is made.
        if (!resize_within_limits<unsigned char>(requested, current, true, may_refuse)) return;
        Image result;
        attempt("get_resize", may_refuse, [&] {
            result = image.get_resize(requested[0], requested[1], requested[2], requested[3], mode, border);
        });
        check_image(result, "get_resize", image.shared);
        // A result that is itself a view stays local and ends with this step, since a slot must
        // own its buffer.
        if (!result.shared) target = std::move(result);
    }

    // Takes the image as a parameter because it serves both slots and views; the caller checks the
    // image afterwards.
    void resize_in_place(Image& image) {
        int32_t requested[4];
        for (int32_t& r : requested) r = in_.coordinate();
        const uint32_t mode = in_.pick(7);
        const uint32_t current[4] = {image.width, image.height, image.depth, image.channels};
        bool may_refuse = false;
        if (!resize_within_limits<unsigned char>(requested, current, false, may_refuse)) return;
        attempt("resize", may_refuse,
                [&] { image.resize(requested[0], requested[1], requested[2], requested[3], mode); });
    }

    void resize_double() {
        Tavik<double>& image = d_[in_.pick(2)];
        Tavik<double>& target = d_[in_.pick(2)];
        int32_t requested[4];
        for (int32_t& r : requested) r = in_.coordinate();
        const bool in_place = in_.flag();
        // The call in place passes only two sizes, so the limits are computed with the other two
        // at 100 percent, which leaves depth and channels as they are. The values read for them
        // are dropped, but were still consumed.
        if (in_place) requested[2] = requested[3] = -100;
        const uint32_t current[4] = {image.width, image.height, image.depth, image.channels};
        bool may_refuse = false;
        if (!resize_within_limits<double>(requested, current, !in_place, may_refuse)) return;
        attempt("double resize", may_refuse, [&] {
            if (in_place) {
                image.resize(requested[0], requested[1]);
            } else {
                Tavik<double> result = image.get_resize(requested[0], requested[1], requested[2], requested[3]);
                target = std::move(result);
            }
        });
    }

    // The second choice may name slot a again, so an image is also drawn onto itself, with source
    // and target overlapping.
    void draw_image(uint32_t a) { draw_image_on(u_[a], u_[in_.pick(4)]); }

    // `sprite` is `image` itself or an image of another buffer.
    void draw_image_on(Image& image, const Image& sprite) {
        // Positions are not clipped to the image: a sprite may lie partly or wholly outside, and
        // the library has to clip it.
        const int32_t x = in_.coordinate(), y = in_.coordinate(), z = in_.coordinate(), c = in_.coordinate();
        const float opacity = in_.real();
        attempt("draw_image", false, [&] { image.draw_image(sprite, x, y, z, c, opacity); });
    }

    void draw_float_image() {
        Image& image = u();
        const Tavik<float>& sprite = f_[in_.pick(2)];
        const int32_t x = in_.coordinate(), y = in_.coordinate(), z = in_.coordinate(), c = in_.coordinate();
        const float opacity = in_.real();
        attempt("draw_image of floats", false, [&] { image.draw_image(sprite, x, y, z, c, opacity); });
    }

    void draw_masked_image() {
        const uint32_t a = in_.pick(4);
        Image& image = u_[a];
        const Image& sprite = u_[in_.pick(4)];
        uint32_t m = in_.pick(5);
        // The mask never shares the instance's buffer; a fifth choice makes a
        // mask of the sprite's size with values 0, 1 and others.
        Image made;
        const uint32_t mask_channels = 1 + in_.pick(4);
        // Choosing the instance's own slot falls back to the made mask. The sprite's slot is still
        // allowed, so a sprite can be its own mask.
        if (m == a || m == 4) {
            const uint64_t count = product({sprite.width, sprite.height, sprite.depth, mask_channels});
            // If the mask would exceed the limit, made stays empty and the drawing is tried with a
            // mask without elements.
            if (count <= max_elements) {
                const unsigned char low = in_.pick(3), high = in_.byte();
                attempt("make mask", false, [&] {
                    made.assign(sprite.width, sprite.height, sprite.depth, mask_channels);
                    made.fill(low, 1, high);
                });
            }
        }
        // A mask from a slot need not have the sprite's size, so the library must cope with a
        // mismatch or refuse it.
        const Image& mask = (m == a || m == 4) ? made : u_[m];
        const int32_t x = in_.coordinate(), y = in_.coordinate(), z = in_.coordinate(), c = in_.coordinate();
        const float opacity = in_.real();
        attempt("masked draw_image", false, [&] { image.draw_image(sprite, mask, x, y, z, c, opacity); });
    }

    void draw_rectangle(Image& image) {
        const int32_t x0 = in_.coordinate(), y0 = in_.coordinate(), x1 = in_.coordinate(), y1 = in_.coordinate();
        std::vector<unsigned char> colour = colour_values(image.channels);
        const unsigned char* color = colour_or_null(colour);
        const float opacity = in_.real();
        attempt("draw_rectangle", false, [&] { image.draw_rectangle(x0, y0, x1, y1, color, opacity); });
    }

    void draw_box(Image& image) {
        int32_t corner[8];
        for (int32_t& v : corner) v = in_.coordinate();
        const unsigned char v = in_.byte();
        const float opacity = in_.real();
        attempt("draw_rectangle box", false, [&] {
            image.draw_rectangle(corner[0], corner[1], corner[2], corner[3], corner[4], corner[5], corner[6],
                                 corner[7], v, opacity);
        });
    }

    void draw_ellipse(Image& image) {
        const int32_t x0 = in_.coordinate(), y0 = in_.coordinate();
        // Radii and direction go in as read, with no filter for zero or negative values, so each
        // must lead to a drawing or a legal refusal.
        const float r1 = in_.real(), r2 = in_.real(), ru = in_.real(), rv = in_.real();
        std::vector<unsigned char> colour = colour_values(image.channels);
        const unsigned char* color = colour_or_null(colour);
        const float opacity = in_.real();
        attempt("draw_ellipse", false, [&] { image.draw_ellipse(x0, y0, r1, r2, ru, rv, color, opacity); });
    }

    void draw_line(Image& image) {
        const int32_t x0 = in_.coordinate(), y0 = in_.coordinate(), x1 = in_.coordinate(), y1 = in_.coordinate();
        std::vector<unsigned char> colour = colour_values(image.channels);
        const unsigned char* color = colour_or_null(colour);
        static constexpr uint32_t patterns[] = {0xFFFFFFFFu, 0xAAAAAAAAu, 0, 1, 0x80000000u};
        // Only the chosen side is evaluated: either an entry of the table or any 32 bits taken
        // directly from the input.
        const uint32_t pattern = in_.flag() ? patterns[in_.pick(5)] : in_.raw32();
        const float opacity = in_.real();
        attempt("draw_line", false, [&] { image.draw_line(x0, y0, x1, y1, color, pattern, opacity); });
    }

    // Text drawn into an empty image sizes the image from the position, so
    // positions there stay small; a negative one may ask for a wrapped width,
    // which must be refused.
    template <typename Font>
    void draw_text_on(Image& image, const Font& font) {
        const bool sizing = image.is_empty();
        // For an empty image the position runs from -8 to 39, so that its size stays bounded and
        // the negative case still occurs.
        const int32_t x0 = sizing ? int32_t(in_.pick(48)) - 8 : in_.coordinate();
        const int32_t y0 = sizing ? int32_t(in_.pick(48)) - 8 : in_.coordinate();
        // Built outside attempt, so its allocation is not counted as the library's, and kept in a
        // local because the call receives a pointer into it.
        const std::string text = in_.text(sizing ? 12 : 40);
        const bool null_text = in_.pick(16) == 0;
        // One value per channel of the instance; an empty one takes the
        // channels of the font's space glyph, at most 4 here.
        std::vector<unsigned char> foreground = colour_values(std::max<uint32_t>(image.channels, 4));
        std::vector<unsigned char> background = colour_values(std::max<uint32_t>(image.channels, 4));
        const unsigned char* fg = in_.flag() ? foreground.data() : nullptr;
        const unsigned char* bg = in_.flag() ? background.data() : nullptr;
        const float opacity = in_.flag() ? 1.0f : in_.real();
        attempt("draw_text", sizing && (x0 < 0 || y0 < 0), [&] {
            // The font is a height or a list of glyphs; its type selects the library's overload,
            // and the rest of the test is the same for both.
            image.draw_text(null_text ? nullptr : text.c_str(), x0, y0, fg, bg, font, opacity);
        });
    }

    void draw_text_with_height(uint32_t a) {
        static constexpr uint32_t heights[] = {0, 11, 12, 13, 17, 19, 24, 25, 32, 38, 39, 57, 0xFFFFFFFFu};
        // The bound equals the number of table entries and has to change with it; the same goes
        // for the tables of resize modes, line patterns and axes.
        const uint32_t height = in_.flag() ? heights[in_.pick(13)] : in_.dimension();
        draw_text_on(u_[a], height);
    }

    void draw_text_with_list() {
        Image& image = u();
        const List& font = lists_[in_.pick(2)];
        // A list of any images can serve as a font; large glyphs in an empty
        // instance would size it beyond the program's limits.
        if (image.is_empty()) {
            for (uint32_t g = 0; g < font.size; ++g) {
                // The limit of 4 channels also protects the colours: draw_text_on supplies only 4
                // values for an empty image, and a glyph with more channels would need more.
                if (font.data[g].width > 64 || font.data[g].height > 64 || font.data[g].channels > 4) return;
            }
        }
        draw_text_on(image, font);
    }

    // A font whose glyphs are views of the program's images.
    void draw_text_with_views() {
        // The list is local because its glyphs borrow the slots' buffers; it is gone before
        // check_all runs or a later step changes a slot.
        List font;
        const uint32_t glyphs = in_.pick(6);
        uint32_t a = in_.pick(4);
        for (uint32_t g = 0; g < glyphs; ++g) {
            const uint32_t b = in_.pick(4);
            // With g glyphs inserted so far the choice runs from 0 to g + 1, and so includes one
            // position behind the end, which the library has to handle.
            const uint32_t position = in_.pick(g + 2);
            attempt("insert shared", false, [&] { font.insert(u_[b], position, true); });
            check_list_with_views(font);
        }
        if (!u_[a].is_empty()) {
            // The instance must not be one of the glyphs' buffers.
            bool aliased = false;
            // A glyph views a whole slot, so sharing a buffer shows as equal start pointers. Empty
            // images have null pointers, which would compare equal without any overlap; an empty
            // instance is therefore handled by the other branch.
            for (uint32_t g = 0; g < font.size; ++g) aliased |= font.data[g].data == u_[a].data;
            if (aliased) return;
        } else {
            for (uint32_t g = 0; g < font.size; ++g) {
                if (font.data[g].width > 64 || font.data[g].height > 64 || font.data[g].channels > 4) return;
            }
        }
        draw_text_on(u_[a], font);
    }

    static void check_list_with_views(const List& list) {
        // Applies the size and pointer rules of check_list, but lets the images be views, which
        // check_list does not.
        if (list.size > list.capacity || (list.data == nullptr) != (list.capacity == 0)) {
            finding("insert shared", "list fields inconsistent");
        }
        for (uint32_t i = 0; i < list.capacity; ++i) check_image(list.data[i], "insert shared", true);
    }

    void get_font() {
        List& target = lists_[in_.pick(2)];
        const uint32_t height = in_.dimension();
        // Any height must be served or turned down with the library's exception; running out of
        // memory is not accepted, however large the number.
        attempt("get_font", false, [&] { target = List::get_font(height); });
    }

    void list_assign() {
        List& list = lists_[in_.pick(2)];
        const uint32_t n = in_.flag() ? in_.pick(256) : in_.dimension();
        // Counts whose capacity, the next power of two, exceeds 32 bits must be
        // refused; other large counts are real and avoided here.
        const bool refused = n > 0x80000000u;
        // A count of 0x80000000 still has a capacity of 2^31, so it could be made and is skipped;
        // 0x80000001 would need 2^32 and is tried.
        if (n > max_list_images && !refused) return;
        attempt("list assign", refused, [&] { list.assign(n); }, refused);
    }

    void list_assign_images() {
        List& list = lists_[in_.pick(2)];
        const uint32_t n = in_.pick(40);
        const Size4 size = size4();
        // The total is held to 65536 elements, for example 4 images of 16384. Above that the call
        // is made only if a single image is already too large to represent.
        if (product({n, size.count()}) > max_elements * 4) {
            if (classify<unsigned char>(size.count()) != Request::refused) return;
        }
        const bool refused = classify<unsigned char>(size.count()) == Request::refused;
        // With n = 0 no image is made, so a size that cannot be represented may pass; refusal is
        // demanded only from one image on.
        attempt("list assign images", refused, [&] { list.assign(n, size.w, size.h, size.d, size.c); },
                refused && n > 0);
    }

    void list_insert_image() {
        List& list = lists_[in_.pick(2)];
        const Image& image = u();
        // Half the choices lie near the list, from 0 to one place behind its end; the others take
        // an unfiltered number.
        const uint32_t position = in_.flag() ? in_.pick(list.size + 2) : in_.dimension();
        if (list.size >= max_list_images) return;
        // The last argument asks for a copy. A view in one of these lists would be reported by
        // check_list and could outlive its slot's buffer.
        attempt("list insert", false, [&] { list.insert(image, position, false); });
    }

    void list_insert_list() {
        List& list = lists_[in_.pick(2)];
        const List& other = lists_[in_.pick(2)];
        const uint32_t position = in_.flag() ? in_.pick(list.size + 2) : in_.dimension();
        // Added in 64 bits so that the sum cannot wrap. Both choices may name the same list, which
        // is then inserted into itself: 300 images may become 600, and 301 are skipped.
        if (uint64_t(list.size) + other.size > max_list_images) return;
        attempt("list insert list", false, [&] { list.insert(other, position); });
    }

    void list_copy() {
        List& target = lists_[in_.pick(2)];
        const List& source = lists_[in_.pick(2)];
        attempt("list copy", false, [&] {
            if (in_.flag()) {
                // Source and target may be the same list, so assignment to itself is covered; the
                // other branch goes through a copy constructed first.
                target = source;
            } else {
                List copy(source);
                target = copy;
            }
        });
    }

    void deriche(Image& image) {
        const float sigma = in_.real();
        static constexpr char axes[] = {'x', 'y', 'z', 'X', 'Y', 'Z', 'w', 0};
        // The table holds the axis letters in both cases, another letter and a zero; otherwise any
        // byte is passed, so unknown axes must be refused or ignored cleanly.
        const char axis = in_.flag() ? axes[in_.pick(8)] : char(in_.byte());
        attempt("deriche", false, [&] { image.deriche(sigma, axis); });
    }

    void blur(Image& image) {
        const float x = in_.real(), y = in_.real(), z = in_.real();
        attempt("blur", false, [&] { image.blur(x, y, z); });
    }

    void erosion_with_mask() {
        const Image& image = u();
        Image& target = u();
        const Image& mask = u();
        // The limit of 1048576 allows a full image of 16384 elements with a mask of 64. Image and
        // mask may be the same slot, which passes up to 1024 elements.
        if (product({image.size(), mask.size()}) > max_erosion_work) return;
        Image result;
        attempt("get_erosion", false, [&] { result = image.get_erosion(mask); });
        // The result is kept apart until the call is over, because the target may be the image or
        // the mask being read. If the call was refused, the target ends up empty.
        target = std::move(result);
    }

    void erosion_with_square() {
        const Image& image = u();
        Image& target = u();
        // A square of up to 9 x 9, or one whose size cannot be represented.
        const uint32_t n = in_.flag() ? in_.pick(10) : in_.dimension();
        // The side length at which this turns is 65536: its square is 4294967296, whereas 65535
        // squared is 4294836225 and fits. Sides from 10 to 65535 are therefore real but skipped.
        const bool refused = uint64_t(n) * n > largest_byte_size;
        if (!refused && (n > 9 || product({image.size(), uint64_t(n) * n}) > max_erosion_work)) return;
        Image result;
        attempt("get_erosion square", refused, [&] { result = image.get_erosion(n); });
        target = std::move(result);
    }

    void noise(Image& image) {
        const double sigma = in_.real64();
        attempt("noise", false, [&] { image.noise(sigma); });
    }

    // Scales and offsets of the order of the value range mostly, any value
    // sometimes (far beyond the range every centre is clamped).
    void plasma(Image& image) {
        const int32_t x0 = in_.coordinate(), y0 = in_.coordinate(), x1 = in_.coordinate(), y1 = in_.coordinate();
        const float opacity = in_.real();
        // The usual scales run from -2 to 2 in steps of 0.25, the usual offsets below from -16 to
        // 16 in steps of 0.5. The cast comes before the subtraction because an unsigned difference
        // would wrap instead of becoming negative.
        const double scale = in_.flag() ? (int(in_.pick(17)) - 8) / 4.0 : in_.real64();
        const double offset = in_.flag() ? (int(in_.pick(65)) - 32) / 2.0 : in_.real64();
        attempt("draw_plasma", false, [&] { image.draw_plasma(x0, y0, x1, y1, opacity, scale, offset); });
    }

    void projections() {
        const Image& image = u();
        Image& target = u();
        // The three positions are not limited to the image, so the library itself must deal with a
        // point outside it.
        const uint32_t x = in_.dimension(), y = in_.dimension(), z = in_.dimension();
        Image result;
        attempt("get_projections", false, [&] { result = image.get_projections(x, y, z); });
        target = std::move(result);
    }

    template <typename T>
    Tavik<T>& slot_at(uint32_t k) {
        // The index must suit the type: up to 3 for unsigned char, but only 0 or 1 for the other
        // arrays.
        if constexpr (std::is_same_v<T, unsigned char>) return u_[k];
        else if constexpr (std::is_same_v<T, int>) return i_[k];
        else if constexpr (std::is_same_v<T, float>) return f_[k];
        else return d_[k];
    }
};

template <typename T>
Tavik<T>& Program::slot() {
    // These bounds repeat the lengths of the slot arrays and must be changed together with them.
    return slot_at<T>(in_.pick(std::is_same_v<T, unsigned char> ? 4 : 2));
}

}  // namespace

void run_program(const uint8_t* data, size_t size, const Options& options) {
    // The interpreter is a temporary, so each input starts with empty slots and its images and
    // lists are destroyed before this returns. An input thus finds no images of an earlier one,
    // and what is still allocated afterwards can show up as a leak.
    Program(data, size, options).run();
}

}  // namespace tavik_fuzz
