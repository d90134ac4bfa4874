#!/usr/bin/env bash
# What the status server costs the program at full load: vigsystem4 records 32 simulated monitors
# with the line 100% busy, and its CPU time (perf's task-clock of the process) is taken in windows
# of N seconds, in turn with no client and with a client asking for /metrics as fast as it can.
# The extra CPU per request, times one Prometheus scrape a second and an open page's JSON every
# 3 s, is the cost of watching the rig; the flood makes it stand well above the noise of the tick.
# The requests the unit received a second (one a tick: 25 while no tick is lost) show whether the
# clients held the tick up.
#
# With --rate N the client asks N requests a second instead: nearer the few a second of a real
# scrape and page, where each request finds the program asleep.
#
#   bench/bench_status_cost.sh [--seconds N] [--rounds N] [--rate N] [--build DIR]
#
# Needs perf and curl. By default a Release build is made in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/run_programs.sh
source bench/lib/run_programs.sh

seconds=20 rounds=3 ask_rate="" build=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --rate) ask_rate=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        *) echo "bench_status_cost.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build/release
    build_programs "$build"
fi

dir=$(mktemp -d /tmp/vig_bench_status_XXXXXX)
flood_pid=""
cleanup() {
    touch "$dir/stop" 2> /dev/null || true
    if [[ -n $flood_pid ]]; then kill "$flood_pid" 2> /dev/null || true; fi
    stop_programs
    wait 2> /dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

port=8466
prepare_folder "$dir" "$build" 10 32 111111
start_sim "$dir" "$build" --monitors 1-32 --seed 5 --report 1
start_program "$dir" --listen "127.0.0.1:$port"
sleep 10

# One curl for twenty requests, each on a connection of its own (the server closes every one):
# starting a curl a request held the flood to a few requests a second on a busy machine, too few
# to stand above the noise. Each answered request writes a line; the flood ends its last batch
# once told to stop.
flood() {
    local args=()
    if [[ -n $ask_rate ]]; then args+=(--rate "$ask_rate/s"); fi
    for _ in $(seq 20); do args+=(-o /dev/null "http://127.0.0.1:$port/metrics"); done
    while [[ ! -e $dir/stop ]]; do
        curl -s -w '%{http_code}\n' "${args[@]}" | grep -x 200 >> "$dir/requests" || true
    done
}
# The unit's latest report: its time and the requests it has received.
unit_requests() {
    grep 'report' "$dir/hbox-sim.out" | tail -n 1 | sed -E 's/.* t=([0-9.]+)s requests=([0-9]+).*/\1 \2/'
}
# task-clock of the program over one window, in ms, then the requests the unit got a second.
window_ms() {
    local t0 r0 t1 r1 ms
    read -r t0 r0 < <(unit_requests)
    ms=$(perf stat -x, -e task-clock -p "$program_pid" -- sleep "$seconds" 2>&1 |
        awk -F, '/task-clock/ {print $1}')
    read -r t1 r1 < <(unit_requests)
    echo "$ms $(awk -v a="$r0" -v b="$r1" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.2f", (b - a) / (e - s) }')"
}

quiet=() busy=() counts=() quiet_rate=() busy_rate=()
for ((r = 0; r < rounds; ++r)); do
    read -r ms rate < <(window_ms)
    quiet+=("$ms") quiet_rate+=("$rate")
    rm -f "$dir/requests" "$dir/stop"
    flood &
    flood_pid=$!
    read -r ms rate < <(window_ms)
    busy+=("$ms") busy_rate+=("$rate")
    touch "$dir/stop"
    wait "$flood_pid" 2> /dev/null || true
    flood_pid=""
    counts+=("$(wc -l < "$dir/requests")")
done

python3 - "$seconds" "${#quiet[@]}" "${quiet[@]}" "${busy[@]}" "${counts[@]}" \
    "${quiet_rate[@]}" "${busy_rate[@]}" <<'PY'
import sys
seconds, n = float(sys.argv[1]), int(sys.argv[2])
v = list(map(float, sys.argv[3:]))
quiet, busy, counts = v[:n], v[n:2 * n], v[2 * n:3 * n]
quiet_rate, busy_rate = v[3 * n:4 * n], v[4 * n:5 * n]
q, b, c = sum(quiet) / n, sum(busy) / n, sum(counts) / n
per = (b - q) / c
print(f"no client: {100 * q / 1000 / seconds:.2f}% of one core; flooded: {c / seconds:.0f} "
      f"requests/s, {100 * b / 1000 / seconds:.2f}%")
print(f"per /metrics request: {per:.3f} ms of the program's CPU")
print(f"one scrape a second and a page's JSON every 3 s: {100 * per * (1 + 1 / 3) / 1000:.3f}% "
      f"of one core")
print(f"requests the unit got a second (25 a second when no tick is lost): without a client "
      f"{min(quiet_rate):.2f} to {max(quiet_rate):.2f}, flooded {min(busy_rate):.2f} to "
      f"{max(busy_rate):.2f}")
PY
