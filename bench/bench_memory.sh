#!/usr/bin/env bash
# The program's memory: vigsystem4 records 8 simulated monitors (every kind of line, a reading
# every 10 s) through hbox-sim, once with --headless (the acquisition model on a core
# application, no widget) and once with its window (offscreen), and after a warm-up prints the
# resident memory of each (VmRSS, and VmHWM, the most it held), with the goal for the first.
#
#   bench/bench_memory.sh [--seconds N] [--monitors N] [--build DIR] [-- VIGSYSTEM4 OPTIONS]
#
# --build takes the programs from an existing build folder; by default a Release build is made
# in build/release; options after -- go to both runs (such as --listen off). The run ends with 1
# when the program without a window holds more than 25 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/run_programs.sh
source bench/lib/run_programs.sh

seconds=30 monitors=8 build="" extra=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --monitors) monitors=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --) shift; extra=("$@"); break ;;
        -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
        *) echo "bench_memory.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build/release
    build_programs "$build"
fi

dir=""
cleanup() {
    stop_programs
    if [[ -n $dir ]]; then rm -rf "$dir"; fi
}
trap cleanup EXIT

# measure [VIGSYSTEM4 OPTIONS...]: one run; leaves VmRSS and VmHWM (KiB) in rss_kb and hwm_kb.
measure() {
    dir=$(mktemp -d /tmp/vig_bench_memory_XXXXXX)
    prepare_folder "$dir" "$build" 10 "$monitors" 111111
    start_sim "$dir" "$build" --monitors "1-$monitors" --seed 5
    start_program "$dir" "$@"
    sleep "$seconds"
    rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status")
    hwm_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status")
    stop_programs
    wait "$program_pid" "$sim_pid" 2> /dev/null || true
    program_pid="" sim_pid=""
    if ! grep -q '^Reading ' "$dir/vigsystem4.out" && [[ $* == --headless ]]; then
        echo "bench_memory.sh: the run without a window reported no reading" >&2
        exit 1
    fi
    rm -rf "$dir"
    dir=""
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
measure --headless "${extra[@]}"
h_rss=$rss_kb h_hwm=$hwm_kb
measure "${extra[@]}"
printf '%d monitors, every kind of line, after %d s:\n' "$monitors" "$seconds"
printf '  --headless:  RSS %s MB (most %s MB)\n' "$(mb "$h_rss")" "$(mb "$h_hwm")"
printf '  window:      RSS %s MB (most %s MB)\n' "$(mb "$rss_kb")" "$(mb "$hwm_kb")"
if (( h_rss > 25 * 1024 )); then
    echo "bench_memory.sh: --headless holds more than 25 MB" >&2
    exit 1
fi
