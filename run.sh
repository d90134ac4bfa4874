#!/usr/bin/env bash
# The run command: installs what the program needs (Debian packages), builds a Release build in
# build/run and starts build/run/vigsystem4. See usage below.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=build/run
PROGRAM="$BUILD_DIR/vigsystem4"
LOG_FILE="$BUILD_DIR/VIGSystem4 Log.txt"
HEADLESS_SECONDS=20

usage() {
    cat <<EOF
Usage: ./run.sh [--seconds N] [--help]

Builds VIGSystem4 (Release, in $BUILD_DIR) and starts it. Missing Debian packages are installed
with apt-get first (through sudo when not root).

With a display (DISPLAY or WAYLAND_DISPLAY set) the program opens its window and runs until you
quit it: "Quit" then "Quit Now" at the bottom right, File > Quit (Ctrl+Q), or Ctrl+C here.

Without a display it runs under a virtual X server (xvfb-run) for N seconds (default
$HEADLESS_SECONDS), is then asked to quit with SIGTERM, and the end of its fault log is shown.

The program keeps its files beside itself in $BUILD_DIR: "VIGSystem4 Log.txt" (fault log),
"VIGSystem4 Settings.txt", "VIGSystem4 Data/" and "VIGSystem4 Ports/" (links to serial ports).

Options:
  --seconds N   how long to run without a display (default $HEADLESS_SECONDS)
  --help        this text
EOF
}

parse_args() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --seconds)
                [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || { echo "--seconds needs a number" >&2; exit 2; }
                HEADLESS_SECONDS="$2"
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
    need_packages cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev xvfb xauth
}

build_program() {
    echo "Building $PROGRAM ..."
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIG_SANITIZE=OFF \
        -DVIG_QT=ON -DVIG_TESTS=OFF -DVIG_BENCH=OFF > /dev/null
    cmake --build "$BUILD_DIR" --target vigsystem4 -j "$(nproc)"
}

has_display() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
}

show_log_tail() {
    if [ -f "$LOG_FILE" ]; then
        echo "--- last lines of $LOG_FILE ---"
        tail -n 15 "$LOG_FILE" | tr -d '\r'
    else
        echo "No fault log was written ($LOG_FILE)."
    fi
}

run_on_display() {
    echo "Starting $PROGRAM on the display ..."
    local status=0
    "$PROGRAM" || status=$?
    echo "VIGSystem4 ended (exit status $status)."
    show_log_tail
    return "$status"
}

# Sends SIGTERM to the program and waits up to 15 s for it to end in order.
stop_program() {
    local pid="$1" waited=0
    kill -TERM "$pid" 2> /dev/null || return 0
    while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt 150 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "VIGSystem4 did not end within 15 s of SIGTERM; killing it." >&2
        kill -KILL "$pid" 2> /dev/null || true
        return 1
    fi
}

run_headless() {
    echo "No display: running $PROGRAM under Xvfb for $HEADLESS_SECONDS s ..."
    local pid_file
    pid_file="$(mktemp)"
    # The program writes its pid first, so that the signal goes to it and not to xvfb-run.
    xvfb-run -a bash -c 'echo $$ > "$1"; exec "$2"' run "$pid_file" "$PROGRAM" &
    local runner=$!
    local pid=""
    for _ in $(seq 100); do
        pid="$(cat "$pid_file" 2> /dev/null || true)"
        [ -n "$pid" ] && break
        sleep 0.1
    done
    rm -f "$pid_file"
    if [ -z "$pid" ]; then
        echo "VIGSystem4 did not start." >&2
        wait "$runner" || true
        return 1
    fi
    trap 'stop_program "$pid"' INT TERM
    local waited=0
    while [ "$waited" -lt "$HEADLESS_SECONDS" ] && kill -0 "$pid" 2> /dev/null; do
        sleep 1
        waited=$((waited + 1))
    done
    local stopped=0
    if kill -0 "$pid" 2> /dev/null; then
        echo "Asking VIGSystem4 to quit (SIGTERM) ..."
        stop_program "$pid" || stopped=1
    fi
    local status=0
    wait "$runner" || status=$?
    trap - INT TERM
    if [ "$stopped" -eq 0 ] && [ "$status" -eq 0 ]; then
        echo "VIGSystem4 ended in order (exit status 0)."
    else
        echo "VIGSystem4 ended with exit status $status." >&2
    fi
    show_log_tail
    return "$status"
}

main() {
    parse_args "$@"
    install_deps
    build_program
    if has_display; then
        run_on_display
    else
        run_headless
    fi
}

main "$@"
