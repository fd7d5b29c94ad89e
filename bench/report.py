#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Print the benchmark report of bench/run.sh as markdown.

Reads from --bench-dir: results/results.json (bench/measure.py),
results/memory.tsv (name, peak RSS in KiB), results/load.txt, scale-*/lists.json, and counts the lines of the output
files. MB is 1,000,000 bytes, MiB 1,048,576 bytes.
"""

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess

MIB = 1024 * 1024

# The targets: label, measured command, yardstick command, figure before,
# limit, and what is compared: the median wall time ("wall") or the median
# CPU time, user and system ("cpu"), of the first over that of the second.
RATIO_TARGETS = [
    ("conversion of the 80 MB list / `tr -d '\\r'` of it", "convert",
     "tr-points", "0.9x", 0.6, "wall"),
    ("conversion / `cat` of the same file into a file", "convert",
     "cat-points", "2.4x", 2.0, "wall"),
    ("index of a 1,000,000-node region alone / tr over the nodelist", "index",
     "tr-nodelist", "1.7x", 1.0, "wall"),
    ("conversion with that region / tr over both files", "convert-region",
     "tr-both", "1.6x", 0.8, "wall"),
    # Vorlan syncs and renames its list, so these peers do the same.
    ("conversion wall / durable cat (cat, sync, mv)", "convert",
     "durable-cat-points", "", 1.2, "wall"),
    ("conversion CPU / CPU of `tr -d '\\r'` of it", "convert",
     "tr-points", "", 0.6, "cpu"),
    ("index CPU / CPU of tr over the nodelist", "index",
     "tr-nodelist", "", 0.6, "cpu"),
    ("conversion with that region wall / durable tr over both files",
     "convert-region", "durable-tr-both", "", 0.8, "wall"),
    # The forms: Boss lines in place of Host and boss lines cost nothing.
    ("boss form CPU / point form CPU (`--form=boss --zone=2`)",
     "convert-boss", "convert", "", 1.05, "cpu"),
    ("poss form CPU / point form CPU (`--form=poss --zone=2`)",
     "convert-poss", "convert", "", 1.05, "cpu"),
    # The counting of --report must not slow the pass.
    ("conversion with --report / without it", "convert-report", "convert",
     "", 1.05, "wall"),
    ("conversion with the region and --report / without --report",
     "convert-region-report", "convert-region", "", 1.05, "wall"),
    # --add: the list cut into ten segments (bench/segments.py) and merged,
    # against the same bytes converted as one list.
    ("merging ten segments of the 80 MB list (`--add`) CPU / CPU of the "
     "conversion of the list as one", "merge", "convert", "2.7x", 1.2, "cpu"),
]


def limit_text(limit):
    """1.05 as 1.05, 0.6 as 0.6 and 2 as 2.0."""
    text = ("%.2f" % limit).rstrip("0")
    return text + "0" if text.endswith(".") else text


def load_json(path):
    with open(path) as handle:
        return json.load(handle)


def summary(entry):
    runs = entry["runs"]
    ok = [r for r in runs if r["status"] == 0]
    return {
        "median": statistics.median(r["wall"] for r in ok) if ok else None,
        "low": min((r["wall"] for r in ok), default=None),
        "high": max((r["wall"] for r in ok), default=None),
        "cpu": statistics.median(r["user"] + r["sys"] for r in ok) if ok
        else None,
        "runs": len(ok),
        "failed": len(runs) - len(ok),
        "command": entry["command"],
    }


def peaks(path):
    """name -> peak RSS in bytes."""
    result = {}
    try:
        with open(path) as handle:
            for line in handle:
                parts = line.split()
                if len(parts) == 2 and parts[1].isdigit():
                    result[parts[0]] = int(parts[1]) * 1024
    except OSError:
        pass
    return result


def machine_line():
    cpu = "unknown processor"
    try:
        with open("/proc/cpuinfo") as handle:
            for line in handle:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, Linux %s" % (cpu, os.cpu_count() or 0,
                                       platform.release())


def commit_line(vorlan):
    try:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        rev = subprocess.run(["git", "-C", root, "rev-parse", "--short",
                              "HEAD"], capture_output=True, text=True,
                             check=True).stdout.strip()
        return "commit %s, program %s" % (rev, vorlan)
    except (OSError, subprocess.CalledProcessError):
        return "program %s" % vorlan


def count_output(path):
    """(Point lines, ;E lines, bytes) of an output list, or None."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError:
        return None
    return (data.count(b"\nPoint,") + data.startswith(b"Point,"),
            data.count(b"\n;E --- ") + data.startswith(b";E --- "),
            len(data))


