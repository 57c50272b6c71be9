#include "tavik/image/plain_paths_p.h"

#include <atomic>

namespace tavik_library::detail {

namespace {
// Read by every thread of a filter, set only while no filter runs.
std::atomic<bool> plain_only{false};
}  // namespace

bool plain_paths_only() { return plain_only.load(std::memory_order_relaxed); }
void set_plain_paths_only(bool plain) { plain_only.store(plain, std::memory_order_relaxed); }

}  // namespace tavik_library::detail
