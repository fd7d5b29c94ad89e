#!/usr/bin/env python3
"""Print the benchmark report of bench/run.sh as markdown.

Reads from --bench-dir: results/hyperfine.json, results/growth.json,
results/memory.tsv (label, exit status, peak RSS in KiB, seconds) and
scale-*/lists.json, and counts the lines of the output files of the main run.
MB is 1,000,000 bytes, MiB 1,048,576 bytes.
"""

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess

MIB = 1024 * 1024

ROWS = [
    # name, shown command, inputs, floor
    ("no-nodelist", "vorlan -I:points.001 -O:out1.4d",
     ("points",), "floor-A"),
    ("with-nodelist", "vorlan -I:points.001 -N:nodelist.001 -R:24 -O:out2.4d",
     ("points", "nodelist"), "floor-B"),
    ("with-nodelist-P-C",
     "vorlan -I:points.001 -N:nodelist.001 -R:24 -P -C -O:out3.4d",
     ("points", "nodelist"), "floor-B"),
    ("floor-A", "tr -d '\\r' < points.001 > floor1.txt", ("points",), None),
    ("floor-B", "tr -d '\\r' < points.001 > f1; "
     "tr -d '\\r' < nodelist.001 > f2", ("points", "nodelist"), None),
]

NO_NODELIST_RSS_LIMIT = 16 * MIB


def load_json(path):
    try:
        with open(path) as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return None


def medians(path):
    """name -> (median wall seconds, runs, mean user + system seconds) from a
    hyperfine JSON export."""
    data = load_json(path)
    result = {}
    if not data:
        return result
    for entry in data.get("results", []):
        times = entry.get("times") or []
        if times:
            cpu = (entry.get("user") or 0.0) + (entry.get("system") or 0.0)
            result[entry["command"]] = (statistics.median(times), len(times),
                                        cpu)
    return result


def load_averages(path):
    try:
        with open(path) as handle:
            return [line.split()[:3] for line in handle if line.strip()]
    except OSError:
        return []


def memory(path):
    """label -> (exit status, peak RSS bytes, seconds)."""
    result = {}
    try:
        with open(path) as handle:
            for line in handle:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 4:
                    label, status, rss, secs = parts
                    result[label] = (int(status), int(rss or 0) * 1024,
                                     float(secs or 0))
    except OSError:
        pass
    return result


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


def fmt_time(seconds):
    return "%.3f s" % seconds if seconds is not None else "n/a"


