#!/usr/bin/env bash
# Builds the serial layer's tests with ThreadSanitizer (VIG_TSAN, a build of its own holding only
# what they need) and runs them: any data race around the worker thread that lists the ports
# fails. `scripts/check_tsan.sh [BUILD_DIR]`, build/test-tsan by default.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIG_TSAN=ON -DVIG_SANITIZE=OFF \
    -DVIG_QT=ON -DVIG_TESTS=ON -DVIG_WERROR=ON -DVIG_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target vig_tsan_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
QT_QPA_PLATFORM=offscreen "$build/vig_tsan_tests"
