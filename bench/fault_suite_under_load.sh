#!/usr/bin/env bash
# The fault suite with both cores kept busy: `stress` spins one worker a core while the suite
# (the real programs through every fault, held against hbox-sim's ledger) runs N times in a row.
# A loaded machine reads the terminal late, so this is where a ledger that counted unread bytes
# as delivered, or a test that waited a fixed time, shows. Prints a line per run and each run's
# table (artifacts/fault_suite.tsv), and exits with 1 unless every run passed.
#
#   bench/fault_suite_under_load.sh [--runs N] [--build DIR]
#
# DIR is a test build (test.sh's build/test by default, built by ./test.sh first). Needs stress
# (installed from Debian's packages when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

runs=10 build=build/test
while [[ $# -gt 0 ]]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) echo "fault_suite_under_load.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
need_packages stress
[[ -x $build/vig_qt_tests ]] || { echo "no test build in $build (run ./test.sh first)" >&2; exit 2; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
stress --cpu "$(nproc)" > /dev/null 2>&1 &
stress_pid=$!
trap 'kill "$stress_pid" 2> /dev/null || true; wait 2> /dev/null || true' EXIT

passed=0
logs=$(mktemp -d /tmp/vig_fault_load_XXXXXX)
for ((i = 1; i <= runs; ++i)); do
    start=$SECONDS
    rm -f "$build/artifacts/fault_suite.tsv"  # the suite appends its rows
    if (cd "$build" && ctest -L fault -j 2 --timeout 900 --output-on-failure) > "$logs/run_$i.log" 2>&1; then
        passed=$((passed + 1))
        echo "run $i passed ($((SECONDS - start)) s)"
    else
        echo "run $i FAILED ($((SECONDS - start)) s): $logs/run_$i.log"
    fi
    cat "$build/artifacts/fault_suite.tsv" 2> /dev/null || true
done
echo "passed $passed of $runs under stress --cpu $(nproc)"
[[ $passed -eq $runs ]]
