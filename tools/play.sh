#!/usr/bin/env bash
# Builds the game Tavik Kolvex (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh build
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAVIK_BUILD_TESTS=OFF -DTAVIK_BUILD_BENCHMARKS=OFF -DTAVIK_BUILD_GAME=ON >/dev/null
cmake --build build/game
exec build/game/game/tavik_kolvex
