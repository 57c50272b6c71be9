// Linked into the soak executables. The address sanitizer's quarantine holds
// freed blocks back, so resident memory would grow by its size whatever the
// program does; without it the allocator reuses blocks and the figure shows
// the program's own growth.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}
