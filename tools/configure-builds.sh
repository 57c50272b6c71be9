# The configure lines of the builds that tools/test.sh and tools/soak.sh
# share, sourced by both so that the two never drift apart. Run from the top
# of the tree.

# Any build folder, with warnings as errors: folder, then options.
configure() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -G Ninja -DTAVIK_WERROR=ON "$@" >/dev/null
}

# The sanitized builds optimise at -O1: they compile a third faster than at
# -O2, and the tests still run quickly. No result depends on the level (the
# library is built with -ffp-contract=off).
# The tests' own code is compiled at -O0: it compiles in half the time, and
# nearly all of the tests' time is spent in the library and in the programs
# and servers they drive.
sanitized_build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG"
                      -DTAVIK_TEST_COMPILE_OPTIONS=-O0)

# build/asan: every suite and the game under AddressSanitizer and
# UndefinedBehaviorSanitizer.
configure_asan() {
    configure build/asan "${sanitized_build_type[@]}" -DTAVIK_SANITIZE=ON \
        -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_GAME=ON
}

# build/fuzz: the fuzz suite with clang's libFuzzer, under AddressSanitizer
# and UndefinedBehaviorSanitizer.
configure_fuzz() {
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_GAME=OFF -DTAVIK_TEST_SUITES=fuzz -DTAVIK_FUZZ_ENGINE=ON \
        "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
}
