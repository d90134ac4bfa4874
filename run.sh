#!/usr/bin/env bash
# The run command: installs what the program needs (Debian packages), builds a Release build of
# vigsystem4, hbox-sim and vigsystem4-plot in build/run, serves eight simulated monitors on a
# pseudo-terminal and starts build/run/vigsystem4 on them. See usage below.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=build/run
PROGRAM="$BUILD_DIR/vigsystem4"
SIMULATOR="$BUILD_DIR/hbox-sim"
LOG_FILE="$BUILD_DIR/VIGSystem4 Log.txt"
SETTINGS_FILE="$BUILD_DIR/VIGSystem4 Settings.txt"
DATA_DIR="$BUILD_DIR/VIGSystem4 Data"
PORTS_DIR="$BUILD_DIR/VIGSystem4 Ports"
PORT_LINK="$PORTS_DIR/SLAB_USBtoUART"
SIM_OUTPUT="$BUILD_DIR/hbox-sim.out"
SCREENSHOT="$BUILD_DIR/VIGSystem4 Screenshot.png"
PLOTTER="$BUILD_DIR/vigsystem4-plot"
ACTOGRAM_PDF="$BUILD_DIR/VIGSystem4 Actogram.pdf"
ACTOGRAM_PNG="$BUILD_DIR/VIGSystem4 Actogram.png"
EXAMPLE_WEEK="$BUILD_DIR/example-week"
SIM_MONITORS=1-8
HEADLESS_SECONDS=180

SIM_PID=""
PROGRAM_PID=""
RUNTIME_DIR_MADE=""

usage() {
    cat <<EOF
Usage: ./run.sh [--minutes N | --seconds N] [--help]

Builds VIGSystem4 and the simulator of the HBOX interface unit (Release, in $BUILD_DIR) and
runs the program on eight simulated monitors. Missing Debian packages are installed with apt-get
first (through sudo when not root).

What it does, in order:
  1. builds $PROGRAM, $SIMULATOR and $PLOTTER;
  2. starts hbox-sim --folder $BUILD_DIR with monitors $SIM_MONITORS answering: its
     pseudo-terminal is linked into the program's ports folder as
     "$PORT_LINK"
     (the program lists it as the port "OrbelanHBOX"); its output goes to $SIM_OUTPUT;
  3. when there is no settings file yet, writes "$SETTINGS_FILE" choosing the port
     OrbelanHBOX, monitors 1 to 8 and a reading every 10 s, so that a 3-minute run holds a
     some 18 readings (an existing settings file is never overwritten: what you chose on the
     Preferences screen stays);
  4. starts the program.

With a display (DISPLAY or WAYLAND_DISPLAY set) the window opens and the program runs until you
quit it: "Quit" then "Quit Now" at the bottom right, File > Quit (Ctrl+Q), or Ctrl+C here.

Without a display it runs under a virtual X server (xvfb-run) for 3 minutes (change with
--minutes or --seconds), saves a screenshot of the window as a PNG, and asks the program to quit
in order (SIGTERM). The screenshot is $SCREENSHOT.

The simulator is stopped whenever the program ends, also on Ctrl+C or an error. At the end the
command prints where the data files, the fault log and the screenshot are, with the last lines
of a data file and of the fault log, and draws the actogram of the run with vigsystem4-plot:
every monitor in "$ACTOGRAM_PDF", monitor 1 in "$ACTOGRAM_PNG"
(a run shorter than a day is drawn zoomed to the minutes it covers). A few minutes show little of
what the plotter is for, so it then writes a generated week of two monitors with its experiment
sheet to $EXAMPLE_WEEK (two genotypes, deaths, an empty tube, a flagged gap; not recorded)
and draws its group figures and tables there: groups.pdf, groups-*.png and tables/.

The program keeps its files beside itself in $BUILD_DIR: "VIGSystem4 Data/" (one data file per
monitor, Monitor<address>.txt, a reading appended every interval), "VIGSystem4 Log.txt" (fault
log), "VIGSystem4 Settings.txt" and "VIGSystem4 Ports/" (links to serial ports).

Options:
  --minutes N   how long to run without a display, in minutes (default 3)
  --seconds N   the same in seconds, for short checks
  --help        this text
EOF
}