def verdict(ok):
    return "met" if ok else "**NOT MET**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench-dir", required=True)
    parser.add_argument("--large", required=True)
    parser.add_argument("--small", required=True)
    parser.add_argument("--vorlan", required=True)
    args = parser.parse_args()

    results = os.path.join(args.bench_dir, "results")
    large_dir = os.path.join(args.bench_dir, "scale-" + args.large)
    small_dir = os.path.join(args.bench_dir, "scale-" + args.small)
    lists = load_json(os.path.join(large_dir, "lists.json"))
    small_lists = load_json(os.path.join(small_dir, "lists.json"))
    peak_of = peaks(os.path.join(results, "memory.tsv"))
    measured = {entry["name"]: summary(entry)
                for entry in load_json(os.path.join(results, "results.json"))
                ["commands"]}

    print("## Vorlan benchmark, %s" % datetime.date.today().isoformat())
    print()
    print("Machine: %s; %s." % (machine_line(), commit_line(args.vorlan)))
    print()
    print("Lists (bench/generate.py, seed %d): points.001 %d bytes (%d "
          "bosses, %d Host lines with a zone, %d points); nodelist.001 %d "
          "bytes (region 24: %d node entries under %d Host lines, name texts "
          "%d bytes). Growth: the same lists at scale %s." % (
              lists["seed"], lists["pointlist_bytes"], lists["bosses"],
              lists["hosts_with_zone_prefix"], lists["points"],
              lists["nodelist_bytes"], lists["region24_node_entries"],
              lists["region24_hosts"], lists["region24_name_text_bytes"],
              args.small))
    print()
    runs = sorted({m["runs"] for m in measured.values()})
    print("Whole processes run in alternation (one round runs every command "
          "once), median of %s rounds after one warm-up round; program "
          "output to a log file; peak RSS from one more run under /usr/bin/time." %
          "/".join(str(r) for r in runs))
    try:
        with open(os.path.join(results, "load.txt")) as handle:
            loads = [line.split("load average:")[-1].strip()
                     for line in handle if "load average" in line]
        print("Load average (1, 5, 15 min) before and after: %s." %
              " and ".join(loads))
    except OSError:
        pass
    print()
    print("| Command | Median wall | Fastest | Slowest | CPU (median) |")
    print("|---|---:|---:|---:|---:|")
    for name, m in measured.items():
        def secs(value):
            return "%.3f s" % value if value is not None else "n/a"
        failed = " (%d FAILED)" % m["failed"] if m["failed"] else ""
        print("| %s: `%s`%s | %s | %s | %s | %s |" % (
            name, m["command"].replace("exec ", ""), failed,
            secs(m["median"]), secs(m["low"]), secs(m["high"]),
            secs(m["cpu"])))
    print()

    print("| Measure | Before | Target | Measured | |")
    print("|---|---:|---:|---:|---|")
    for label, name, yardstick, before, limit, metric in RATIO_TARGETS:
        key = "median" if metric == "wall" else "cpu"
        a, b = measured[name][key], measured[yardstick][key]
        if a and b:
            print("| %s | %s | ≤ %sx | %.2fx | %s |" % (
                label, before, limit_text(limit), a / b, verdict(a / b <= limit)))
        else:
            print("| %s | %s | ≤ %sx | n/a | **NOT MEASURED** |" % (
                label, before, limit_text(limit)))
    text_bytes = lists["region24_name_text_bytes"]
    limit = 1.5 * text_bytes + 16 * MIB
    peak = peak_of.get("convert-region", 0)
    print("| peak RSS with the region (limit 1.5 x %d bytes of name texts + "
          "16 MiB) | 84 MiB | ≤ %.1f MiB | %.1f MiB | %s |" % (
              text_bytes, limit / MIB, peak / MIB, verdict(0 < peak <= limit)))
    # The region read from the zipped nodelist (--packed): its CPU against
    # unpacking the archive with unzip -p plus the plain index, its memory
    # against the plain row's limit plus 1 MiB.
    packed = measured.get("index-packed", {}).get("cpu")
    unzip = measured.get("unzip-nodelist", {}).get("cpu")
    index = measured["index"]["cpu"]
    if packed and unzip and index:
        ratio = packed / (unzip + index)
        print("| index from the zipped nodelist (--packed) CPU / CPU of `unzip -p` "
              "plus the plain index |  | ≤ 1.2x | %.2fx | %s |" % (
                  ratio, verdict(ratio <= 1.2)))
    else:
        print("| index from the zipped nodelist CPU | | ≤ 1.2x | n/a | "
              "**NOT MEASURED** |")
    peak = peak_of.get("index-packed", 0)
    print("| peak RSS of the index from the zipped nodelist (plain limit + 1 "
          "MiB; the plain index: %.1f MiB) |  | ≤ %.1f MiB | %.1f MiB | %s |" % (
              peak_of.get("index", 0) / MIB, (limit + MIB) / MIB, peak / MIB,
              verdict(0 < peak <= limit + MIB)))
    # --pack and --diff: the cost of an option is the run with it minus the
    # same run without it.
    send = measured.get("send", {}).get("cpu")
    for name, yardstick, label, limit in (
            ("send-pack", "zip-week", "`--pack` CPU / CPU of `zip -9 -X` of the list", 1.2),
            ("send-diff", "diff-minimal",
             "`--diff` CPU / CPU of `diff --minimal` of the two lists", 1.0)):
        with_option = measured.get(name, {}).get("cpu")
        other = measured.get(yardstick, {}).get("cpu")
        if send and with_option and other:
            ratio = (with_option - send) / other
            print("| %s (%.3f s - %.3f s against %.3f s) |  | ≤ %.1fx | %.2fx | %s |" % (
                label, with_option, send, other, limit, ratio, verdict(ratio <= limit)))
        else:
            print("| %s | | ≤ %.1fx | n/a | **NOT MEASURED** |" % (label, limit))
    try:
        pair = (os.path.getsize(os.path.join(large_dir, "last-week.4d"))
                + os.path.getsize(os.path.join(large_dir, "week.4d")))
    except OSError:
        pair = 0
    diff_limit = pair / 2 + 16 * MIB
    peak = peak_of.get("send-diff", 0)
    print("| peak RSS with `--diff` (half of the two lists, %d bytes, + 16 MiB) "
          "|  | ≤ %.1f MiB | %.1f MiB | %s |" % (
              pair, diff_limit / MIB, peak / MIB, verdict(0 < peak <= diff_limit)))
    peak = peak_of.get("send-pack", 0)
    print("| peak RSS with `--pack` (as without a nodelist) |  | < 16 MiB | %.1f MiB | "
          "%s |" % (peak / MIB, verdict(0 < peak < 16 * MIB)))
    merge_limit = 1.5 * lists["pointlist_bytes"] + 16 * MIB
    peak = peak_of.get("merge", 0)
    print("| peak RSS merging the ten segments (1.5 x %d bytes + 16 MiB) | 92.4 MiB "
          "| ≤ %.1f MiB | %.1f MiB | %s |" % (
              lists["pointlist_bytes"], merge_limit / MIB, peak / MIB,
              verdict(0 < peak <= merge_limit)))
    peak = peak_of.get("convert", 0)
    print("| peak RSS without a nodelist | 3.4 MiB | < 16 MiB | %.1f MiB | "
          "%s |" % (peak / MIB, verdict(0 < peak < 16 * MIB)))
    small = measured["convert-region-small"]["median"]
    large = measured["convert-region"]["median"]
    in_small = small_lists["pointlist_bytes"] + small_lists["nodelist_bytes"]
    in_large = lists["pointlist_bytes"] + lists["nodelist_bytes"]
    if small and large:
        # Ten times the input may take at most eleven times the time.
        growth_limit = 1.1 * in_large / in_small
        print("| growth: conversion with the region, %.2fx the input | ≤ 11x "
              "the time | ≤ %.2fx | %.2fx | %s |" % (
                  in_large / in_small, growth_limit, large / small,
                  verdict(large / small <= growth_limit)))
    else:
        print("| growth | ≤ 11x the time | | n/a | **NOT MEASURED** |")
    print()

    lines = []
    for name in ("convert", "region", "poss", "report", "region-report", "merge"):
        counts = count_output(os.path.join(large_dir, name + ".4d"))
        if counts is None:
            lines.append("%s.4d: missing" % name)
            continue
        ok = counts[0] == lists["points"] and counts[1] == 0
        lines.append("%s.4d: %d bytes, %d Point lines, %d ;E lines%s" % (
            name, counts[2], counts[0], counts[1],
            "" if ok else " (expected %d Point lines and no ;E line)" %
            lists["points"]))
    print("Output check: " + "; ".join(lines) + ".")


if __name__ == "__main__":
    main()
