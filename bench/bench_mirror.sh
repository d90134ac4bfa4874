#!/usr/bin/env bash
# What vigsystem4-mirror costs and what it shows, through a real sshd on the loopback
# (tests/mirror/loopback_sshd.sh) and to a local folder:
#  1. a week of 1-minute readings of 32 monitors (the tests' generated days, written by
#     plot_example_week) with its experiment sheet: the time and the bytes sent of the first copy,
#     of a run when nothing changed, and of a run after one more reading of every monitor;
#  2. the real vigsystem4 recording from hbox-sim (8 monitors, a reading every 2 s) while the
#     mirror runs every 5 s, sshd stopped for a while and started again: the program's mirror
#     metrics before, during and after the outage, and the checksums of the rig's files and of
#     the copy once the program has stopped and a last run is done.
#
#   bench/bench_mirror.sh [--build DIR] [--days N] [--monitors N] [--outage SECONDS] [--keep DIR]
#
# --build takes the programs from an existing build folder (by default a Release build is made in
# build/release: vigsystem4, hbox-sim, plot_example_week and vigsystem4-mirror). Ends with 1 when
# the copy differs from the rig's files.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib/run_programs.sh
source bench/lib/run_programs.sh

build="" days=7 monitors=32 outage=20 keep=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --days) days=$2; shift 2 ;;
        --monitors) monitors=$2; shift 2 ;;
        --outage) outage=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) echo "bench_mirror.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build/release
    build_programs "$build"
    cmake --build "$build" --target plot_example_week > /dev/null
fi
mirror="$(realpath "$build/vigsystem4-mirror")"
sshd_script="$(realpath tests/mirror/loopback_sshd.sh)"

if [[ -n $keep ]]; then
    mkdir -p "$keep"
    dir="$(realpath "$keep")"
else
    dir=$(mktemp -d /tmp/vig_bench_mirror_XXXXXX)
fi
loop_pid=""
cleanup() {
    if [[ -n $loop_pid ]]; then kill "$loop_pid" 2> /dev/null || true; fi
    stop_programs
    wait 2> /dev/null || true
    "$sshd_script" stop "$dir/sshd" 2> /dev/null || true
    if [[ -z $keep ]]; then rm -rf "$dir"; fi
}
trap cleanup EXIT

"$sshd_script" start "$dir/sshd" > /dev/null
export RSYNC_RSH="ssh -F $dir/sshd/ssh_config"

# One run of the mirror: "seconds bytes_sent bytes_copied status".
run() {
    local folder=$1 to=$2 status=0 t0 t1
    t0=$(date +%s.%N)
    "$mirror" --folder "$folder" --to "$to" 2> "$dir/mirror.err" || status=$?
    t1=$(date +%s.%N)
    awk -v t0="$t0" -v t1="$t1" -v status="$status" -F= '
        $1 == "bytes_sent" { sent = $2 } $1 == "last_success_bytes" { copied = $2 }
        END { printf "%.2f %s %s %s\n", t1 - t0, sent, copied, status }' \
        "$folder/VIGSystem4 Mirror.txt"
}
say_run() {  # what, "seconds sent copied status"
    read -r seconds sent copied status <<< "$2"
    printf '  %-34s %6s s  %9s bytes sent  %9s bytes copied  (status %s)\n' "$1" "$seconds" \
        "$sent" "$copied" "$status"
}

echo "=== 1. a week of $monitors monitors, 1-minute readings"
rig="$dir/week"
mkdir -p "$rig/VIGSystem4 Data"
"$build/plot_example_week" "$rig/VIGSystem4 Data" "$days" "$monitors" > /dev/null
rm -f "$rig/VIGSystem4 Data/truth.csv"
printf '13 Dec 26 04:00:00 System 1 startup\r\n' > "$rig/VIGSystem4 Log.txt"
printf 'VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nEnd of File\r\n' \
    > "$rig/VIGSystem4 Settings.txt"