parse_args() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --minutes | --seconds)
                [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || { echo "$1 needs a number" >&2; exit 2; }
                if [ "$1" = --minutes ]; then
                    HEADLESS_SECONDS=$((10#$2 * 60))
                else
                    HEADLESS_SECONDS=$((10#$2))
                fi
                shift 2
                ;;
            -h | --help)
                usage
                exit 0
                ;;
            *)
                echo "Unknown option: $1" >&2
                usage >&2
                exit 2
                ;;
        esac
    done
}

install_deps() {
    source scripts/deps.sh
    need_packages cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev \
        libboost-math-dev xvfb xauth imagemagick fonts-dejavu-core
}

build_program() {
    echo "Building $PROGRAM, $SIMULATOR and $PLOTTER ..."
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_SANITIZE=OFF \
        -DVIG_QT=ON -DVIG_TESTS=OFF -DVIG_BENCH=OFF > /dev/null
    cmake --build "$BUILD_DIR" --target vigsystem4 hbox-sim vigsystem4-plot plot_example_week \
        -j "$(nproc)"
}

has_display() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
}

# Seven lines, each ended by CR LF, as the program writes them itself.
write_settings() {
    if [ -e "$SETTINGS_FILE" ]; then
        echo "Keeping the existing settings file: $SETTINGS_FILE"
        return 0
    fi
    echo "Writing $SETTINGS_FILE: port OrbelanHBOX, monitors 1 to 8, a reading every 10 s," \
        "standard-time stamps."
    printf '%s\r\n' "VIGSystem4 Settings File" "Update Interval: 10" "Monitor Min: 1" \
        "Monitor Max: 8" "Comm Port: OrbelanHBOX" "Output File Checkboxes: 100000" \
        "Time Stamps: Standard" "End of File" > "$SETTINGS_FILE"
}

start_simulator() {
    echo "Starting hbox-sim (monitors $SIM_MONITORS) on \"$PORT_LINK\" ..."
    # Given the program's folder, it makes the ports folder and puts its link there under the
    # name the program offers as OrbelanHBOX. In a session of its own, so that Ctrl+C here
    # reaches only this script, which then ends the program first and the simulator after it.
    setsid "$SIMULATOR" --folder "$BUILD_DIR" --monitors "$SIM_MONITORS" --report 60 \
        > "$SIM_OUTPUT" 2>&1 < /dev/null &
    SIM_PID=$!
    for _ in $(seq 100); do
        [ -L "$PORT_LINK" ] && return 0
        kill -0 "$SIM_PID" 2> /dev/null || break
        sleep 0.1
    done
    echo "hbox-sim did not offer its port; its output:" >&2
    cat "$SIM_OUTPUT" >&2
    return 1
}

# Sends SIGTERM to a process and waits up to $2 s (default 15) for it to end in order.
stop_process() {
    local pid="$1" limit="${2:-15}" waited=0
    kill -TERM "$pid" 2> /dev/null || return 0
    while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt $((limit * 10)) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "Process $pid did not end within $limit s of SIGTERM; killing it." >&2
        kill -KILL "$pid" 2> /dev/null || true
        return 1
    fi
}

stop_program() {
    stop_process "$1" 15
}

stop_simulator() {
    [ -n "$SIM_PID" ] || return 0
    stop_process "$SIM_PID" 5 || true
    wait "$SIM_PID" 2> /dev/null || true
    SIM_PID=""
}

# Runs on every way out (normal end, error, Ctrl+C): the program first, then the simulator.
cleanup() {
    if [ -n "$PROGRAM_PID" ]; then
        stop_program "$PROGRAM_PID" || true
        PROGRAM_PID=""
    fi
    stop_simulator
    if [ -n "$RUNTIME_DIR_MADE" ]; then
        rm -rf "$RUNTIME_DIR_MADE"
        RUNTIME_DIR_MADE=""
    fi
}

on_signal() {
    echo
    echo "Interrupted: ending VIGSystem4 and hbox-sim ..."
    cleanup
    show_results
    draw_actogram
    draw_example_week
    exit 130
}

show_log_tail() {
    if [ -f "$LOG_FILE" ]; then
        echo "--- last lines of the fault log ---"
        tail -n 10 "$LOG_FILE" | tr -d '\r'
    else
        echo "No fault log was written ($LOG_FILE)."
    fi
}

show_results() {
    local data_file="$DATA_DIR/Monitor1.txt"
    echo
    echo "Data files:  $PWD/$DATA_DIR/"
    echo "Fault log:   $PWD/$LOG_FILE"
    echo "Settings:    $PWD/$SETTINGS_FILE"
    echo "Simulator:   $PWD/$SIM_OUTPUT"
    if [ -f "$SCREENSHOT" ]; then
        echo "Screenshot:  $PWD/$SCREENSHOT"
    fi
    if [ -f "$data_file" ]; then
        echo "--- last lines of $data_file (tab-separated: reading, date, time, status, ...) ---"
        tail -n 3 "$data_file" | tr -d '\r'
    else
        echo "No reading was written yet ($data_file): a reading is taken every interval."
    fi
    show_log_tail
}

# The actogram of the run, whatever its length: all monitors in a PDF, monitor 1 in a PNG.
draw_actogram() {
    local files=("$DATA_DIR"/Monitor*.txt)
    if [ ! -e "${files[0]}" ]; then
        echo "No data file to draw an actogram from."
        return 0
    fi
    echo "--- actogram of the run (vigsystem4-plot) ---"
    rm -f "$ACTOGRAM_PDF" "$ACTOGRAM_PNG"
    "$PLOTTER" --actogram "${files[@]}" -o "$ACTOGRAM_PDF" 2>&1 || true
    if [ -f "$DATA_DIR/Monitor1.txt" ]; then
        "$PLOTTER" --actogram "$DATA_DIR/Monitor1.txt" -o "$ACTOGRAM_PNG" > /dev/null 2>&1 || true
    fi
    [ -f "$ACTOGRAM_PDF" ] && echo "Actogram:    $PWD/$ACTOGRAM_PDF"
    [ -f "$ACTOGRAM_PNG" ] && echo "             $PWD/$ACTOGRAM_PNG"
    return 0
}

# The group figures of a generated week (not the run's: a demo run lasts minutes), beside the
# actogram of the minutes recorded.
draw_example_week() {
    echo "--- group figures of a generated week (vigsystem4-plot --sheet; not recorded here) ---"
    rm -rf "$EXAMPLE_WEEK"
    "$BUILD_DIR/plot_example_week" "$EXAMPLE_WEEK" 7 2 || return 0
    (cd "$EXAMPLE_WEEK" && "$OLDPWD/$PLOTTER" --sheet Experiment.csv --tables tables \
        --export-metadata metadata.csv -o groups.pdf 2>&1 &&
        "$OLDPWD/$PLOTTER" --sheet Experiment.csv -o groups.png > /dev/null 2>&1) || true
    [ -f "$EXAMPLE_WEEK/groups.pdf" ] && echo "Generated week: $PWD/$EXAMPLE_WEEK/groups.pdf" \
        "(sleep profile, sleep per day, bouts, averaged actograms, tubes by genotype)"
    [ -f "$EXAMPLE_WEEK/groups-groups-profile.png" ] &&
        echo "              $PWD/$EXAMPLE_WEEK/groups-groups-profile.png and the other pages"
    [ -d "$EXAMPLE_WEEK/tables" ] && echo "              $PWD/$EXAMPLE_WEEK/tables/"
    return 0
}

run_on_display() {
    echo "Starting $PROGRAM on the display ..."
    local status=0
    "$PROGRAM" &
    PROGRAM_PID=$!
    wait "$PROGRAM_PID" || status=$?
    PROGRAM_PID=""
    echo "VIGSystem4 ended (exit status $status)."
    return "$status"
}

# Saves the program's window (the whole virtual screen when the window cannot be found by name;
# with no window manager the window stands at its top left).
take_screenshot() {
    local display="$1" xauthority="$2"
    echo "Saving a screenshot of the window to $SCREENSHOT ..."
    if DISPLAY="$display" XAUTHORITY="$xauthority" import -window VIGSystem4 "$SCREENSHOT" \
        2> /dev/null; then
        return 0
    fi
    DISPLAY="$display" XAUTHORITY="$xauthority" import -window root "$SCREENSHOT" || {
        echo "The screenshot failed." >&2
        return 1
    }
}

run_headless() {
    echo "No display: running $PROGRAM under Xvfb for $HEADLESS_SECONDS s ..."
    local pid_file
    pid_file="$(mktemp)"
    rm -f "$SCREENSHOT"
    # The program's shell writes the virtual display and then its pid, so that the screenshot
    # reaches that display and the signal goes to the program and not to xvfb-run. The virtual
    # server runs in a session of its own: Ctrl+C must not take the display from under the
    # program before it has quit in order.
    # Qt wants a private runtime folder; a session without a display often has none.
    local runtime_dir="${XDG_RUNTIME_DIR:-}"
    if [ -z "$runtime_dir" ]; then
        runtime_dir="$(mktemp -d)"
        RUNTIME_DIR_MADE="$runtime_dir"
    fi
    XDG_RUNTIME_DIR="$runtime_dir" setsid xvfb-run -a -s "-screen 0 1024x768x24" bash -c \
        'printf "%s\n%s\n" "$DISPLAY" "${XAUTHORITY:-}" > "$1.env"; echo $$ > "$1"; exec "$2"' \
        run "$pid_file" "$PROGRAM" &
    local runner=$!
    local pid=""
    for _ in $(seq 100); do
        pid="$(cat "$pid_file" 2> /dev/null || true)"
        [ -n "$pid" ] && break
        sleep 0.1
    done
    local display xauthority
    display="$(sed -n 1p "$pid_file.env" 2> /dev/null || true)"
    xauthority="$(sed -n 2p "$pid_file.env" 2> /dev/null || true)"
    rm -f "$pid_file" "$pid_file.env"
    if [ -z "$pid" ]; then
        echo "VIGSystem4 did not start." >&2
        wait "$runner" || true
        return 1
    fi
    PROGRAM_PID="$pid"
    local waited=0
    while [ "$waited" -lt "$HEADLESS_SECONDS" ] && kill -0 "$pid" 2> /dev/null; do
        sleep 1
        waited=$((waited + 1))
    done
    local stopped=0
    if kill -0 "$pid" 2> /dev/null; then
        take_screenshot "$display" "$xauthority" || true
        echo "Asking VIGSystem4 to quit (SIGTERM) ..."
        stop_program "$pid" || stopped=1
    fi
    PROGRAM_PID=""
    local status=0
    wait "$runner" || status=$?
    if [ "$stopped" -eq 0 ] && [ "$status" -eq 0 ]; then
        echo "VIGSystem4 ended in order (exit status 0)."
    else
        echo "VIGSystem4 ended with exit status $status." >&2
    fi
    return "$status"
}

main() {
    parse_args "$@"
    install_deps
    build_program
    trap cleanup EXIT
    trap on_signal INT TERM
    write_settings
    start_simulator
    local status=0
    if has_display; then
        run_on_display || status=$?
    else
        run_headless || status=$?
    fi
    stop_simulator
    show_results
    draw_actogram
    draw_example_week
    return "$status"
}

main "$@"
