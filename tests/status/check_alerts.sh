#!/bin/sh
# The lab's side of the package, checked by the Prometheus tools themselves: the alert rules load
# and each alert fires when its unit test says (promtool); the example Prometheus configuration
# loads as shipped, with the files where the package puts them (promtool check config); the
# example Alertmanager configuration loads and routes each rig's alerts as its comments say
# (amtool).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v promtool >/dev/null 2>&1; then
    echo "check_alerts: promtool not found (Debian package prometheus)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

promtool check rules "$root/packaging/vigsystem4-alerts.yml"

cp "$root/packaging/vigsystem4-alerts.yml" "$tmp/"
sed "s|RULES|vigsystem4-alerts.yml|" "$root/tests/status/alerts_test.yml" >"$tmp/alerts_test.yml"
promtool test rules "$tmp/alerts_test.yml"

# The example as installed, under a root of its own: only the leading folders change, and the
# rigs' list is the example beside it. No token file is needed until the lab asks for one.
mkdir -p "$tmp/usr/share/vigsystem4" "$tmp/etc/prometheus"
cp "$root/packaging/vigsystem4-alerts.yml" "$tmp/usr/share/vigsystem4/"
cp "$root/packaging/vigsystem4-rigs.yml" "$tmp/etc/prometheus/"
sed -e "s| /usr/share/vigsystem4/| $tmp/usr/share/vigsystem4/|" \
    -e "s|\[/etc/prometheus/|[$tmp/etc/prometheus/|" \
    "$root/packaging/vigsystem4-prometheus.yml" >"$tmp/etc/prometheus/prometheus.yml"
grep -q "$tmp/usr/share/vigsystem4/vigsystem4-alerts.yml" "$tmp/etc/prometheus/prometheus.yml"
grep -q "files: \[$tmp/etc/prometheus/vigsystem4-rigs.yml\]" "$tmp/etc/prometheus/prometheus.yml"
promtool check config "$tmp/etc/prometheus/prometheus.yml"

if ! command -v amtool >/dev/null 2>&1; then
    echo "check_alerts: amtool not found (Debian package prometheus-alertmanager)"
    exit 77
fi
amtool check-config "$root/packaging/vigsystem4-alertmanager.yml"
# Which receivers an alert reaches: a rig of the sleep group's reaches its people and the lab
# manager; any other rig, and a rig never seen up (no name), the lab manager only.
routes() {
    amtool config routes test --config.file="$root/packaging/vigsystem4-alertmanager.yml" "$@" \
        2>/dev/null
}
expect_route() {
    want=$1
    shift
    got=$(routes "$@")
    [ "$got" = "$want" ] || { echo "check_alerts: $* goes to '$got', not '$want'"; exit 1; }
}
expect_route sleep-group,lab-manager rig_name=rig-2 alertname=VIGSystem4LinkDown
expect_route lab-manager rig_name=rig-12 alertname=VIGSystem4LinkDown
expect_route lab-manager alertname=VIGSystem4Down instance=rig-4:8464
echo "check_alerts: all good"
