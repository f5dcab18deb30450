#!/usr/bin/env python3
"""Turns the resource samples of a soak run (saver --headless --sample-resources) into its part
of bench/results/soak.json, keeping the other part.

    bench/soak-summary.py show|leaks OUT SAMPLES --asked S --screen WxH --wall W --exit C
        [--log F] [--command TEXT] [--note TEXT]

`show`: the warm-up (the first hour, or the first eighth of a shorter run) is left out, and a
least-squares line through the resident memory after it gives the slope in MB per virtual hour;
the goal is under 1 MB per hour. Descriptors and threads must not grow either. The samples are
kept every ten virtual minutes.
`leaks`: a run under LeakSanitizer passes when it ends normally and reports no leak.
A run that was stopped early is summarised as far as it got; `virtual_hours` says how far.
"""

import argparse
import json
import re
from pathlib import Path

GOAL_MB_PER_HOUR = 1.0
KEEP_EVERY_MINUTES = 10


def Slope(points):
    """The least-squares slope of (x, y) points; 0 for fewer than two."""
    if len(points) < 2:
        return 0.0
    n = len(points)
    meanX = sum(x for x, _ in points) / n
    meanY = sum(y for _, y in points) / n
    spread = sum((x - meanX) ** 2 for x, _ in points)
    if spread == 0:
        return 0.0
    return sum((x - meanX) * (y - meanY) for x, y in points) / spread


def ReadSamples(path):
    samples = []
    for line in Path(path).read_text().splitlines():
        try:
            samples.append(json.loads(line))
        except json.JSONDecodeError:
            break  # a run stopped in the middle of a line
    return samples


def Common(args, samples):
    last = samples[-1] if samples else {"virtual_s": 0, "wall_s": 0}
    return {
        "screen": args.screen,
        "virtual_seconds_asked": args.asked,
        "virtual_hours": round(last["virtual_s"] / 3600, 3),
        "complete": bool(samples) and last["virtual_s"] >= args.asked and args.exit == 0,
        "wall_seconds": round(args.wall, 1),
        "exit": args.exit,
    }


def ShowPart(args, samples):
    part = Common(args, samples)
    if not samples:
        part["error"] = "no samples"
        return part
    hours = samples[-1]["virtual_s"] / 3600
    warmUpHours = min(1.0, hours / 8)
    after = [s for s in samples if s["virtual_s"] / 3600 >= warmUpHours]
    atWarmUp = after[0] if after else samples[-1]

    def Fit(key, scale=1.0):
        return Slope([(s["virtual_s"] / 3600, s[key] * scale) for s in after])

    slope = Fit("rss_kb", 1 / 1024)
    part.update({
        "speed_virtual_per_wall": round(samples[-1]["virtual_s"] / max(args.wall, 1e-9), 1),
        "sample_every_virtual_seconds": 60,
        "warm_up_virtual_hours": round(warmUpHours, 3),
        "warm_up_rss_mb": round(atWarmUp["rss_kb"] / 1024, 1),
        "final_rss_mb": round(samples[-1]["rss_kb"] / 1024, 1),
        "peak_rss_mb": round(max(s["rss_kb"] for s in samples) / 1024, 1),
        "rss_after_warm_up_mb": [round(min(s["rss_kb"] for s in after) / 1024, 1),
                                 round(max(s["rss_kb"] for s in after) / 1024, 1)],
        "slope_mb_per_hour": round(slope, 3),
        "fds_after_warm_up": [min(s["fds"] for s in after), max(s["fds"] for s in after)],
        "fds_slope_per_hour": round(Fit("fds"), 3),
        "threads_after_warm_up": [min(s["threads"] for s in after),
                                  max(s["threads"] for s in after)],
        "threads_slope_per_hour": round(Fit("threads"), 3),
        "goal": f"< {GOAL_MB_PER_HOUR:g} MB per hour after warm-up, descriptors and threads flat",
    })
    part["met"] = (slope < GOAL_MB_PER_HOUR and part["fds_after_warm_up"][1] -
                   part["fds_after_warm_up"][0] <= 2 and part["threads_after_warm_up"][1] -
                   part["threads_after_warm_up"][0] <= 2 and len(after) >= 2)
    kept = [s for s in samples if s["virtual_s"] % (KEEP_EVERY_MINUTES * 60) == 0]
    if kept[-1] is not samples[-1]:
        kept.append(samples[-1])
    part["samples"] = [
        {"virtual_min": s["virtual_s"] // 60, "wall_s": s["wall_s"],
         "rss_mb": round(s["rss_kb"] / 1024, 2), "fds": s["fds"], "threads": s["threads"]}
        for s in kept
    ]
    return part


def LeaksPart(args, samples, log):
    part = Common(args, samples)
    leaks = re.findall(r"(Direct|Indirect) leak of (\d+) byte", log)
    part.update({
        "build": "clang, AddressSanitizer with LeakSanitizer (detect_leaks=1)",
        "leaked_bytes": sum(int(n) for _, n in leaks),
        "leak_reports": len(leaks),
        "sanitizer_errors": len(re.findall(r"ERROR: \w+Sanitizer", log)),
        "peak_rss_mb": round(max((s["rss_kb"] for s in samples), default=0) / 1024, 1),
        "goal": "no leak and no sanitizer error",
    })
    # `complete` compares the seconds reached, not the rounded hours (a third of an hour
    # rounds below 1200 seconds).
    part["met"] = (part["leak_reports"] == 0 and part["sanitizer_errors"] == 0 and
                   part["complete"])
    return part


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["show", "leaks"])
    parser.add_argument("out", type=Path)
    parser.add_argument("samples", type=Path)
    parser.add_argument("--asked", type=int, required=True)
    parser.add_argument("--screen", required=True)
    parser.add_argument("--wall", type=float, required=True)
    parser.add_argument("--exit", type=int, required=True)
    parser.add_argument("--log", type=Path)
    parser.add_argument("--command", help="how to repeat the run")
    parser.add_argument("--note", help="a remark kept with the figures")
    args = parser.parse_args()

    samples = ReadSamples(args.samples) if args.samples.exists() else []
    log = args.log.read_text(errors="replace") if args.log and args.log.exists() else ""
    report = json.loads(args.out.read_text()) if args.out.exists() else {}
    report["show"] = ("every effect, an animated GIF, a video, motion with tilt, captions, "
                      "clock, calendar, headline box from a local feed, two melodies and an "
                      "enter sound on the headless players; virtual time")
    if args.mode == "show":
        report["soak"] = ShowPart(args, samples)
    else:
        report["leak_check"] = LeaksPart(args, samples, log)
    part = report["soak" if args.mode == "show" else "leak_check"]
    if args.command:
        part["command"] = args.command
    if args.note:
        part["note"] = args.note
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(json.dumps(report, indent=1) + "\n")
    print(json.dumps({k: v for k, v in part.items() if k != "samples"}, indent=1))


if __name__ == "__main__":
    main()
