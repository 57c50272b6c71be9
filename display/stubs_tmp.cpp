// Temporary definitions so that code written against the display links.
#include "display/display.h"
#include "display/timing.h"
#include "display/platform/headless/headless.h"

namespace tavik_library {
// Ignores its arguments, so members start with what their own declarations give them.
TavikDisplay::TavikDisplay(const Tavik<unsigned char>&, const char*, uint32_t, uint32_t, bool, bool) {}
TavikDisplay::~TavikDisplay() {}
// Like the other chaining methods here, returns the same object with its state unchanged, so
// chained calls still work.
TavikDisplay& TavikDisplay::assign(uint32_t, uint32_t, const char*, uint32_t, uint32_t, bool, bool) { return *this; }
TavikDisplay& TavikDisplay::reset() { return *this; }
TavikDisplay& TavikDisplay::display(const Tavik<unsigned char>&) { return *this; }
TavikDisplay& TavikDisplay::_render_image(const Tavik<unsigned char>&) { return *this; }
TavikDisplay& TavikDisplay::paint() { return *this; }
// Writes nothing through the target pointer; the caller's buffer keeps its previous contents.
void TavikDisplay::rescale_buffer(const uint32_t*, uint32_t, uint32_t, uint32_t*, uint32_t, uint32_t) {}
TavikDisplay& TavikDisplay::resize(int, int, bool) { return *this; }
TavikDisplay& TavikDisplay::move(int, int) { return *this; }
TavikDisplay& TavikDisplay::update_window_position() { return *this; }
// Reads neither the format nor the variable arguments, so a mismatch between them has no effect
// here.
TavikDisplay& TavikDisplay::set_title(const char*, ...) { return *this; }
uint32_t TavikDisplay::screen_width() { return 0; }
uint32_t TavikDisplay::screen_height() { return 0; }
void TavikDisplay::enter_fullscreen() {}
TavikDisplay& TavikDisplay::wait() { return *this; }
TavikDisplay& TavikDisplay::set_mouse(int, int) { return *this; }
TavikDisplay& TavikDisplay::show_mouse() { return *this; }
TavikDisplay& TavikDisplay::hide_mouse() { return *this; }
// An explicit specialization for unsigned char alone; it returns an empty image whatever position
// is asked for.
template <>
Tavik<unsigned char> Tavik<unsigned char>::get_projections(uint32_t, uint32_t, uint32_t) const { return {}; }
namespace tavik {
// Returns without sleeping and leaves the timer as it was, so a timer of 0 still counts as not
// started.
uint32_t wait(uint32_t, uint32_t&) { return 0; }
// Returns 1 because 0 is reserved for a timer not yet started; the value is constant, so
// differences between two calls are 0.
uint32_t milliseconds_now() { return 1; }
}  // namespace tavik
namespace platform {
void select_backend(Backend) {}
// The answer is fixed and does not depend on an earlier select_backend() call.
Backend selected_backend() { return Backend::x11; }
// Returns a null pointer and leaves the string untouched, so a caller must test the pointer before
// using it.
std::unique_ptr<Window> open_window(std::string&) { return nullptr; }
FrameExtents frame_extents() { return {}; }
bool current_mode(DisplayMode&) { return false; }
// False for every index, 0 included: a loop that enumerates until false ends before its first
// mode, with the output argument unwritten.
bool enumerate_mode(uint32_t, DisplayMode&) { return false; }
void change_mode(const DisplayMode&) {}
namespace headless {
void select(uint32_t, uint32_t) {}
// Null for every display, as is backdrop_of(), so the result must be checked before it is
// dereferenced.
HeadlessWindow* window_of(const TavikDisplay&) { return nullptr; }
HeadlessWindow* backdrop_of(const TavikDisplay&) { return nullptr; }
void set_modes(const std::vector<DisplayMode>&) {}
// A value-initialised mode, independent of what set_modes() or change_mode() received;
// mode_changes() likewise stays 0.
DisplayMode mode() { return {}; }
uint32_t mode_changes() { return 0; }
int32_t pointer_x() { return 0; }
int32_t pointer_y() { return 0; }
uint32_t window_count() { return 0; }
// Only initialises window_ from w; neither the start nor the end of a Burst calls anything on the
// window.
Burst::Burst(HeadlessWindow& w) : window_(w) {}
Burst::~Burst() {}
HeadlessWindow::~HeadlessWindow() {}
void HeadlessWindow::move_pointer(int32_t, int32_t) {}
void HeadlessWindow::press_button(Button) {}
void HeadlessWindow::release_button(Button) {}
void HeadlessWindow::press_key(uint32_t) {}
void HeadlessWindow::release_key(uint32_t) {}
void HeadlessWindow::turn_wheel(int32_t) {}
void HeadlessWindow::resize(uint32_t, uint32_t) {}
void HeadlessWindow::move(int32_t, int32_t) {}
void HeadlessWindow::close() {}
void HeadlessWindow::expose() {}
// The empty vector agrees with the presented size of 0 by 0, so indexing it by width and height
// visits no element.
std::vector<uint32_t> HeadlessWindow::pixels() { return {}; }
uint32_t HeadlessWindow::presented_width() { return 0; }
uint32_t HeadlessWindow::presented_height() { return 0; }
uint32_t HeadlessWindow::present_count() { return 0; }
std::string HeadlessWindow::caption() { return {}; }
bool HeadlessWindow::visible() { return false; }
bool HeadlessWindow::framed() { return false; }
bool HeadlessWindow::cursor_visible() { return false; }
int32_t HeadlessWindow::client_x() { return 0; }
int32_t HeadlessWindow::client_y() { return 0; }
uint32_t HeadlessWindow::client_width() { return 0; }
uint32_t HeadlessWindow::client_height() { return 0; }
bool HeadlessWindow::focused() { return false; }
void HeadlessWindow::settle() {}
void HeadlessWindow::create(const WindowSpec&) {}
void HeadlessWindow::begin_event_loop() {}
// Reports no event and leaves the argument unwritten, so a loop that drains events ends at once.
bool HeadlessWindow::next_event(Event&) { return false; }
void HeadlessWindow::drop_pending(EventKind) {}
void HeadlessWindow::quit() {}
void HeadlessWindow::show(bool) {}
// Value-initialised, and unaffected by set_outer_position() and set_outer_size(), which store
// nothing.
Rect HeadlessWindow::outer_rect() { return {}; }
void HeadlessWindow::set_outer_position(int32_t, int32_t) {}
void HeadlessWindow::set_outer_size(uint32_t, uint32_t) {}
void HeadlessWindow::set_caption(const char*) {}
void HeadlessWindow::raise_and_focus() {}
void HeadlessWindow::set_cursor_visible(bool) {}
void HeadlessWindow::warp_pointer(int32_t, int32_t) {}
void HeadlessWindow::send_set_cursor() {}
// Does not read the pixels; present_count() stays 0 and pixels() stays empty after it.
void HeadlessWindow::present(const uint32_t*, uint32_t, uint32_t) {}
}  // namespace headless
}  // namespace platform
}  // namespace tavik_library
