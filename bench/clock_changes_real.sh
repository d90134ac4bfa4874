#!/usr/bin/env bash
# The real program through the two daylight-saving changes of Europe/London, its wall clock moved
# by libfaketime (the elapsed clock left alone), two simulated monitors read every 2 s. Prints,
# for each change, the time stamp, status and dwell seconds (tube 1, field 12 of its Dw line) of
# every reading around it, and the clock entries of the fault log.
#
#   bench/clock_changes_real.sh [BUILD_DIR]    (default build/run, as ./run.sh builds it)
set -euo pipefail
# shellcheck source=bench/lib/run_programs.sh
source "$(dirname "$0")/lib/run_programs.sh"
build=$(cd "${1:-build/run}" && pwd)
lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || { echo "needs Debian's faketime package" >&2; exit 2; }

run_case() {  # name start (UTC: the local time just before an autumn change is ambiguous)
    local name=$1 start=$2 dir offset
    dir=$(mktemp -d /tmp/vig_clock_XXXXXX)
    prepare_folder "$dir" "$build" 2 2 000001
    "$build/hbox-sim" --link "$dir/VIGSystem4 Ports/SLAB_USBtoUART" --monitors 1-2 --seed 3 \
        > "$dir/sim.out" 2>&1 &
    local sim=$!
    sleep 1
    offset=$(( $(date -u -d "$start" +%s) - $(date -u +%s) ))
    echo "$offset" > "$dir/faketime"
    TZ=Europe/London LD_PRELOAD=$lib FAKETIME_TIMESTAMP_FILE="$dir/faketime" FAKETIME_NO_CACHE=1 \
        FAKETIME_DONT_FAKE_MONOTONIC=1 QT_QPA_PLATFORM=offscreen "$dir/vigsystem4" \
        > "$dir/program.out" 2>&1 &
    local program=$!
    sleep 45
    kill -TERM $program; wait $program || true
    kill -TERM $sim; wait $sim || true
    echo "== $name (clock started at $start UTC, Europe/London)"
    echo "reading  time       status  dwell"
    awk -F'\t' '$6 == 1 && $7 == 1 && $8 == "Dw" { printf "%7s  %s  %6s  %5s\n", $1, $3, $4, $12 }' \
        "$dir/VIGSystem4 Data/Monitor1.txt"
    grep -a -E "Clock|Skipped|Late" "$dir/VIGSystem4 Log.txt" || true
    rm -rf "$dir"
}

run_case "autumn: 02:00 BST becomes 01:00 GMT" "2026-10-25 00:59:40"
run_case "spring: 01:00 GMT becomes 02:00 BST" "2026-03-29 00:59:40"