def verdict(ok):
    return "met" if ok else "**NOT MET**"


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench-dir", required=True)
    parser.add_argument("--main-scale", required=True)
    parser.add_argument("--growth", nargs=2, required=True)
    parser.add_argument("--vorlan", required=True)
    args = parser.parse_args()

    results = os.path.join(args.bench_dir, "results")
    main_dir = os.path.join(args.bench_dir, "scale-" + args.main_scale)
    lists = load_json(os.path.join(main_dir, "lists.json"))
    sizes = {"points": lists["pointlist_bytes"],
             "nodelist": lists["nodelist_bytes"]}
    times = medians(os.path.join(results, "hyperfine.json"))
    mem = memory(os.path.join(results, "memory.tsv"))

    print("## Vorlan benchmark, %s" %
          datetime.date.today().isoformat())
    print()
    print("Machine: %s; %s." % (machine_line(), commit_line(args.vorlan)))
    print()
    print("Lists (bench/generate.py, seed %d, scale %s): points.001 %d bytes "
          "(%d bosses, %d points); nodelist.001 %d bytes (region 24: %d node "
          "entries under %d Host lines, name texts %d bytes)." % (
              lists["seed"], args.main_scale, sizes["points"],
              lists["bosses"], lists["points"], sizes["nodelist"],
              lists["region24_node_entries"], lists["region24_hosts"],
              lists["region24_name_text_bytes"]))
    print()
    runs = sorted({r for _, r, _ in times.values()})
    print("Median of %s timed runs after one warm-up run (hyperfine, all "
          "commands side by side); peak RSS from one run under "
          "/usr/bin/time. MB = 10^6 bytes, MiB = 2^20 bytes." % (
              "/".join(str(r) for r in runs) or "no"))
    loads = load_averages(os.path.join(results, "loadavg.txt"))
    if loads:
        print("Load average (1, 5, 15 min) before and after the timing: %s. "
              "Other work on the machine shows up in the wall times; on a "
              "quiet machine the 1-minute figure stays well below the number "
              "of cores." % " and ".join("/".join(l) for l in loads))
    print()
    print("| # | Command | Median wall time | CPU time (user + sys, mean) "
          "| Throughput | Ratio to floor | Peak RSS |")
    print("|---|---|---:|---:|---:|---:|---:|")
    medians_by_name = {}
    for number, (name, shown, inputs, floor) in enumerate(ROWS, 1):
        status = mem.get(name, (None, 0, 0.0))
        median, _, cpu = times.get(name, (None, 0, None))
        medians_by_name[name] = median
        input_bytes = sum(sizes[i] for i in inputs)
        if median:
            throughput = "%.0f MB/s" % (input_bytes / median / 1e6)
        else:
            throughput = "n/a"
        ratio = "—"
        if floor is not None:
            floor_median = times.get(floor, (None,))[0]
            if median and floor_median:
                ratio = "%.2f x (%s)" % (median / floor_median,
                                         "#4" if floor == "floor-A" else "#5")
            else:
                ratio = "n/a"
        rss = "%.1f MiB" % (status[1] / MIB) if status[1] else "n/a"
        if status[0] not in (0, None):
            note = "timed out" if status[0] == 124 else "exit %d" % status[0]
            shown_cell = "`%s` (FAILED: %s)" % (shown, note)
        else:
            shown_cell = "`%s`" % shown
        print("| %d | %s | %s | %s | %s | %s | %s |" % (
            number, shown_cell, fmt_time(median), fmt_time(cpu), throughput,
            ratio, rss))
    print()

    # Targets.
    text_bytes = lists["region24_name_text_bytes"]
    index_limit = 1.5 * text_bytes + 16 * MIB
    small, large = args.growth
    growth = medians(os.path.join(results, "growth.json"))
    print("| Target | Limit | Measured | |")
    print("|---|---:|---:|---|")

    def ratio_row(label, name, floor, limit):
        a, b = medians_by_name.get(name), medians_by_name.get(floor)
        if a and b:
            print("| %s | %.1f x | %.2f x | %s |" % (label, limit, a / b,
                                                     verdict(a / b <= limit)))
        else:
            print("| %s | %.1f x | n/a | **NOT MEASURED** |" % (label, limit))

    ratio_row("#1 without a nodelist, time vs. floor A", "no-nodelist",
              "floor-A", 1.0)
    ratio_row("#2 with the nodelist, time vs. floor B", "with-nodelist",
              "floor-B", 2.0)
    ratio_row("#3 with the nodelist, -P -C, time vs. floor B (limit of #2)",
              "with-nodelist-P-C", "floor-B", 2.0)

    labels = [("no-nodelist", "scale %s" % args.main_scale)]
    for scale in (small, large):
        labels.append(("growth-%s-no-nodelist" % scale, "scale %s" % scale))
    seen = set()
    for label, where in labels:
        status = mem.get(label)
        if status is None or where in seen:
            continue
        seen.add(where)
        if status[0] == 0 and status[1]:
            print("| peak RSS without a nodelist (%s) | < 16 MiB | %.1f MiB "
                  "| %s |" % (where, status[1] / MIB,
                              verdict(status[1] < NO_NODELIST_RSS_LIMIT)))
        else:
            print("| peak RSS without a nodelist (%s) | < 16 MiB | n/a | "
                  "**NOT MEASURED** |" % where)
    for name, label in (("with-nodelist", "#2"),
                        ("with-nodelist-P-C", "#3")):
        status = mem.get(name)
        if status and status[0] == 0 and status[1]:
            print("| peak RSS with the nodelist (%s): 1.5 x %d bytes of name "
                  "texts + 16 MiB | %.1f MiB | %.1f MiB | %s |" % (
                      label, text_bytes, index_limit / MIB, status[1] / MIB,
                      verdict(status[1] <= index_limit)))
        else:
            print("| peak RSS with the nodelist (%s) | %.1f MiB | n/a | "
                  "**NOT MEASURED** |" % (label, index_limit / MIB))

    small_lists = load_json(os.path.join(args.bench_dir, "scale-" + small,
                                         "lists.json"))
    large_lists = load_json(os.path.join(args.bench_dir, "scale-" + large,
                                         "lists.json"))
    t_small = growth.get("scale-" + small, (None,))[0]
    t_large = growth.get("scale-" + large, (None,))[0]
    if t_small and t_large and small_lists and large_lists:
        in_small = small_lists["pointlist_bytes"] + small_lists[
            "nodelist_bytes"]
        in_large = large_lists["pointlist_bytes"] + large_lists[
            "nodelist_bytes"]
        input_ratio = in_large / in_small
        time_ratio = t_large / t_small
        # "Ten times the input takes at most eleven times the time": the time
        # may grow by at most 1.1 times the growth of the input.
        limit = 1.1 * input_ratio
        cpu_small = growth["scale-" + small][2]
        cpu_large = growth["scale-" + large][2]
        cpu_note = ""
        if cpu_small and cpu_large:
            cpu_note = "; CPU time ratio %.2f x" % (cpu_large / cpu_small)
        print("| linear growth of #2: time at scale %s vs. scale %s (median "
              "%.3f s vs. %.3f s; input %d vs. %d bytes, ratio %.2f%s); "
              "limit 1.1 x the input ratio | %.2f x | %.2f x | %s |" % (
                  large, small, t_large, t_small, in_large, in_small,
                  input_ratio, cpu_note, limit, time_ratio,
                  verdict(time_ratio <= limit)))
    else:
        print("| linear growth, #2 at scale %s vs. scale %s | 1.1 x the input "
              "ratio | n/a | **NOT MEASURED** |" % (large, small))
    print()

    # What the program wrote, as a check that the lists fit together.
    expected_points = lists["points"]
    lines = []
    for n, name in ((1, "no-nodelist"), (2, "with-nodelist"),
                    (3, "with-nodelist-P-C")):
        counts = count_output(os.path.join(main_dir, "out%d.4d" % n))
        if counts is None:
            lines.append("out%d.4d: missing" % n)
            continue
        ok = counts[0] == expected_points and counts[1] == 0
        lines.append("out%d.4d: %d bytes, %d Point lines, %d ;E lines%s" % (
            n, counts[2], counts[0], counts[1],
            "" if ok else " (expected %d Point lines and no ;E line)" %
            expected_points))
    print("Output check: " + "; ".join(lines) + ".")


if __name__ == "__main__":
    main()
