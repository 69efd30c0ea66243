#!/usr/bin/env bash
# Builds the two-thread stress test of the message queue and the renderer with clang under
# ThreadSanitizer into build-tsan/ (or the folder given) and runs it: any access that the
# sending and the rendering thread share without ordering is reported and fails the run.
# Only that test and what it links are built, so this stage stays short; the folder is kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-tsan"}
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DZUMBREL_UNITY_BUILD=OFF >/dev/null
cmake --build "$build" -j2 --target audio_stress_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/bin/audio_stress_tests"
