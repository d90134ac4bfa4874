#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's own sources (src/, sim/,
# plot/; not the tests, not the generated moc files) and fails on any finding. It reads the
# compile commands of a configured build: `scripts/check_tidy.sh [BUILD_DIR]`, build/test by
# default.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
tidy=clang-tidy-14
command -v "$tidy" > /dev/null || tidy=clang-tidy
if [[ ! -f $build/compile_commands.json ]]; then
    echo "No $build/compile_commands.json: configure that build first" >&2
    exit 1
fi
mapfile -t files < <(find src sim plot -name '*.cpp' | sort)
# One file a process, as many at once as there are cores; xargs fails if any of them does.
if ! printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 "$tidy" --quiet -p "$build" 2> /dev/null; then
    echo "clang-tidy found the above (fix it, or NOLINT(check) with the reason when the code is" \
        "right)" >&2
    exit 1
fi
echo "${#files[@]} files clean for the checks of .clang-tidy"
