#!/usr/bin/env bash
# Peak memory and wall time of a headless show at 1920 x 1080 of 12-megapixel JPEG photos, for
# a package of about 20 MB and one of about 1 GB. Preparing the next picture ahead must not make
# memory grow with the package: both peaks should be the same, and at most 150 MB.
#
#   bench/prefetch-memory.sh BUILD_DIR [OUT] [WORK_DIR]
#
# BUILD_DIR holds saver/saver and tools/sspack/sspack; OUT defaults to
# bench/results/prefetch-memory.json. The pictures (4000 x 3000, smooth gradients with noise, so
# that each is a 2-4 MB JPEG that decodes like a photo, every one different) and the packages
# are made in WORK_DIR (default /tmp/glimmerbox-prefetch) once and reused; the pictures are
# removed once their package is made. SECONDS_SHOWN (default 120) virtual seconds are shown, every
# slide decoded. A third package of screen-sized pictures shows what the show holds without any
# large decode. Needs python3, cjpeg (libjpeg-turbo-progs), bc and GNU time.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/results/prefetch-memory.json}
work=${3:-/tmp/glimmerbox-prefetch}
seconds=${SECONDS_SHOWN:-120}
monitors=1920x1080
saver=$build/saver/saver
sspack=$build/tools/sspack/sspack
mkdir -p "$work"

# Writes WIDTH x HEIGHT JPEGs into DIR, named by number and seeded by FIRST_SEED + number, until
# their sizes add up to TARGET_MB; pictures already there are kept and counted.
make_pictures() {
    python3 - "$@" <<'EOF'
import math, os, random, subprocess, sys

folder, firstSeed, targetBytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
width, height, noise = int(sys.argv[4]), int(sys.argv[5]), 24
os.makedirs(folder, exist_ok=True)
# Each byte of the gradient stays below 192 and the noise below 64, so that adding rows as
# whole integers never carries from one byte into the next.
shifts = [bytes(min(v + o, 191) for v in range(256)) for o in range(65)]
noiseTable = bytes(v * noise // 256 for v in range(256))


def picture(path, seed):
    rng = random.Random(seed)
    waves = [(rng.uniform(0.3, 2.5), rng.uniform(0, 1)) for _ in range(3)]
    row = bytearray(width * 3)
    for x in range(width):
        for c, (cycles, phase) in enumerate(waves):
            row[3 * x + c] = int(64 + 63 * math.sin(2 * math.pi * (x / width * cycles + phase)))
    base = bytes(row)
    cycles, phase = rng.uniform(0.5, 2), rng.uniform(0, 1)
    encoder = subprocess.Popen(["cjpeg", "-quality", "90", "-outfile", path + ".part"],
                               stdin=subprocess.PIPE)
    encoder.stdin.write(b"P6\n%d %d\n255\n" % (width, height))
    for y in range(height):
        shift = shifts[int(32 + 32 * math.sin(2 * math.pi * (y / height * cycles + phase)))]
        total = int.from_bytes(base.translate(shift), "little") + int.from_bytes(
            rng.randbytes(len(base)).translate(noiseTable), "little")
        encoder.stdin.write(total.to_bytes(len(base), "little"))
    encoder.stdin.close()
    if encoder.wait() != 0:
        sys.exit("cjpeg failed on " + path)
    os.replace(path + ".part", path)


total, number = 0, 0
while total < targetBytes:
    path = os.path.join(folder, "photo%04d.jpg" % number)
    if not os.path.exists(path):
        picture(path, firstSeed + number)
    total += os.path.getsize(path)
    number += 1
print(number, total)
EOF
}

# Makes WORK_DIR/NAME.scr from about MB megabytes of pictures of WIDTH x HEIGHT unless it is
# there already.
make_package() {
    local name=$1 megabytes=$2 firstSeed=$3 width=$4 height=$5
    local package=$work/$name.scr pictures=$work/$name-pictures
    [[ -s $package ]] && return
    # Room for the pictures and the package at once, plus a margin.
    local needKb=$((megabytes * 2 * 1024 + 200 * 1024))
    local freeKb
    freeKb=$(df -Pk "$work" | awk 'NR == 2 {print $4}')
    if ((freeKb < needKb)); then
        echo "prefetch-memory: $work has $((freeKb / 1024)) MB free, $name needs" \
            "$((needKb / 1024)) MB" >&2
        exit 1
    fi
    make_pictures "$pictures" "$firstSeed" "$megabytes" "$width" "$height" >/dev/null
    "$sspack" quick "$pictures" -o "$package.part" --package-only >/dev/null
    mv "$package.part" "$package"
    rm -rf "$pictures"
}

# Runs a command under GNU time; prints "peak_kb seconds exit_code".
measure() {
    local log
    log=$(mktemp)
    set +e
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1
    local code=$?
    set -e
    local peak seconds
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
    seconds=$(awk -F': ' '/Elapsed \(wall clock\) time/ {print $2}' "$log" |
        awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    rm -f "$log"
    echo "$peak $seconds $code"
}

make_package photos-20mb 20 1000 4000 3000
make_package photos-1gb 1024 0 4000 3000
# The same show of screen-sized pictures: what the show itself holds at this screen size, with
# no large decode at all.
make_package screen-size-4mb 4 2000 1920 1080

first=1
{
    echo "{"
    printf '  "command": "bench/prefetch-memory.sh BUILD_DIR",\n'
    printf '  "show": "saver --package P --headless --monitors %s --seconds %d /s",\n' \
        "$monitors" "$seconds"
    printf '  "goal": "peak_mb <= 150 and the same for both packages",\n'
    printf '  "load_average": "%s",\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
    echo '  "packages": ['
    for run in photos-20mb:4000x3000 photos-1gb:4000x3000 screen-size-4mb:1920x1080; do
        name=${run%%:*}
        package=$work/$name.scr
        items=$("$sspack" inspect "$package" | python3 -c \
            'import json, sys; print(len(json.load(sys.stdin)["Items"]))')
        events=$(mktemp)
        read -r kb wall code < <(measure "$saver" --package "$package" --headless \
            --monitors "$monitors" --seconds "$seconds" --events "$events" /s)
        shown=$(grep -c '"event":"show"' "$events" || true)
        rm -f "$events"
        [[ $first == 1 ]] || echo ","
        first=0
        printf '    {"package": "%s", "pictures": "%s JPEG", "bytes": %d, "items": %d,' \
            "$name" "${run#*:}" "$(stat -c %s "$package")" "$items"
        printf ' "slides_shown": %d,' "$shown"
        printf ' "peak_mb": %.1f, "wall_seconds": %.2f, "exit": %d}' \
            "$(echo "$kb / 1024" | bc -l)" "$wall" "$code"
    done
    echo
    echo "  ]"
    echo "}"
} >"$out.part"
mv "$out.part" "$out"
cat "$out"
