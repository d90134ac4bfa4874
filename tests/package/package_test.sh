#!/usr/bin/env bash
# The Debian package as a lab gets it: built from a Release build, checked by lintian (no errors),
# its references and changelog looked at, its desktop entry and systemd unit validated, then
# unpacked into a temporary root, where every program answers --version and the unpacked
# vigsystem4 runs headless against the unpacked hbox-sim for a few 2 s readings and ends in order
# on SIGTERM; the unpacked vigsystem4-mirror then copies that run's folder.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

started=$SECONDS
deb="$("$source_dir/scripts/build_package.sh" "$build")"
echo "Built $deb in $((SECONDS - started)) s"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

tmp="$(mktemp -d)"
sim_pid=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2> /dev/null || true
    [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "--- lintian"
lintian_out="$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
echo "$lintian_out"
if echo "$lintian_out" | grep -q '^E: '; then fail "lintian reports errors"; fi

root="$tmp/root"
mkdir "$root"
dpkg-deb -x "$deb" "$root"
for path in usr/bin/vigsystem4 usr/bin/hbox-sim usr/bin/vigsystem4-plot usr/bin/vigsystem4-mirror \
    usr/share/man/man1/vigsystem4-mirror.1.gz usr/lib/systemd/user/vigsystem4-mirror@.service \
    usr/lib/systemd/user/vigsystem4-mirror@.timer \
    usr/lib/systemd/user/vigsystem4-mirror-at-stop@.service \
    usr/share/man/man1/vigsystem4-plot.1.gz usr/share/applications/vigsystem4.desktop \
    usr/share/icons/hicolor/scalable/apps/vigsystem4.svg usr/share/man/man1/vigsystem4.1.gz \
    usr/share/man/man1/hbox-sim.1.gz usr/lib/udev/rules.d/70-vigsystem4.rules \
    usr/lib/systemd/user/vigsystem4.service usr/lib/systemd/user/vigsystem4@.service \
    usr/share/doc/vigsystem4/copyright \
    usr/share/doc/vigsystem4/changelog.gz usr/share/doc/vigsystem4/data-files.md \
    usr/share/doc/vigsystem4/settings-file.md usr/share/vigsystem4/vigsystem4-alerts.yml \
    usr/share/vigsystem4/vigsystem4-prometheus.yml usr/share/vigsystem4/vigsystem4-rigs.yml \
    usr/share/vigsystem4/vigsystem4-alertmanager.yml usr/share/vigsystem4/consoles/vigsystem4.html; do
    [ -e "$root/$path" ] || fail "the package lacks /$path"
done
# The references are the ones in the source tree, and the manual page points to them.
page="$(zcat "$root/usr/share/man/man1/vigsystem4.1.gz" | sed 's/\\-/-/g')"
for doc in data-files.md settings-file.md; do
    cmp -s "$source_dir/docs/$doc" "$root/usr/share/doc/vigsystem4/$doc" ||
        fail "/usr/share/doc/vigsystem4/$doc differs from docs/$doc"
    grep -qF "/usr/share/doc/vigsystem4/$doc" <<< "$page" ||
        fail "vigsystem4(1) does not point to /usr/share/doc/vigsystem4/$doc"
done
changelog="$(zcat "$root/usr/share/doc/vigsystem4/changelog.gz")"
for program in vigsystem4 vigsystem4-plot hbox-sim vigsystem4-mirror; do
    grep -qw -- "$program" <<< "$changelog" || fail "the changelog does not name $program"
done

echo "--- every program answers --version"
version="$(dpkg-deb -f "$deb" Version)"
for program in vigsystem4 vigsystem4-plot hbox-sim vigsystem4-mirror; do
    answer="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
        "$root/usr/bin/$program" --version 2>&1)" || fail "$program --version failed: $answer"
    [ "$answer" = "$program $version" ] ||
        fail "$program --version says \"$answer\", not \"$program $version\""
    echo "$answer"
done

echo "--- desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/vigsystem4.desktop" ||
    fail "the desktop entry is not valid"

echo "--- systemd-analyze verify"
unit="$root/usr/lib/systemd/user/vigsystem4.service"
grep -qx 'ExecStart=/usr/bin/vigsystem4 --headless --folder %h/VIGSystem4' "$unit" ||
    fail "the unit does not start /usr/bin/vigsystem4 --headless --folder %h/VIGSystem4"
# verify insists that ExecStart's program exists, and the package is not installed here: the unit
# is checked with that one path moved into the unpacked root (the line above holds the real one).
# A user manager's checks need a runtime folder only, not a running manager or a login.
# verify exits with 0 on unknown keys and bad values: any message is a failure.
mkdir -m 700 "$tmp/runtime" "$tmp/unit"
sed "s|^ExecStart=/usr/bin/vigsystem4|ExecStart=$root/usr/bin/vigsystem4|" "$unit" \
    > "$tmp/unit/vigsystem4.service"
verify_out="$(XDG_RUNTIME_DIR="$tmp/runtime" systemd-analyze --user verify --man=no \
    "$tmp/unit/vigsystem4.service" 2>&1)" || fail "systemd-analyze verify: $verify_out"
