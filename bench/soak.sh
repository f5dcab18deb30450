#!/usr/bin/env bash
# A long show on virtual time that watches what the process holds: resident memory, open
# descriptors and threads, sampled every virtual minute. The show uses every effect, an animated
# GIF, a video, motion with tilt, captions, the clock, the calendar, the headline box (fed from
# a local file through the headless network) and both melodies on the headless players.
#
#   bench/soak.sh show BUILD_DIR [VIRTUAL_SECONDS]   # default 28800 (8 hours)
#   bench/soak.sh leaks ASAN_BUILD_DIR [VIRTUAL_SECONDS]   # default 1200, under LeakSanitizer
#
# BUILD_DIR holds saver/saver, tools/sspack/sspack and demo-saver/make_demo_pictures (the demo's
# pictures and sounds are the show's); the leak run takes its saver from ASAN_BUILD_DIR (a clang
# build with -DGLIMMERBOX_SANITIZE=ON) and the package from the last `show` run, or builds it
# with SSPACK_BUILD_DIR's tools (default: build-soak beside ASAN_BUILD_DIR).
# Each mode updates its own part of OUT (default bench/results/soak.json) and keeps the other.
#   SCREEN=WxH   the virtual monitor (default 320x240: the figures are per process, not per
#                pixel, and a small screen makes eight virtual hours take about as long as the
#                computing they need)
#   WORK=DIR     where the package, the feed and the raw samples go (default /tmp/glimmerbox-soak)
# Needs python3 and ffmpeg.
set -euo pipefail
mode=${1:?show or leaks}
build=$(cd "${2:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${OUT:-$here/results/soak.json}
screen=${SCREEN:-320x240}
work=${WORK:-/tmp/glimmerbox-soak}
feedUrl="http://feeds.soak.invalid/news.xml"
mkdir -p "$work"

# The package: the demo's pictures and sounds, a short video, every effect, three seconds a
# picture so that each effect runs many times, and a headline feed.
make_package() {
    local tools=$1
    "$tools/demo-saver/make_demo_pictures" "$work/assets" >/dev/null
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15 -t 3 -c:v mpeg4 -q:v 8 \
        "$work/assets/testsrc.avi"
    cat >"$work/feed.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Soak News</title>
    <item><title>Ferry runs again</title><link>http://news.invalid/1</link>
      <description>&lt;b&gt;Morning&lt;/b&gt; ferry &lt;i&gt;back&lt;/i&gt; on time</description>
      <pubDate>Tue, 02 Jan 2024 10:00:00 GMT</pubDate></item>
    <item><title>Caf&#233; opens &#8364;5 menu</title><link>http://news.invalid/2</link>
      <description><![CDATA[A <font color="clred">new</font> café<br>by the pier]]></description>
      <pubDate>Mon, 01 Jan 2024 11:30:00 -0100</pubDate></item>
    <item><title>Lighthouse repainted</title><link>http://news.invalid/3</link>
      <pubDate>Sun, 31 Dec 2023 09:00:00 +0000</pubDate></item>
    <item><title>Harbour festival: a long headline that has to wrap over more than one line of the
      box</title><link>http://news.invalid/4</link>
      <description>Music, boats &amp; lights</description></item>
  </channel>
</rss>
EOF
    python3 - "$work" "$feedUrl" <<'EOF'
import json, sys
work, feed = sys.argv[1], sys.argv[2]
caption = {"LabelPosition": 3, "FontName": "Verdana", "FontSize": 14, "LabelAntialiased": 1,
           "LabelShadow": 1}
items = [
    {"file": "assets/sunset.jpg", "Caption": "Sunset", **caption},
    {"file": "assets/plasma.jpg", "Caption": "Plasma", "LabelPosition": 5, "FontName": "Tahoma",
     "FontSize": 18, "LabelTransparent": 0, "LabelBg": "#202020", "FontColor": "#FFD200"},
    {"file": "assets/mandelbrot.jpg", "Caption": "Two\r\nlines", "LabelPosition": 0,
     "FontSize": 12, "FontStyle": 4},
    {"file": "assets/rings.png", "SizeMode": 2},
    {"file": "assets/tall.jpg", "SizeMode": 4, "Caption": "Fitted", "LabelPosition": 1},
    {"file": "assets/julia.png", "Caption": "Julia", "LabelPosition": 6, "FontSize": 20,
     "LabelAntialiased": 0, "EnterSoundIndex": 0},
    {"file": "assets/panorama.jpg", "SizeMode": 6},
    {"file": "assets/card.bmp", "PictureEffects": 8, "SizeMode": 4},
    {"file": "assets/spinner.gif", "SizeMode": 2, "Caption": "Animated", "LabelPosition": 5},
    {"file": "assets/small.png", "SizeMode": 3, "Caption": "Random place", "LabelPosition": 2},
    {"file": "assets/transparent.png", "SizeMode": 2, "Caption": "Transparent",
     "LabelPosition": 4, "LabelX": 20, "LabelY": 60},
    {"file": "assets/testsrc.avi", "SizeMode": 4},
    {"file": "assets/stripes.jpg", "ItemEffect": [115], "ItemEffectSpeed": 5, "Duration": 4},
    {"file": "assets/spinner.gif", "SizeMode": 4, "Duration": 5},
]
manifest = {
    "header": {"Seconds": 3, "DisplayOrder": 0, "EffectSpeed": 8, "Loop": True,
               "BackColor1": "#0F2027", "BackColor2": "#2C5364", "GradientStyle": 3,
               "BackPictureMode": 3, "LogoPosition": 4, "MotionRandom": True,
               "MotionTilt": True, "RssPosition": 3, "RssMargin": 8, "RssShadow": True,
               "RssAntialias": True, "RssFontSize": 10},
    "strings": {"SaverName": "Glimmerbox Soak", "Effect": list(range(1, 121)),
                "RssUrls": [feed]},
    "logo": "assets/logo.png",
    "backPicture": "assets/background.jpg",
    "clock": {"face": "assets/clock-face.png", "hourHand": "assets/clock-hour.png",
              "minuteHand": "assets/clock-minute.png", "secondHand": "assets/clock-second.png",
              "position": 2, "spacing": 8},
    "calendar": {"background": "assets/calendar.png", "aspect": 500, "font": "Verdana",
                 "month": {"colour": "#FFFFFF", "size": 12},
                 "date": {"colour": "#F0F0F0", "size": 9},
                 "position": 1, "spacing": 8},
    "items": items,
    "melodies": ["assets/tune.mid", "assets/arpeggio.wav"],
    "enterSounds": ["assets/chime.wav"],
}
json.dump(manifest, open(f"{work}/soak.json", "w"), indent=1)
EOF
    "$tools/tools/sspack/sspack" build "$work/soak.json" -o "$work/soak.scr" --package-only \
        >/dev/null
}

# Runs the show; prints its wall seconds. The samples go to $1.
run_show() {
    local saver=$1 samples=$2 seconds=$3
    local start end
    start=$(date +%s.%N)
    set +e
    "$saver" --package "$work/soak.scr" --headless --monitors "$screen" --seconds "$seconds" \
        --sample-resources "$samples" --serve "$feedUrl=$work/feed.xml" /s \
        >"$samples.log" 2>&1
    code=$?
    set -e
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc -l) $code"
}

