#!/usr/bin/env bash
# Builds the Debian package of vigsystem4, vigsystem4-plot and hbox-sim: a Release build of the
# programs with Debian's usual build flags, then CPack. Prints the path of the package.
#   scripts/build_package.sh [BUILD_DIR]     (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m -- "${1:-build/package}")"  # relative to the source folder
# Debian's hardening flags (stack protector, fortified functions, relro), without its -O2 and -g:
# the Release build's own optimisation applies and the package strips its programs anyway.
CXXFLAGS="$(DEB_CXXFLAGS_STRIP="-g -O2" dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_SANITIZE=OFF -DVIG_QT=ON \
    -DVIG_TESTS=OFF -DVIG_BENCH=OFF -DVIG_FUZZ=OFF -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null
(cd "$build" && rm -f vigsystem4_*.deb && cpack -G DEB > /dev/null)
ls "$build"/vigsystem4_*.deb
