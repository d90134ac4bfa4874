#!/usr/bin/env bash
# vigsystem4-mirror on a rig's folder made here: to a local folder, then through a real sshd on the
# loopback (tests/mirror/loopback_sshd.sh). The copy is held byte for byte against the rig's files;
# destination files that are not the start of the rig's must stay as they were; hostile
# destination strings must stay data; an unreachable destination must fail, be counted, and be
# caught up once it is back.
#   tests/mirror/mirror_test.sh PATH_OF_vigsystem4-mirror
# Exit status 77 (skipped) after the local cases when sshd is not installed.
set -uo pipefail
mirror="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
sshd_dir="$tmp/sshd"
cleanup() {
    "$here/loopback_sshd.sh" stop "$sshd_dir" 2> /dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
case_name=""
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}
begin() {
    case_name="$1"
    echo "--- $case_name"
}

data="VIGSystem4 Data"
line() {  # a data-file line of reading $1
    printf '%s\t13 Dec 26\t04:%02d:00\t1\t0\t1\t0\tCt%s\r\n' "$1" $(($1 % 60)) \
        "$(printf '\t%s' $(seq "$1" $(($1 + 33))))"
}
# A rig's folder as the program leaves it, with what must not be copied beside it.
make_rig() {
    local rig="$1"
    mkdir -p "$rig/$data" "$rig/VIGSystem4 Ports"
    for m in 1 2 3; do
        for r in 1 2 3; do line "$r"; done > "$rig/$data/Monitor$m.txt"
    done
    printf 'torn part\r\n' > "$rig/$data/Monitor2.txt.partial"
    printf 'monitor,tubes,genotype\r\n1,1-16,ctrl\r\n' > "$rig/$data/Experiment.csv"
    # The lab's own files beside them, named as nothing of the program's would be.
    printf 'notes\n' > "$rig/$data/"$'week 1\nnotes.txt'
    printf 'x\n' > "$rig/$data/-rf"
    printf '13 Dec 26 04:00:00 System 1 startup\r\n' > "$rig/VIGSystem4 Log.txt"
    printf 'VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nEnd of File\r\n' \
        > "$rig/VIGSystem4 Settings.txt"
    printf 'secret-token-0123456789\n' > "$rig/VIGSystem4 Token.txt"
    : > "$rig/VIGSystem4.lock"
    ln -s /dev/null "$rig/VIGSystem4 Ports/SLAB_USBtoUART"
}
grow() {  # appends reading $2 to monitor file $1 of rig $3
    line "$2" >> "$3/$data/Monitor$1.txt"
}

# Runs the mirror; its status in $status, its stderr in $tmp/err.
run_mirror() {
    status=0
    "$mirror" "$@" 2> "$tmp/err" || status=$?
}
expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, not $1; stderr: $(cat "$tmp/err")"
}
value() {  # a key of the rig's status file
    sed -n "s/^$2=//p" "$1/VIGSystem4 Mirror.txt" 2> /dev/null
}
# Every file the rig's folder mirrors is at the destination byte for byte, and nothing else of
# the rig is there.
same_copy() {
    local rig="$1" dest="$2" name
    while IFS= read -r -d '' name; do
        cmp -s "$rig/$name" "$dest/$name" || fail "$name differs at the destination"
    done < <(cd "$rig" && find "$data" "VIGSystem4 Log.txt" "VIGSystem4 Settings.txt" -type f \
        -print0)
    for name in "VIGSystem4 Token.txt" "VIGSystem4.lock" "VIGSystem4 Ports" \
        "VIGSystem4 Mirror.txt" "VIGSystem4 Mirror Sent.txt"; do
        [ ! -e "$dest/$name" ] || fail "$name was copied"
    done
}
checksum() {
    sha256sum < "$1" | cut -c1-64
}
# The last run ended with status 3, the destination's data file $3 still with the checksum $4,
# the rig's file beside it under the side name.
expect_kept() {
    local rig="$1" dest="$2" name="$data/$3" before="$4"
    expect_status 3
    [ "$(checksum "$dest/$name")" = "$before" ] || fail "the destination's $name was changed"
    cmp -s "$rig/$name" "$dest/$name.mirror-conflict" ||
        fail "the rig's $name is not beside it under the side name"
}

echo "=== to a local folder"
begin "first copy, growth, a torn last line completed, nothing changed"
rig="$tmp/rig-a"
make_rig "$rig"
dest="$tmp/copy a"
run_mirror --folder "$rig" --to "$dest"
expect_status 0
same_copy "$rig" "$dest"
grep -q "^vigsystem4-mirror: copied [1-9][0-9]* bytes to $dest" "$tmp/err" ||
    fail "no line saying what was copied: $(cat "$tmp/err")"
