#!/usr/bin/env bash
# How soon a real show ends on an exit key while a large picture is being decoded. The show's
# first picture is a 22-megapixel progressive JPEG (a format decoded at full size, about a
# second of work); Escape is pressed at several moments after the show's window appears, most of
# them in the middle of that decode. For each press: the time until the show's window is gone
# (goal: within 200 ms) and until the process has ended (it lets a decode already running
# finish before it exits, so this includes the rest of the decode). Writes one JSON object.
#
#   bench/exit-latency.sh BUILD_DIR [OUT] [WORK_DIR]
#
# BUILD_DIR holds saver/saver and tools/sspack/sspack; OUT defaults to
# bench/results/exit-latency.json; the pictures and the screensaver are made in WORK_DIR (default
# /tmp/glimmerbox-exit) once. Needs xvfb-run, xdotool, xwininfo and ImageMagick (convert).
set -euo pipefail

# One press, on the display xvfb-run gives: prints "delay_ms window_gone_ms process_end_ms".
one_press() {
    local delay=$1 config
    config=$(mktemp -d)
    local before
    before=$(xwininfo -root -children | awk '/^ +0x/ {print $1}' | sort)
    XDG_CONFIG_HOME=$config "$show" /s &
    local pid=$! window=""
    for _ in $(seq 1 400); do
        window=$(comm -13 <(echo "$before") \
            <(xwininfo -root -children | awk '/^ +0x/ {print $1}' | sort) | head -n 1)
        if [[ -n $window ]] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            break
        fi
        window=""
        sleep 0.01
    done
    [[ -n $window ]] || { kill "$pid"; echo "the show's window did not appear" >&2; return 1; }
    sleep "$(echo "$delay / 1000" | bc -l)"
    local pressed gone="" ended=""
    xdotool key Escape
    pressed=$(date +%s%N)
    while [[ -z $gone || -z $ended ]]; do
        local now
        now=$(date +%s%N)
        if [[ -z $gone ]] && ! xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            gone=$(((now - pressed) / 1000000))
        fi
        if [[ -z $ended ]] && ! kill -0 "$pid" 2>/dev/null; then
            ended=$(((now - pressed) / 1000000))
        fi
        (((now - pressed) / 1000000 > 10000)) && break
        sleep 0.002
    done
    wait "$pid" || true
    rm -rf "$config"
    echo "$delay ${gone:-null} ${ended:-null}"
}

# Inside the X server that xvfb-run starts: every press, one line each.
if [[ ${1:-} == --presses ]]; then
    show=$2
    for delay in 0 50 100 200 300 500 800; do
        one_press "$delay"
        sleep 1
    done
    exit 0
fi

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/results/exit-latency.json}
work=${3:-/tmp/glimmerbox-exit}
mkdir -p "$work"

[[ -s $work/big.jpg ]] || convert -size 5600x4000 'gradient:#203060-#c08040' \
    -attenuate 0.5 +noise Gaussian -interlace Plane -quality 92 "$work/big.jpg"
[[ -s $work/small.jpg ]] || convert -size 1280x720 'gradient:#602030-#40c080' \
    -quality 90 "$work/small.jpg"
cat >"$work/exit.json" <<'EOF'
{
  "header": { "Seconds": 5, "EffectSpeed": 9, "DisplayOrder": 0, "Loop": true,
              "ExitKeyboard": true, "ExitESC": true },
  "strings": { "SaverName": "Exit", "Effect": ["Crossfade"] },
  "items": [ { "file": "big.jpg" }, { "file": "small.jpg" } ]
}
EOF
show=$work/exit.scr
if [[ ! -s $show || $show -ot $build/saver/saver || $show -ot $work/exit.json ]]; then
    "$build/tools/sspack/sspack" build "$work/exit.json" -o "$show" \
        --runtime "$build/saver/saver" >/dev/null
fi


results=$(xvfb-run -a -s "-screen 0 1280x720x24" "$here/exit-latency.sh" --presses "$show")
load=$(cut -d" " -f1-3 /proc/loadavg)
{
    echo "{"
    echo "  \"command\": \"bench/exit-latency.sh BUILD_DIR\","
    echo "  \"what\": \"Escape pressed DELAY ms after the show's window appeared, while its first picture (a 5600x4000 progressive JPEG) decodes; ms until the window is gone and until the process has ended\","
    echo "  \"goal\": \"window gone within 200 ms of the key\","
    echo "  \"load_average\": \"$load\","
    echo "  \"presses\": ["
    first=1
    while read -r delay gone ended; do
        [[ $first == 1 ]] || echo ","
        first=0
        printf '    {"delay_ms": %s, "window_gone_ms": %s, "process_end_ms": %s}' \
            "$delay" "$gone" "$ended"
    done <<<"$results"
    echo
    echo "  ]"
    echo "}"
} >"$out"
cat "$out"
