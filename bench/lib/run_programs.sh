# shellcheck shell=bash
# The start-up the bench scripts share: vigsystem4 in a folder of its own, as it is installed on a
# lab's machine, polling hbox-sim through the link it finds in its Ports folder. Sourced, not run.
#
# start_sim and start_program leave the process ids in sim_pid and program_pid (empty while a
# program is not running), for the script to measure, signal and wait for; stop_programs ends
# those still running, for the script's exit trap.

sim_pid="" program_pid=""

# build_programs BUILD: a Release build of vigsystem4 and hbox-sim in BUILD, quietly; run from the
# top of the tree.
build_programs() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_TESTS=OFF > /dev/null
    cmake --build "$1" --target vigsystem4 hbox-sim > /dev/null
}

# prepare_folder DIR BUILD INTERVAL MONITOR_MAX CHECKBOXES: the program copied into DIR, its empty
# Ports folder and a settings file: a reading every INTERVAL seconds of monitors 1 to MONITOR_MAX
# on the HBOX, the data files chosen by CHECKBOXES (six 0s and 1s).
prepare_folder() {
    local dir=$1 build=$2 interval=$3 monitor_max=$4 checkboxes=$5
    cp "$build/vigsystem4" "$dir/"
    mkdir "$dir/VIGSystem4 Ports"
    printf 'VIGSystem4 Settings File\r\nUpdate Interval: %s\r\nMonitor Min: 1\r\nMonitor Max: %s\r\nComm Port: OrbelanHBOX\r\nOutput File Checkboxes: %s\r\nEnd of File\r\n' \
        "$interval" "$monitor_max" "$checkboxes" > "$dir/VIGSystem4 Settings.txt"
}

# start_sim DIR BUILD [HBOX-SIM OPTIONS...]: hbox-sim on the program's port, its output in
# DIR/hbox-sim.out; returns once the link is there, or after 10 s without it.
start_sim() {
    local dir=$1 build=$2
    shift 2
    "$build/hbox-sim" --link "$dir/VIGSystem4 Ports/SLAB_USBtoUART" "$@" > "$dir/hbox-sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 50); do [[ -L "$dir/VIGSystem4 Ports/SLAB_USBtoUART" ]] && break; sleep 0.2; done
}

# start_program DIR [VIGSYSTEM4 OPTIONS...]: vigsystem4 in DIR without a screen, its output in
# DIR/vigsystem4.out.
start_program() {
    local dir=$1
    shift
    (cd "$dir" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir" exec ./vigsystem4 "$@") \
        > "$dir/vigsystem4.out" 2>&1 &
    program_pid=$!
}

stop_programs() {
    if [[ -n $program_pid ]]; then kill "$program_pid" 2> /dev/null || true; fi
    if [[ -n $sim_pid ]]; then kill "$sim_pid" 2> /dev/null || true; fi
}