[ -n "$(value "$rig" last_success)" ] || fail "no last success in the status file"
[ "$(value "$rig" destination)" = "$dest" ] || fail "the status file names another destination"
grow 1 4 "$rig"
line 5 | head -c 40 >> "$rig/$data/Monitor1.txt"  # the program is writing reading 5
run_mirror --folder "$rig" --to "$dest"
expect_status 0
same_copy "$rig" "$dest"
line 5 | tail -c +41 >> "$rig/$data/Monitor1.txt"
grow 3 4 "$rig"
printf '13 Dec 26 04:05:00 Port open: OrbelanHBOX\r\n' >> "$rig/VIGSystem4 Log.txt"
run_mirror --folder "$rig" --to "$dest"
expect_status 0
same_copy "$rig" "$dest"
[ "$(tail -c 2 "$dest/$data/Monitor1.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "the torn line was not completed"
run_mirror --folder "$rig" --to "$dest"
expect_status 0
grep -q "copied 0 bytes" "$tmp/err" || fail "a run with nothing new copied something: $(cat "$tmp/err")"
[ "$(value "$rig" failures_total)" = 0 ] || fail "failures counted in runs that succeeded"

begin "a replaced settings file and a deleted experiment sheet: versions kept, nothing deleted"
old_settings="$(checksum "$dest/VIGSystem4 Settings.txt")"
printf 'VIGSystem4 Settings File\r\nUpdate Interval: 10\r\nEnd of File\r\n' \
    > "$rig/VIGSystem4 Settings.txt"
rm "$rig/$data/Experiment.csv"
run_mirror --folder "$rig" --to "$dest"
expect_status 0
cmp -s "$rig/VIGSystem4 Settings.txt" "$dest/VIGSystem4 Settings.txt" ||
    fail "the new settings file was not copied"
kept=("$dest/VIGSystem4 Settings.txt.before-"*)
[ -f "${kept[0]}" ] && [ "$(checksum "${kept[0]}")" = "$old_settings" ] ||
    fail "the replaced settings file was not kept"
[ -f "$dest/$data/Experiment.csv" ] || fail "a file deleted on the rig was deleted at the destination"

# Destination files that are not the start of the rig's, each made by a step after a first copy
# of monitor 2's file: the destination's file must stay as it was, the rig's go beside it.
foreign_other_length() { printf 'another rig\r\n' > "$1/$data/Monitor2.txt"; }
foreign_same_length() {  # same size, other bytes: only the time tells
    sleep 1.1
    tr '1' '7' < "$1/$data/Monitor2.txt" > "$tmp/same" && cat "$tmp/same" > "$1/$data/Monitor2.txt"
}
longer_at_destination() { line 9 >> "$1/$data/Monitor2.txt"; }
rig_file_replaced() {  # a new run on the rig (a reinstall): other readings, a longer file
    for r in 11 12 13 14 15; do line "$r"; done > "$2/$data/Monitor2.txt"
}
for case_fn in foreign_other_length foreign_same_length longer_at_destination rig_file_replaced; do
    begin "not the start of the rig's file: $case_fn"
    rig="$tmp/rig-$case_fn"
    make_rig "$rig"
    dest="$tmp/copy-$case_fn"
    run_mirror --folder "$rig" --to "$dest"
    expect_status 0
    "$case_fn" "$dest" "$rig"
    before="$(checksum "$dest/$data/Monitor2.txt")"
    successes="$(value "$rig" last_success)"
    grow 1 4 "$rig"
    grow 2 6 "$rig"
    run_mirror --folder "$rig" --to "$dest"
    expect_kept "$rig" "$dest" Monitor2.txt "$before"
    cmp -s "$rig/$data/Monitor1.txt" "$dest/$data/Monitor1.txt" ||
        fail "the other files were not copied"
    grep -q "$data/Monitor2.txt there is not the start of the rig's file" "$tmp/err" ||
        fail "stderr does not say it: $(cat "$tmp/err")"
    grep -q "^last_failure_reason=$data/Monitor2.txt at the destination is not the start" \
        "$rig/VIGSystem4 Mirror.txt" || fail "the status file does not say it"
    [ "$(value "$rig" failures_total)" = 1 ] || fail "the failure is not counted"
    [ "$(value "$rig" last_success)" = "$successes" ] || fail "the run counted as a success"
    # It stays so: later readings go on to the side name, the destination's file untouched.
    grow 2 7 "$rig"
    run_mirror --folder "$rig" --to "$dest"
    expect_kept "$rig" "$dest" Monitor2.txt "$before"
    [ "$(value "$rig" failures_in_a_row)" = 2 ] || fail "failures in a row not 2"
done

begin "hostile local destinations are paths"
hostile_local=(
    "with spaces/and more"
    "-n"
    "--delete"
    "-e sh -c 'touch $tmp/PWNED'"
    "\$(touch $tmp/PWNED)"
    "\`touch $tmp/PWNED\`; touch $tmp/PWNED"
    "a'b\"c|d&e>f"
)
mkdir "$tmp/cwd"
rig="$tmp/rig-hostile"
make_rig "$rig"
for d in "${hostile_local[@]}"; do
    (cd "$tmp/cwd" && "$mirror" --folder "$rig" --to "$d" 2> "$tmp/err") ||
        fail "to '$d': status $?: $(cat "$tmp/err")"
    same_copy "$rig" "$tmp/cwd/$d"
done
[ ! -e "$tmp/PWNED" ] || fail "a destination string was run as a command"

begin "destinations and command lines refused"
# A colon before any slash makes a host: one that would be an option or a command of ssh is
# refused before anything runs. (With a slash first it is a local path, as above.)
refused=(
    "-oProxyCommand=touch PWNED:x"
    "\$(touch PWNED):x"
    "host;touch PWNED:x"
    "\`touch PWNED\`:x"
    "a b:x"
    "-l:x"
    "user@-x:y"
    "host::module"
    $'line\nbreak'
)
mkdir "$tmp/cwd-refused"
for d in "${refused[@]}"; do
    status=0
    (cd "$tmp/cwd-refused" && "$mirror" --folder "$rig" --to "$d" 2> "$tmp/err") || status=$?
    expect_status 2
done
[ -z "$(ls -A "$tmp/cwd-refused")" ] || fail "a refused destination left files: $(ls -A "$tmp/cwd-refused")"
[ ! -e "$HOME/PWNED" ] || fail "a refused destination was run as a command"
run_mirror --folder "$rig"
expect_status 2
run_mirror --folder "$rig" --to "$tmp/x" --bogus
expect_status 2
run_mirror --folder "$tmp/no such rig" --to "$tmp/x"
expect_status 1

echo "=== through sshd on the loopback"
sshd_status=0
"$here/loopback_sshd.sh" start "$sshd_dir" > /dev/null || sshd_status=$?
if [ "$sshd_status" -eq 77 ]; then
    echo "skipped: sshd is not installed (Debian package openssh-server)"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
fi
[ "$sshd_status" -eq 0 ] || {
    echo "FAIL: sshd did not start" >&2
    exit 1
}
export RSYNC_RSH="ssh -F $sshd_dir/ssh_config"

begin "a hostile path on the server is a path, and no command runs there"
rig="$tmp/rig-remote"
make_rig "$rig"
remote="$tmp/remote dir/-x \$(touch $tmp/PWNED); \`touch $tmp/PWNED\` & touch $tmp/PWNED"
run_mirror --folder "$rig" --to "loopback:$remote"
expect_status 0
same_copy "$rig" "$remote"
[ ! -e "$tmp/PWNED" ] || fail "the remote path was run as a command"

begin "the server down for a while, then back"
sent_before="$(value "$rig" last_success)"
"$here/loopback_sshd.sh" stop "$sshd_dir"
grow 1 4 "$rig"
for n in 1 2; do
    run_mirror --folder "$rig" --to "loopback:$remote"
    expect_status 1
    grep -q "cannot copy .*Connection refused" "$tmp/err" ||
        fail "stderr does not give ssh's reason: $(cat "$tmp/err")"
    [ "$(value "$rig" failures_in_a_row)" = "$n" ] || fail "failures in a row not $n"
done
grep -q '^last_failure_reason=.*Connection refused' "$rig/VIGSystem4 Mirror.txt" ||
    fail "the status file does not give the reason"
[ "$(value "$rig" last_success)" = "$sent_before" ] || fail "a failed run counted as a success"
grow 1 5 "$rig"
grow 2 4 "$rig"
"$here/loopback_sshd.sh" resume "$sshd_dir"
run_mirror --folder "$rig" --to "loopback:$remote"
expect_status 0
same_copy "$rig" "$remote"
[ "$(value "$rig" failures_in_a_row)" = 0 ] || fail "failures in a row not reset"
[ "$(value "$rig" failures_total)" = 2 ] || fail "failures in all not 2"
# The record of what the server holds follows it, so that the next run checks only the ends.
for m in 1 2 3; do
    recorded="$(awk -F '\t' -v n="$data/Monitor$m.txt" '$4 == n { print $1 }' \
        "$rig/VIGSystem4 Mirror Sent.txt")"
    [ "$recorded" = "$(stat -c %s "$rig/$data/Monitor$m.txt")" ] ||
        fail "the record gives $recorded bytes for Monitor$m.txt"
done

begin "not the start of the rig's file, on the server"
printf 'another rig\r\n' > "$remote/$data/Monitor3.txt"
before="$(checksum "$remote/$data/Monitor3.txt")"
grow 3 4 "$rig"
run_mirror --folder "$rig" --to "loopback:$remote"
expect_kept "$rig" "$remote" Monitor3.txt "$before"

if [ "$failures" -ne 0 ]; then
    # sshd's own words (a locked account, for one, is refused when sshd runs without PAM).
    echo "sshd's log:" >&2
    tail -n 20 "$sshd_dir/sshd.log" >&2 || true
    echo "$failures failed checks" >&2
    exit 1
fi
echo "mirror test passed"