[ -z "$verify_out" ] || fail "systemd-analyze verify: $verify_out"

# A rig's units, as the instances of rig-7: its acquisition and its mirror's, which follow the
# acquisition's instance (the unit the at-stop mirror is part of must load), their programs moved
# into the unpacked root. All read the rig's one environment file.
rig_template="$root/usr/lib/systemd/user/vigsystem4@.service"
grep -qx 'ExecStart=/usr/bin/vigsystem4 --headless --folder ${VIGSYSTEM4_FOLDER} --listen ${VIGSYSTEM4_LISTEN} --rig-name %i $VIGSYSTEM4_OPTIONS' \
    "$rig_template" || fail "vigsystem4@.service does not start the rig's own folder, port and name"
rig_units=()
for template in vigsystem4@.service vigsystem4-mirror@.service vigsystem4-mirror@.timer \
    vigsystem4-mirror-at-stop@.service; do
    instance="$tmp/unit/${template/@/@rig-7}"
    grep -qx 'EnvironmentFile=%h/.config/vigsystem4/%i.env' "$root/usr/lib/systemd/user/$template" ||
        [ "$template" = vigsystem4-mirror@.timer ] ||
        fail "$template does not read the rig's environment file"
    sed -e "s|/usr/bin/vigsystem4-mirror|$root/usr/bin/vigsystem4-mirror|" \
        -e "s|^ExecStart=/usr/bin/vigsystem4 |ExecStart=$root/usr/bin/vigsystem4 |" \
        "$root/usr/lib/systemd/user/$template" > "$instance"
    rig_units+=("$instance")
done
grep -qx 'PartOf=vigsystem4@%i.service' \
    "$root/usr/lib/systemd/user/vigsystem4-mirror-at-stop@.service" ||
    fail "the at-stop mirror is not part of the rig's acquisition unit"
verify_out="$(XDG_RUNTIME_DIR="$tmp/runtime" systemd-analyze --user verify --man=no \
    "${rig_units[@]}" 2>&1)" || fail "systemd-analyze verify: $verify_out"
[ -z "$verify_out" ] || fail "systemd-analyze verify of a rig's units: $verify_out"
echo "verified: ${rig_units[*]##*/}"

echo "--- restart settings of the units against the program's exit statuses"
# The value of KEY in SECTION of the unit ($unit), the last one given.
unit_value() {
    awk -v section="[$1]" -v key="$2=" '
        /^\[/ { inside = ($0 == section) }
        inside && index($0, key) == 1 { value = substr($0, length(key) + 1) }
        END { print value }' "$unit"
}
exit_status() {
    local status=0
    timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
        "$root/usr/bin/vigsystem4" "$@" > /dev/null 2>&1 || status=$?
    echo "$status"
}
bad_option="$(exit_status --bogus)"
no_folder="$(exit_status --headless --folder /proc)"
# A status port of --listen held by another program: here another copy of the program, in a
# folder of its own, on a free port.
mkdir "$tmp/holder" "$tmp/second"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
    "$root/usr/bin/vigsystem4" --headless --folder "$tmp/holder" --listen 127.0.0.1:0 \
    2> "$tmp/holder.err" &
program_pid=$!
held=""
for _ in $(seq 300); do
    held="$(sed -n 's|^Status page: http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$tmp/holder.err")"
    [ -n "$held" ] && break
    sleep 0.1
done
[ -n "$held" ] || fail "the first copy does not serve its status: $(cat "$tmp/holder.err")"
port_taken=0
timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
    "$root/usr/bin/vigsystem4" --headless --folder "$tmp/second" --listen "127.0.0.1:$held" \
    2> "$tmp/second.err" || port_taken=$?
echo "a second copy on 127.0.0.1:$held: status $port_taken: $(cat "$tmp/second.err")"
kill -TERM "$program_pid"
wait "$program_pid" || fail "the copy that held the port did not end in order"
program_pid=""
[ "$bad_option" -ne 0 ] || fail "a bad option exits with status 0"
[ "$no_folder" -ne 0 ] || fail "an unusable folder exits with status 0"
[ "$port_taken" -ne 0 ] || fail "a status port taken exits with status 0"
[ "$bad_option" -ne "$no_folder" ] ||
    fail "a bad option and an unusable folder share the exit status $no_folder"
[ "$port_taken" -ne "$bad_option" ] ||
    fail "a status port taken and a bad option share the exit status $port_taken"
for unit in "$root/usr/lib/systemd/user/vigsystem4.service" "$rig_template"; do
    name="${unit##*/}"
    [ "$(unit_value Service Restart)" = on-failure ] || fail "$name does not restart on failure"
    [ -n "$(unit_value Service RestartSec)" ] || fail "$name sets no pause before a restart"
    # Rate limiting would end the restarts of a long outage for good.
    [ "$(unit_value Unit StartLimitIntervalSec)" = 0 ] ||
        fail "$name may give up restarting (StartLimitIntervalSec is not 0)"
    prevented=" $(unit_value Service RestartPreventExitStatus) "
    case "$prevented" in
        *" $bad_option "*) ;;
        *) fail "$name restarts after a bad option (status $bad_option)" ;;
    esac
    case "$prevented" in
        *" $no_folder "*) fail "$name never restarts after an unusable folder (status $no_folder)" ;;
    esac
    # A rig must not record unwatched: its unit tries again until the port is free.
    case "$prevented" in
        *" $port_taken "*) fail "$name never restarts after a status port taken (status $port_taken)" ;;
    esac
    echo "$name: bad option: status $bad_option, not restarted; unusable folder: status" \
        "$no_folder and status port taken: status $port_taken, restarted every" \
        "$(unit_value Service RestartSec) s"
