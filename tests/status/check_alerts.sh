#!/bin/sh
# The alert rules and the example Prometheus configuration of the package, checked by Prometheus'
# own promtool: the rules load, each alert fires when its unit test says, and the configuration
# loads with the rules where the package puts them.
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

# The example as installed: the rules in /usr/share/vigsystem4, the token in /etc/prometheus.
echo "0123456789abcdef0123456789abcdef" >"$tmp/vigsystem4-token"
sed -e "s|/usr/share/vigsystem4/|$tmp/|" -e "s|/etc/prometheus/|$tmp/|" \
    "$root/packaging/vigsystem4-prometheus.yml" >"$tmp/prometheus.yml"
grep -q "$tmp/vigsystem4-alerts.yml" "$tmp/prometheus.yml"
promtool check config "$tmp/prometheus.yml"