case $mode in
    show)
        seconds=${3:-28800}
        make_package "$build"
        read -r wall code < <(run_show "$build/saver/saver" "$work/samples.jsonl" "$seconds")
        python3 "$here/soak-summary.py" show "$out" "$work/samples.jsonl" --asked "$seconds" \
            --screen "$screen" --wall "$wall" --exit "$code" --log "$work/samples.jsonl.log" \
            --command "SCREEN=$screen bench/soak.sh show BUILD_DIR $seconds"
        ;;
    leaks)
        seconds=${3:-1200}
        tools=${SSPACK_BUILD_DIR:-$(dirname "$build")/build-soak}
        [[ -f $work/soak.scr ]] || make_package "$tools"
        export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
        export LSAN_OPTIONS=report_objects=0
        read -r wall code < <(run_show "$build/saver/saver" "$work/leak-samples.jsonl" "$seconds")
        python3 "$here/soak-summary.py" leaks "$out" "$work/leak-samples.jsonl" \
            --asked "$seconds" --screen "$screen" --wall "$wall" --exit "$code" \
            --log "$work/leak-samples.jsonl.log" \
            --command "SCREEN=$screen bench/soak.sh leaks ASAN_BUILD_DIR $seconds"
        ;;
    *)
        echo "usage: bench/soak.sh show|leaks BUILD_DIR [VIRTUAL_SECONDS]" >&2
        exit 2
        ;;
esac