done

echo "--- manual pages"
for page in vigsystem4 hbox-sim vigsystem4-plot vigsystem4-mirror; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$root/usr/share/man/man1/$page.1.gz" 2>&1 > /dev/null)"
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

echo "--- headless run of the unpacked programs"
folder="$tmp/lab folder"
mkdir -p "$folder/VIGSystem4 Ports"
printf '%s\r\n' "VIGSystem4 Settings File" "Update Interval: 2" "Monitor Min: 1" \
    "Monitor Max: 2" "Comm Port: OrbelanHBOX" "Output File Checkboxes: 100000" \
    "End of File" > "$folder/VIGSystem4 Settings.txt"
link="$folder/VIGSystem4 Ports/SLAB_USBtoUART"
"$root/usr/bin/hbox-sim" --link "$link" --monitors 1-2 > "$tmp/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ -L "$link" ] && break
    sleep 0.1
done
[ -L "$link" ] || fail "hbox-sim did not offer its port: $(cat "$tmp/sim.out")"

# No display and no platform chosen from outside: --headless alone must do.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
    "$root/usr/bin/vigsystem4" --headless --folder "$folder" 2> "$tmp/stderr" &
program_pid=$!
# A reading taken before the port opened says so after the statuses ("; no port open (...)").
reading='^Reading [1-9][0-9]* [0-9]+ [A-Z][a-z][a-z] [0-9][0-9] [0-9:]{8} M1 [0-9]+ M2 [0-9]+(; .*)?$'
for _ in $(seq 300); do
    [ "$(grep -cE "$reading" "$tmp/stderr" || true)" -ge 3 ] && break
    kill -0 "$program_pid" 2> /dev/null || break
    sleep 0.1
done
kill -TERM "$program_pid" 2> /dev/null || true
status=0
wait "$program_pid" || status=$?
program_pid=""
echo "stderr of vigsystem4:"
cat "$tmp/stderr"
[ "$status" -eq 0 ] || fail "vigsystem4 ended with status $status after SIGTERM"
readings="$(grep -cE "$reading" "$tmp/stderr" || true)"
[ "$readings" -ge 3 ] || fail "only $readings reading lines on stderr"
grep -qxF "VIGSystem4 folder: $folder" "$tmp/stderr" || fail "stderr does not name the folder"
for m in 1 2; do
    data="$folder/VIGSystem4 Data/Monitor$m.txt"
    [ -f "$data" ] || fail "no data file $data"
    lines="$(wc -l < "$data")"
    [ "$lines" -eq "$readings" ] || fail "$data holds $lines readings, stderr shows $readings"
done
log="$folder/VIGSystem4 Log.txt"
grep -q 'System 1 startup' "$log" || fail "no startup entry in the log"
grep -qF "Folder: $folder" "$log" || fail "the log does not name the folder"
grep -q 'System 1 shutdown' "$log" || fail "no shutdown entry in the log"

echo "--- the unpacked vigsystem4-mirror on the folder of that run"
"$root/usr/bin/vigsystem4-mirror" --folder "$folder" --to "$tmp/mirrored" ||
    fail "vigsystem4-mirror failed"
for name in "VIGSystem4 Data/Monitor1.txt" "VIGSystem4 Data/Monitor2.txt" "VIGSystem4 Log.txt" \
    "VIGSystem4 Settings.txt"; do
    cmp "$folder/$name" "$tmp/mirrored/$name" || fail "the mirror's copy of $name differs"
done
grep -q '^last_success=[0-9]' "$folder/VIGSystem4 Mirror.txt" ||
    fail "the mirror left no success in its status file"

echo "--- the unpacked vigsystem4-plot on the files of that run"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$tmp/runtime" \
    "$root/usr/bin/vigsystem4-plot" "$folder/VIGSystem4 Data/Monitor1.txt" \
    -o "$tmp/actogram.png" --summary "$tmp/summary.csv" 2> "$tmp/plot.err" ||
    fail "vigsystem4-plot failed: $(cat "$tmp/plot.err")"
[ -s "$tmp/actogram.png" ] || fail "vigsystem4-plot drew no picture"
file "$tmp/actogram.png" | grep -q 'PNG image data' || fail "the picture is not a PNG"
summary_rows="$(grep -c '^1,' "$tmp/summary.csv" || true)"
[ "$summary_rows" -eq 16 ] || fail "the summary has $summary_rows rows of monitor 1, not 16"
echo "Package test passed in $((SECONDS - started)) s"
