#!/usr/bin/env bash
# The real program at full load: vigsystem4 records 32 simulated monitors through hbox-sim (the
# line 100% busy at 230400 baud) and, after a warm-up, both processes are measured for a while:
# CPU percent of one core, wake-ups a second (voluntary context switches: the process went to
# sleep and something woke it), resident memory at the start and the end of the measured time,
# and the line's use as hbox-sim reports it.
#
#   bench/bench_program.sh [--seconds N] [--warmup N] [--build DIR] [--scrape]
#
# --build takes the programs from an existing build folder (to compare two versions); by
# default a Release build is made in build/release. --scrape asks the program's status server for
# its metrics every second and its JSON every 3 s while it is measured (a Prometheus and an open
# page), to see what serving them costs.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/run_programs.sh
source bench/lib/run_programs.sh

seconds=60 warmup=15 build="" scrape=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --warmup) warmup=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --scrape) scrape=1; shift ;;
        -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
        *) echo "bench_program.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build/release
    build_programs "$build"
fi

dir=$(mktemp -d /tmp/vig_bench_program_XXXXXX)
scraper_pid=""
cleanup() {
    if [[ -n $scraper_pid ]]; then kill "$scraper_pid" 2> /dev/null || true; fi
    stop_programs
    # The program writes its last reading as it stops: the folder goes once both have ended.
    wait 2> /dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

prepare_folder "$dir" "$build" 10 32 111111
start_sim "$dir" "$build" --monitors 1-32 --seed 5 --report "$seconds"
port=8464
if ((scrape)); then
    start_program "$dir" --listen "127.0.0.1:$port"
else
    start_program "$dir"
fi
sleep "$warmup"
if ((scrape)); then
    # A Prometheus scraping every second and one page open in a browser (the page once, then its
    # JSON every 3 s), each request on a connection of its own as the server closes each.
    (
        curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/" || true
        n=0
        while true; do
            curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/metrics" || true
            if ((n++ % 3 == 0)); then
                curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/api/status" || true
            fi
            sleep 1
        done
    ) &
    scraper_pid=$!
fi

# CPU ticks (utime + stime), voluntary switches and resident memory of a process.
sample() {
    local pid=$1
    local cpu switches rss
    cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    switches=$(awk '/^voluntary_ctxt_switches:/ {print $2}' "/proc/$pid/status")
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    echo "$cpu $switches $rss"
}
read -r p_cpu0 p_sw0 p_rss0 < <(sample "$program_pid")
read -r s_cpu0 s_sw0 _ < <(sample "$sim_pid")
t0=$(date +%s.%N)
sleep "$seconds"
read -r p_cpu1 p_sw1 p_rss1 < <(sample "$program_pid")
read -r s_cpu1 s_sw1 _ < <(sample "$sim_pid")
t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)

python3 - "$t0" "$t1" "$hz" "$p_cpu0" "$p_cpu1" "$p_sw0" "$p_sw1" "$p_rss0" "$p_rss1" \
    "$s_cpu0" "$s_cpu1" "$s_sw0" "$s_sw1" "$dir/hbox-sim.out" <<'EOF'
import re, sys
t0, t1, hz = map(float, sys.argv[1:4])
p_cpu0, p_cpu1, p_sw0, p_sw1, p_rss0, p_rss1, s_cpu0, s_cpu1, s_sw0, s_sw1 = map(int, sys.argv[4:14])
span = t1 - t0
print(f"measured {span:.1f} s after the warm-up")
print(f"vigsystem4: CPU {100 * (p_cpu1 - p_cpu0) / hz / span:.2f}% of one core, "
      f"{(p_sw1 - p_sw0) / span:.0f} wake-ups/s, RSS {p_rss0} -> {p_rss1} KiB")
print(f"hbox-sim:   CPU {100 * (s_cpu1 - s_cpu0) / hz / span:.2f}% of one core, "
      f"{(s_sw1 - s_sw0) / span:.0f} wake-ups/s")
reports = [l for l in open(sys.argv[14]) if "report" in l]
if reports:
    m = re.search(r"t=([\d.]+)s .*bytes_out=(\d+)", reports[-1])
    if m:
        t, out = float(m.group(1)), int(m.group(2))
        print(f"line: {out / t:.0f} bytes/s sent by the unit, {100 * out / t / 23040:.1f}% of "
              f"230400 baud")
EOF
