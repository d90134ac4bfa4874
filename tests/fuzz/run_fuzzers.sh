#!/bin/sh
# Builds every libFuzzer target of tests/fuzz with clang (AddressSanitizer and UndefinedBehavior-
# Sanitizer on) into build/fuzz and runs each for a bounded time, its corpus started from the seeds
# in tests/fuzz/seeds/TARGET (made by tests/fuzz/seeds/make_seeds.py). Exits non-zero on any
# finding.
#
#   tests/fuzz/run_fuzzers.sh [seconds per target, default 30]
#
# Environment: VIG_FUZZ_BUILD (build folder), VIG_FUZZ_CC / VIG_FUZZ_CXX (default clang-14).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
build=${VIG_FUZZ_BUILD:-$root/build/fuzz}
cc=${VIG_FUZZ_CC:-clang-14}
cxx=${VIG_FUZZ_CXX:-clang++-14}

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "run_fuzzers: $cxx not found, nothing to do"
    exit 0
fi

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

# Coverage instrumentation for the library too, not only for the targets themselves.
# shellcheck disable=SC2086
CC=$cc CXX=$cxx cmake -S "$root" -B "$build" $generator \
    -DVIG_FUZZ=ON -DVIG_QT=OFF -DVIG_TESTS=OFF -DVIG_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

targets=""
for src in "$root"/tests/fuzz/*.cpp; do
    [ -e "$src" ] || continue
    targets="$targets $(basename "$src" .cpp)"
done
[ -n "$targets" ] || { echo "run_fuzzers: no targets"; exit 0; }

# shellcheck disable=SC2086
cmake --build "$build" --parallel 2 --target $targets

status=0
for t in $targets; do
    corpus="$build/corpus/$t"
    artifacts="$build/artifacts/$t/"
    mkdir -p "$corpus" "$artifacts"
    # The target's seeds start the corpus: copied, since libFuzzer adds what it finds to the
    # corpus folder and the tree is never written to.
    if [ -d "$root/tests/fuzz/seeds/$t" ]; then
        cp "$root/tests/fuzz/seeds/$t"/* "$corpus"/
    fi
    echo "run_fuzzers: $t for ${seconds}s"
    if ! "$build/$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
            -artifact_prefix="$artifacts" "$corpus" >"$build/$t.log" 2>&1; then
        echo "run_fuzzers: $t FOUND A FAULT; input in $artifacts, log in $build/$t.log"
        tail -n 40 "$build/$t.log"
        status=1
    else
        grep -E "^Done|stat::number_of_executed_units" "$build/$t.log" || true
    fi
done
exit $status
