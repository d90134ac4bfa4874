#!/usr/bin/env bash
# vigsystem4-plot from tubes to groups on a month: 32 monitors read every minute for 30 days (the
# tests' generated days: two groups a monitor, deaths, an empty tube, a flagged gap) with their
# experiment sheet, the tables, the metadata and every figure (one PDF) in one run of the
# program, timed as a whole with its peak resident memory (GNU time). Goals: under 60 s and
# under 1 GB on these 2-core machines.
#
#   bench/bench_plot_groups.sh [--build DIR] [--days N] [--monitors N] [--keep DIR]
#
# --build takes the programs from an existing Release build folder (by default one is made in
# build/release: vigsystem4-plot and plot_example_week); --keep writes the month and the outputs
# to DIR and leaves them there. The run ends with 1 when a goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

build="" days=30 monitors=32 keep=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --days) days=$2; shift 2 ;;
        --monitors) monitors=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        *) echo "bench_plot_groups.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [[ -z $build ]]; then
    build=build/release
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_TESTS=OFF > /dev/null
    cmake --build "$build" --target vigsystem4-plot plot_example_week > /dev/null
fi
if [[ -n $keep ]]; then
    dir=$keep
    mkdir -p "$dir"
else
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
fi

"$build/plot_example_week" "$dir" "$days" "$monitors"
du -sh "$dir" | awk '{print "data files: " $1}'
export QT_QPA_PLATFORM=offscreen
/usr/bin/time -f '%e %M' -o "$dir/time.txt" \
    "$build/vigsystem4-plot" --sheet "$dir/Experiment.csv" --tables "$dir/tables" \
    --export-metadata "$dir/metadata.csv" -o "$dir/month.pdf" > "$dir/plot.out" 2>&1 || {
    cat "$dir/plot.out" >&2
    exit 1
}
read -r seconds kib < "$dir/time.txt"
mb=$((kib / 1024))
echo "vigsystem4-plot, $monitors monitors x $days days of 1-minute readings, sheet, tables," \
    "metadata and figures: $seconds s, peak memory $mb MB"
grep -c '' "$dir/tables/animals.csv" | awk '{print "animals.csv: " $1 " lines"}'
awk -v s="$seconds" -v m="$mb" 'BEGIN { exit !(s < 60 && m < 1024) }' || {
    echo "goal missed: under 60 s and under 1024 MB" >&2
    exit 1
}
