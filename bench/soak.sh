#!/usr/bin/env bash
# Soak: vigsystem4 records 32 simulated monitors for an hour (by default) through hbox-sim; the
# memory (RSS) and the open files of the program are sampled every minute; at the end the
# animals are stopped, two more readings taken, the program quit with SIGTERM, and every data
# file held against the simulator's ledger: whole lines of 42 fields, the readings due, each
# crossing delivered recorded exactly once. Exits with 1 on any mismatch, on a program that did
# not exit with 0, or on memory or open files that kept growing.
#
#   bench/soak.sh [--minutes N] [--interval SECONDS] [--monitors N] [--keep]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/run_programs.sh
source bench/lib/run_programs.sh

minutes=60 interval=10 monitors=32 keep=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --minutes) minutes=$2; shift 2 ;;
        --interval) interval=$2; shift 2 ;;
        --monitors) monitors=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
        *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

build=build/soak
build_programs "$build"

dir=$(mktemp -d /tmp/vig_soak_XXXXXX)
cleanup() {
    stop_programs
    if [[ $keep == 0 ]]; then rm -rf "$dir"; else echo "soak: kept $dir"; fi
}
trap cleanup EXIT

prepare_folder "$dir" "$build" "$interval" "$monitors" 111111
start_sim "$dir" "$build" --monitors "1-$monitors" --seed 23 --ledger "$dir/ledger.tsv"
started=$(date +%s)
start_program "$dir"

samples="$dir/samples.tsv"
printf 'minute\trss_kib\topen_files\n' > "$samples"
for minute in $(seq 0 "$minutes"); do
    if ! kill -0 "$program_pid" 2> /dev/null; then echo "soak: vigsystem4 ended early" >&2; exit 1; fi
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status")
    files=$(ls "/proc/$program_pid/fd" | wc -l)
    printf '%s\t%s\t%s\n' "$minute" "$rss" "$files" | tee -a "$samples"
    [[ $minute -lt $minutes ]] && sleep 60
done

# Nothing more to count; two more readings take in everything delivered.
kill -USR1 "$sim_pid"
sleep $((2 * interval + 3))
kill -TERM "$program_pid"
status=0; wait "$program_pid" || status=$?
program_pid=""
stopped=$(date +%s)
kill -TERM "$sim_pid"; wait "$sim_pid" || true
sim_pid=""

python3 - "$dir" "$monitors" "$interval" "$started" "$stopped" "$status" <<'EOF'
import os, sys
folder, monitors, interval, started, stopped, status = sys.argv[1], *map(int, sys.argv[2:])
ledger = {}
complete = False
for line in open(os.path.join(folder, "ledger.tsv")):
    f = line.rstrip("\n").split("\t")
    if f[0] == "crossings":
        m, t, b, crossed, sent, delivered, lost, garbled = map(int, f[1:])
        ledger[(m, t, b)] = (sent, delivered + garbled)
    complete |= f[0] == "end"
problems = []
if status != 0:
    problems.append(f"vigsystem4 exited with {status}")
if not complete:
    problems.append("the ledger has no end record")
due = stopped // interval - started // interval
sent_all = delivered_all = recorded_all = 0
for m in range(1, monitors + 1):
    data = open(os.path.join(folder, "VIGSystem4 Data", f"Monitor{m}.txt"), "rb").read().decode()
    lines = data.split("\r\n")
    if lines[-1] != "":
        problems.append(f"Monitor{m}.txt ends part-way through a line")
    counts = {}
    readings = 0
    for line in lines[:-1]:
        f = line.split("\t")
        if len(f) != 42 or "\r" in line or "\n" in line:
            problems.append(f"Monitor{m}.txt: broken line {line[:40]!r}")
            continue
        if f[7] == "Ct" and f[6] == "0":
            readings += 1
        if f[7] == "Ct" and f[6] != "0":
            for b in range(1, 18):
                key = (int(f[6]), b)
                counts[key] = counts.get(key, 0) + int(f[11 + b])
    if not due - 1 <= readings <= due:
        problems.append(f"Monitor{m}.txt: {readings} readings, {due} due")
    for t in range(1, 17):
        for b in range(1, 18):
            sent, delivered = ledger.get((m, t, b), (0, 0))
            recorded = counts.get((t, b), 0)
            sent_all += sent; delivered_all += delivered; recorded_all += recorded
            if recorded != delivered:
                problems.append(f"monitor {m} tube {t} beam {b}: {recorded} recorded, {delivered} delivered")
samples = [l.split("\t") for l in open(os.path.join(folder, "samples.tsv")).read().split("\n")[1:] if l]
rss = [int(s[1]) for s in samples]
files = [int(s[2]) for s in samples]
# After the first minutes the program holds what it needs: memory and files stay flat.
settled = len(samples) // 3
if len(samples) >= 6 and max(rss[settled:]) > rss[settled] * 1.10 + 2048:
    problems.append(f"memory grew from {rss[settled]} to {max(rss[settled:])} KiB")
if len(samples) >= 3 and max(files[1:]) > files[1] + 2:
    problems.append(f"open files grew from {files[1]} to {max(files[1:])}")
print(f"soak: {monitors} monitors, {(stopped - started) / 60:.1f} min at {interval} s: readings due {due}, "
      f"crossings sent {sent_all}, delivered {delivered_all}, recorded {recorded_all}; "
      f"RSS {min(rss)}..{max(rss)} KiB, open files {min(files)}..{max(files)}")
for p in problems[:40]:
    print("soak: " + p)
sys.exit(1 if problems else 0)
EOF