echo "  the rig's folder: $(du -sb "$rig" | cut -f1) bytes in $(find "$rig" -type f | wc -l) files"
# One more reading: every monitor's file gets a line like its last.
one_more_reading() {
    for f in "$rig/VIGSystem4 Data"/Monitor*.txt; do tail -n 1 "$f" >> "$f"; done
}
for to in "loopback:$dir/server/week copy" "$dir/local/week copy"; do
    echo "to $to:"
    rm -f "$rig/VIGSystem4 Mirror.txt" "$rig/VIGSystem4 Mirror Sent.txt"
    say_run "the first copy" "$(run "$rig" "$to")"
    for n in 1 2 3; do say_run "nothing changed ($n)" "$(run "$rig" "$to")"; done
    for n in 1 2 3; do
        one_more_reading
        say_run "after one more reading ($n)" "$(run "$rig" "$to")"
    done
done

echo "=== 2. the real program recording through a $outage s outage of the server"
live="$dir/live"
mkdir -p "$live"
prepare_folder "$live" "$build" 2 8 100000
start_sim "$live" "$build" --monitors 1-8 --seed 5
start_program "$live" --headless --listen 127.0.0.1:0 --rig-name rig-7
port=""
for _ in $(seq 100); do
    port=$(sed -n 's|^Status page: http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$live/vigsystem4.out")
    [[ -n $port ]] && break
    sleep 0.2
done
[[ -n $port ]] || { echo "vigsystem4 did not serve its status" >&2; exit 1; }
to="loopback:$dir/server/live copy"
# The loop ends between runs once told, so that no run of it is left holding the folder.
(
    while [[ ! -e $dir/stop-loop ]]; do
        "$mirror" --folder "$live" --to "$to" 2>> "$dir/loop.err" || true
        sleep 5
    done
) &
loop_pid=$!
metrics() {
    curl -s --max-time 5 "http://127.0.0.1:$port/metrics" |
        awk '/^vigsystem4_mirror_/ { printf "%s=%s  ", $1, $2 } END { print "" }'
    curl -s --max-time 5 "http://127.0.0.1:$port/api/status" |
        sed -n 's/.*"summary":"\([^"]*\)".*/    page: \1/p'
}
sleep 20
echo "  before: $(metrics)"
"$sshd_script" stop "$dir/sshd"
sleep "$outage"
echo "  during: $(metrics)"
"$sshd_script" resume "$dir/sshd"
sleep 20
echo "  after:  $(metrics)"
touch "$dir/stop-loop"
wait "$loop_pid" 2> /dev/null || true
loop_pid=""
kill -TERM "$program_pid"
wait "$program_pid" 2> /dev/null || true
program_pid=""
say_run "the last run, after the stop" "$(run "$live" "$to")"
echo "  runs that failed: $(grep -c 'cannot copy' "$dir/loop.err" || true)," \
    "e.g. $(grep -m 1 'cannot copy' "$dir/loop.err" | sed 's/.*: ssh:/ssh:/')"
echo "  checksums (sha256, the rig's | the copy's):"
differ=0
copy="$dir/server/live copy"
while IFS= read -r -d '' name; do
    a=$(sha256sum < "$live/$name" | cut -c1-16)
    b=$(sha256sum < "$copy/$name" 2> /dev/null | cut -c1-16 || true)
    [[ $a == "$b" ]] || differ=1
    printf '    %-30s %s | %s  %s bytes\n' "$name" "$a" "$b" "$(stat -c %s "$live/$name")"
done < <(cd "$live" && find "VIGSystem4 Data" "VIGSystem4 Log.txt" "VIGSystem4 Settings.txt" \
    -type f -print0 | sort -z)
if ((differ)); then
    echo "the copy differs from the rig's files" >&2
    exit 1
fi
echo "  the copy is the rig's files, byte for byte"
