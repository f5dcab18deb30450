#!/usr/bin/env bash
# Frame pacing of a real show on an X display: a 10-second show at 1920 x 1080 under Xvfb, with
# 2-second slides and 1-second crossfades, whose third picture is a 12-megapixel JPEG that is
# decoded while the second is on screen. The show's own --stats report gives the frames, the
# frame rate within transitions, the missed frames at 60 frames a second and the longest
# interval between two frames of a transition (goal: at most 16.7 ms). Writes one JSON object
# with every run and the load average around it.
#
#   bench/pacing.sh BUILD_DIR [OUT] [WORK_DIR]
#
# BUILD_DIR holds saver/saver and tools/sspack/sspack; OUT defaults to bench/results/pacing.json.
# The pictures and the screensaver are made in WORK_DIR (default /tmp/glimmerbox-pacing) once and
# reused. RUNS (default 3) runs; PAUSE seconds (default 20) between them. Other programs on the
# machine delay the show's and the X server's frames, so run it when the machine is quiet: the
# load average is recorded with each run. Needs xvfb-run, ImageMagick (convert) and python3.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/results/pacing.json}
work=${3:-/tmp/glimmerbox-pacing}
runs=${RUNS:-3}
pause=${PAUSE:-20}
showSeconds=10
sspack=$build/tools/sspack/sspack
mkdir -p "$work"

# Four screen-sized pictures and, in the middle of the show, one 12-megapixel photo: gradients
# with noise, so that each compresses and decodes like a photo.
picture() {
    local path=$1 size=$2 colours=$3
    [[ -s $path ]] || convert -size "$size" "gradient:$colours" -function Sinusoid 1.5,30 \
        -attenuate 0.3 +noise Gaussian -quality 90 "$path"
}
picture "$work/a.jpg" 1920x1080 '#203060-#c08040'
picture "$work/b.jpg" 1920x1080 '#602030-#40c080'
picture "$work/photo.jpg" 4000x3000 '#306020-#8040c0'
picture "$work/c.jpg" 1920x1080 '#103050-#e0c020'
picture "$work/d.jpg" 1920x1080 '#501030-#20e0c0'

# Crossfade only (speed 9: 1000 ms), 2 seconds per slide, every picture fitted to the screen.
# Slides change about 2, 5 and 8 seconds in; the photo comes with the second change.
cat >"$work/pacing.json" <<'EOF'
{
  "header": { "Seconds": 2, "EffectSpeed": 9, "DisplayOrder": 0, "Loop": true },
  "strings": { "SaverName": "Pacing", "Effect": ["Crossfade"] },
  "items": [
    { "file": "a.jpg" }, { "file": "b.jpg" }, { "file": "photo.jpg" },
    { "file": "c.jpg" }, { "file": "d.jpg" }
  ]
}
EOF
show=$work/pacing.scr
if [[ ! -s $show || $show -ot $build/saver/saver || $show -ot $work/pacing.json ]]; then
    "$sspack" build "$work/pacing.json" -o "$show" --runtime "$build/saver/saver" >/dev/null
fi

# One run on a fresh X server: SIGTERM ends the show as closing its window would, and the show
# prints its --stats report as it ends. Settings come from an empty folder, so that nothing a
# user set changes the show.
run_once() {
    local report=$1
    local config
    config=$(mktemp -d)
    # The inner script takes its values as arguments, not from this one's text.
    # shellcheck disable=SC2016
    XDG_CONFIG_HOME=$config xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
        "$1" /s --stats 2>"$2" &
        pid=$!
        sleep "$3"
        kill -TERM "$pid"
        wait "$pid"' run "$show" "$report" "$showSeconds"
    local code=$?
    rm -rf "$config"
    return $code
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

{
    echo "{"
    printf '  "command": "bench/pacing.sh BUILD_DIR",\n'
    printf '  "show": "xvfb-run -a -s \\"-screen 0 1920x1080x24\\" pacing.scr /s --stats, ended by SIGTERM after %d s",\n' \
        "$showSeconds"
    printf '  "package": "4 pictures of 1920 x 1080 and a 4000 x 3000 JPEG third, 2-second slides, 1-second crossfades",\n'
    printf '  "goal": "longest_interval_ms <= 16.7",\n'
    echo '  "runs": ['
    for ((run = 1; run <= runs; ++run)); do
        ((run == 1)) || sleep "$pause"
        report=$(mktemp)
        before=$(load)
        set +e
        run_once "$report"
        code=$?
        set -e
        after=$(load)
        ((run == 1)) || echo ","
        python3 - "$report" "$code" "$before" "$after" <<'EOF'
import json, re, sys

report, code, before, after = sys.argv[1:5]
text = open(report, encoding="utf-8", errors="replace").read()
found = re.search(r"screen 0 \((\d+)x(\d+)\): (\d+) frames, ([\d.]+) frames/s in transitions, "
                  r"(\d+) missed at 60/s, longest ([\d.]+) ms", text)
run = {"exit": int(code), "load_average_before": before, "load_average_after": after}
if found:
    run.update({"screen": found[1] + "x" + found[2], "frames": int(found[3]),
                "frames_per_second": float(found[4]), "missed_frames": int(found[5]),
                "longest_interval_ms": float(found[6])})
else:
    run["report"] = text.strip()
print("    " + json.dumps(run), end="")
EOF
        rm -f "$report"
    done
    echo
    echo "  ]"
    echo "}"
} >"$out.part"
mv "$out.part" "$out"
cat "$out"
