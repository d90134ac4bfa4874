#!/usr/bin/env bash
# A real sshd (Debian's openssh-server) on the loopback for the mirror's tests, run as the current
# user with its own configuration, port, host key and user key, all in DIR:
#   loopback_sshd.sh start DIR    makes the keys and the configuration, starts sshd on a free port
#                                 and prints the port; DIR/ssh_config is the client's side
#                                 (RSYNC_RSH="ssh -F DIR/ssh_config", host "loopback")
#   loopback_sshd.sh stop DIR     stops it (connections under way end with it)
#   loopback_sshd.sh resume DIR   starts it again on the same port
# Exit status 77 when sshd is not installed. DIR must not hold spaces (RSYNC_RSH is split on them).
set -euo pipefail
action="$1"
dir="$2"
sshd=/usr/sbin/sshd

fail() {
    echo "loopback_sshd: $*" >&2
    exit 1
}

port_open() {
    (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null
}

# Starts sshd on the port in DIR/port and waits until it answers there.
run() {
    local port
    port="$(cat "$dir/port")"
    "$sshd" -f "$dir/sshd_config" -E "$dir/sshd.log" || return 1
    for _ in $(seq 100); do
        if [ -s "$dir/sshd.pid" ] && kill -0 "$(cat "$dir/sshd.pid")" 2> /dev/null &&
            port_open "$port"; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

stop() {
    [ -s "$dir/sshd.pid" ] || return 0
    local pid
    pid="$(cat "$dir/sshd.pid")"
    kill -TERM "$pid" 2> /dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    rm -f "$dir/sshd.pid"
}

case "$action" in
    start)
        [ -x "$sshd" ] || {
            echo "loopback_sshd: $sshd not found (Debian package openssh-server)" >&2
            exit 77
        }
        case "$dir" in *" "*) fail "the folder must not hold spaces: $dir" ;; esac
        mkdir -p "$dir"
        chmod 700 "$dir"
        rm -f "$dir/host_key" "$dir/user_key"
        ssh-keygen -q -t ed25519 -N '' -C loopback-host -f "$dir/host_key"
        ssh-keygen -q -t ed25519 -N '' -C loopback-user -f "$dir/user_key"
        cp "$dir/user_key.pub" "$dir/authorized_keys"
        chmod 600 "$dir/authorized_keys"
        # Run as root, sshd insists on its privilege separation folder, which Debian's service
        # makes at boot and a container may lack.
        if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
            mkdir -p -m 755 /run/sshd
        fi
        for _ in 1 2 3 4 5 6 7 8; do
            port=$((20000 + RANDOM % 40000))
            port_open "$port" && continue
            echo "$port" > "$dir/port"
            cat > "$dir/sshd_config" << EOF
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
PrintMotd no
X11Forwarding no
AllowTcpForwarding no
Subsystem sftp /bin/false
EOF
            printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$dir/host_key.pub")" \
                > "$dir/known_hosts"
            cat > "$dir/ssh_config" << EOF
Host loopback
    HostName 127.0.0.1
    Port $port
    User $(id -un)
    IdentityFile $dir/user_key
    IdentitiesOnly yes
    UserKnownHostsFile $dir/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    ConnectTimeout 5
    LogLevel ERROR
EOF
            if run; then
                # The login itself, as rsync makes it: a locked account, for one, is refused
                # when sshd runs without PAM, and the tests would only see "Permission denied".
                if ! rsync -s --list-only -e "ssh -F $dir/ssh_config" loopback:/ > /dev/null \
                    2> "$dir/probe.err"; then
                    stop
                    fail "sshd runs but refuses the login: $(cat "$dir/probe.err");" \
                        "sshd says: $(tail -n 3 "$dir/sshd.log")"
                fi
                echo "$port"
                exit 0
            fi
            stop
        done
        fail "sshd did not start: $(tail -n 5 "$dir/sshd.log" 2> /dev/null)"
        ;;
    stop) stop ;;
    resume) run || fail "sshd did not start again: $(tail -n 5 "$dir/sshd.log")" ;;
    *) fail "unknown action $action" ;;
esac
