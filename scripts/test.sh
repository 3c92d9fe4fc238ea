#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: the plain
# build (warnings are errors; the web page in a real browser too), the same tests but the
# browser's under AddressSanitizer and UndefinedBehaviorSanitizer, the print thread's
# tests under ThreadSanitizer, and a short run of each fuzz target (whose clang build of the
# whole core also checks the lock annotations).
# Usage: scripts/test.sh [FUZZ_SECONDS]   (default 60 seconds per fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds="${1:-60}"
jobs=2

bash scripts/bootstrap.sh

echo "== formatting"
bash scripts/check-format.sh

echo "== build and test"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJETDESK_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJETDESK_SANITIZE=ON \
  -DJETDESK_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" ctest --test-dir build/sanitize --output-on-failure -j "$jobs" \
  -LE browser

echo "== the print thread, the print service, the window and the virtual plotter under ThreadSanitizer"
cmake -S . -B build/threads -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJETDESK_THREADS=ON \
  -DJETDESK_BENCH=OFF
cmake --build build/threads -j "$jobs" --target link_tests sim_tests service_tests queue_tests \
  gui_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/threads/tests/link/link_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/threads/tests/queue/service_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/threads/tests/queue/queue_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/threads/tests/sim/sim_tests \
  --gtest_filter=-CorpusPrint.*
# The window's print path: jobs prepared in the background, the print thread's events as
# queued calls. The start-up checks fork a helper from the threaded test process.
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0 \
  build/threads/tests/gui/gui_tests

echo "== fuzz smoke run"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJETDESK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build/fuzz -j "$jobs"
bash scripts/fuzz.sh build/fuzz "$fuzz_seconds"
