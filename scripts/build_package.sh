#!/usr/bin/env bash
# Builds the Debian package of vigsystem4, vigsystem4-plot and hbox-sim: installs the Debian
# packages the build needs when missing (as run.sh does: apt-get, through sudo when not root), a
# Release build of the programs with Debian's usual build flags, then CPack. Says each step on
# stderr and prints the path of the package on stdout.
#   scripts/build_package.sh [BUILD_DIR]     (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m -- "${1:-build/package}")"  # relative to the source folder
started=$SECONDS

step() {
    echo "[$((SECONDS - started)) s] $*" >&2
}

step "Checking the Debian packages the build needs ..."
source scripts/deps.sh
# need_packages tells on stdout what it installs; stdout is the package's path alone.
need_packages cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev libboost-math-dev \
    dpkg-dev >&2

# Debian's hardening flags (stack protector, fortified functions, relro), without its -O2 and -g:
# the Release build's own optimisation applies and the package strips its programs anyway.
CXXFLAGS="$(DEB_CXXFLAGS_STRIP="-g -O2" dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
step "Configuring a Release build in $build ..."
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_SANITIZE=OFF -DVIG_QT=ON \
    -DVIG_TESTS=OFF -DVIG_BENCH=OFF -DVIG_FUZZ=OFF -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" > /dev/null
step "Building vigsystem4, vigsystem4-plot and hbox-sim (a few minutes on 2 cores) ..."
# Ninja's progress, a line a step, and the compiler's messages when one fails.
cmake --build "$build" -j "$(nproc)" >&2
step "Making the package with cpack ..."
(cd "$build" && rm -f vigsystem4_*.deb && cpack -G DEB > /dev/null)
step "Done."
ls "$build"/vigsystem4_*.deb
