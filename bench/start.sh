#!/usr/bin/env bash
# How long a real show takes from being run to its first picture: the screensaver is started as
# a new process on a 1920 x 1080 X display (Xvfb) with four 12-megapixel JPEGs fitted to the
# screen, and its --stats report tells when it showed the first one. The time counts from just
# before the process is created, so loading the program and its libraries, reading the package,
# copying the desktop, opening the window, decoding and composing are all in it (goal: 100 ms).
# Every run is a new process, as each start of a screensaver is; the program file itself is in
# the system's file cache after the first run, as it is for a screensaver that starts daily.
# Writes one JSON object with every run, their median and the load average around them.
#
#   bench/start.sh BUILD_DIR [OUT] [WORK_DIR]
#
# BUILD_DIR holds saver/saver and tools/sspack/sspack; OUT defaults to bench/results/start.json.
# The pictures and the screensaver are made in WORK_DIR (default /tmp/glimmerbox-start) once and
# reused. RUNS (default 10) starts, one display for all of them. Run it when the machine is
# quiet. Needs xvfb-run, ImageMagick (convert, display) and python3.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/results/start.json}
work=${3:-/tmp/glimmerbox-start}
runs=${RUNS:-10}
sspack=$build/tools/sspack/sspack
mkdir -p "$work"

# Camera-sized photos: gradients with noise, so that each compresses and decodes like a photo.
colours=('#306020-#8040c0' '#603020-#40c080' '#203060-#c0a040' '#505010-#2060e0')
for i in 0 1 2 3; do
    photo=$work/photo$i.jpg
    [[ -s $photo ]] || convert -size 4000x3000 "gradient:${colours[$i]}" \
        -function Sinusoid 1.5,30 -attenuate 0.3 +noise Gaussian -quality 90 "$photo"
done
cat >"$work/start.json" <<'EOF'
{
  "header": { "Seconds": 2, "EffectSpeed": 9, "DisplayOrder": 0, "Loop": true, "Stretch": 0 },
  "strings": { "SaverName": "Start", "Effect": ["Crossfade"] },
  "items": [
    { "file": "photo0.jpg" }, { "file": "photo1.jpg" }, { "file": "photo2.jpg" },
    { "file": "photo3.jpg" }
  ]
}
EOF
show=$work/start.scr
if [[ ! -s $show || $show -ot $build/saver/saver || $show -ot $work/start.json ]]; then
    "$sspack" build "$work/start.json" -o "$show" --runtime "$build/saver/saver" >/dev/null
fi

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
before=$(cut -d' ' -f1-3 /proc/loadavg)
wallpaper=$work/wallpaper.png
[[ -s $wallpaper ]] || convert -size 1920x1080 'gradient:#204060-#608040' "$wallpaper"
# Each start on the same display: the process's creation time, then its report. Settings come
# from an empty folder, so that nothing a user set changes the show.
# The display is a desktop's as a screensaver meets it: a wallpaper on screen, and a server that
# goes on when a program leaves. An X server otherwise starts afresh whenever its last program
# leaves, here after every run, and the next run's first drawing then pays the server's new
# screen memory (about 27 ms on this machine), which no desktop would.
# The inner script takes its values as arguments, not from this one's text.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
    show=$1 reports=$2 runs=$3 wallpaper=$4
    display -window root "$wallpaper"
    for ((run = 1; run <= runs; ++run)); do
        config=$(mktemp -d)
        sleep 1
        date +%s.%N >"$reports/$run.started"
        XDG_CONFIG_HOME=$config "$show" /s --stats 2>"$reports/$run.report" &
        pid=$!
        sleep 1.5
        kill -TERM "$pid"
        wait "$pid" || echo "run $run ended with $?" >&2
        rm -rf "$config"
    done' run "$show" "$reports" "$runs" "$wallpaper"
after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$reports" "$runs" "$before" "$after" >"$out.part" <<'EOF'
import json, re, statistics, sys

reports, runs, before, after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
starts = []
for run in range(1, runs + 1):
    started = float(open(f"{reports}/{run}.started").read())
    text = open(f"{reports}/{run}.report", encoding="utf-8", errors="replace").read()
    shown = re.search(r"first picture: shown at ([\d.]+) s", text)
    starts.append(round((float(shown[1]) - started) * 1000, 1) if shown else None)
measured = [s for s in starts if s is not None]
median = round(statistics.median(measured), 1) if measured else None
print(json.dumps({
    "command": "bench/start.sh BUILD_DIR",
    "what": "from just before the process is created to its first picture shown: "
            "start.scr /s --stats on xvfb-run -s \"-screen 0 1920x1080x24 -noreset\" with a "
            "wallpaper on the root window, a new process each run",
    "package": "4 JPEGs of 4000 x 3000 fitted to the screen",
    "load_average_before": before,
    "load_average_after": after,
    "start_to_first_picture_ms": starts,
    "median_ms": median,
    "min_ms": min(measured) if measured else None,
    "max_ms": max(measured) if measured else None,
    "goal_ms": 100,
    "met": median is not None and median <= 100 and len(measured) == runs,
}, indent=2))
EOF
mv "$out.part" "$out"
cat "$out"
