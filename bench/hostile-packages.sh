#!/usr/bin/env bash
# Peak memory and time of a headless show (1024 x 768, virtual time) and of `sspack inspect` on
# packages that are well-formed but built to be expensive (bench/hostile/make_packages.py), and
# on a fine package for comparison. Writes one JSON object per package to OUT.
#
#   bench/hostile-packages.sh BUILD_DIR [OUT] [WORK_DIR]
#
# BUILD_DIR holds saver/saver and tools/sspack/sspack. The packages (a few MB each) are made in
# WORK_DIR (default /tmp/glimmerbox-hostile) once and reused. A run longer than LIMIT seconds
# (default 600) is stopped and shows exit 124. Needs python3, cjpeg, bc and GNU time.
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-/dev/stdout}
work=${3:-/tmp/glimmerbox-hostile}
limit=${LIMIT:-600}
here=$(cd "$(dirname "$0")" && pwd)
saver=$build/saver/saver
sspack=$build/tools/sspack/sspack

python3 "$here/hostile/make_packages.py" "$work" >/dev/null

# Runs a command under GNU time; prints "peak_kb seconds exit_code".
measure() {
    local log
    log=$(mktemp)
    set +e
    /usr/bin/time -v -o "$log" timeout "$limit" "$@" >/dev/null 2>&1
    local code=$?
    set -e
    local peak seconds
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
    seconds=$(awk -F': ' '/Elapsed \(wall clock\) time/ {print $2}' "$log" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    rm -f "$log"
    echo "$peak $seconds $code"
}

first=1
{
    echo "["
    for package in "$work"/*.scr; do
        name=$(basename "$package" .scr)
        seconds=10
        read -r showKb showSeconds showCode < <(measure "$saver" --package "$package" --headless \
            --monitors 1024x768 --seconds "$seconds" /s)
        read -r inspectKb inspectSeconds inspectCode < <(measure "$sspack" inspect "$package")
        [[ $first == 1 ]] || echo ","
        first=0
        printf '  {"package": "%s", "bytes": %d,\n' "$name" "$(stat -c %s "$package")"
        printf '   "show": {"virtual_seconds": %d, "peak_mb": %.1f, "wall_seconds": %.2f, "exit": %d},\n' \
            "$seconds" "$(echo "$showKb / 1024" | bc -l)" "$showSeconds" "$showCode"
        printf '   "inspect": {"peak_mb": %.1f, "wall_seconds": %.2f, "exit": %d}}' \
            "$(echo "$inspectKb / 1024" | bc -l)" "$inspectSeconds" "$inspectCode"
    done
    echo
    echo "]"
} >"$out"
