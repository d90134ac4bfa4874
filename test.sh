#!/usr/bin/env bash
# The test command: installs what the build needs (Debian packages), builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through ctest (one of them
# builds the Debian package from a Release build of its own and checks it).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
need_packages cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libboost-math-dev poppler-utils clang-14 libclang-rt-14-dev xvfb \
    xauth faketime tzdata dpkg-dev file binutils lintian desktop-file-utils systemd man-db \
    clang-format-14 clang-tidy-14 prometheus prometheus-alertmanager chromium rsync openssh-server openssh-client

build=build/test
# The benchmarks are built too (not run: they are timed by hand, in Release), so that none of
# them falls behind the code it measures.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIG_SANITIZE=ON -DVIG_QT=ON \
    -DVIG_TESTS=ON -DVIG_WERROR=ON -DVIG_BENCH=ON > /dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900)
