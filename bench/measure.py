#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Time shell commands in alternation, as whole processes.

Usage: measure.py --out FILE --runs N [--warmup W] [--timeout S]
                  NAME DIR COMMAND [NAME DIR COMMAND ...]

Each COMMAND runs under "sh -c" in DIR. One round runs every command once,
in the order given; W rounds are run first and not counted, then N rounds.
For every run the wall time (a monotonic clock around the child's start and
end), the user and system time of the child (from wait4) and the exit
status are kept. FILE gets
them as JSON: {"commands": [{"name", "dir", "command", "runs": [...]}]}.
A run longer than S seconds is killed and recorded with exit status 124.
"""

import argparse
import json
import os
import signal
import subprocess
import time


def run_once(directory, command, timeout):
    started = time.monotonic()
    child = subprocess.Popen(["sh", "-c", command], cwd=directory,
                             start_new_session=True)
    deadline = started + timeout
    status = None
    while status is None:
        pid, raw, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            status = os.waitstatus_to_exitcode(raw)
            break
        if time.monotonic() > deadline:
            os.killpg(child.pid, signal.SIGKILL)
            _, raw, usage = os.wait4(child.pid, 0)
            status = 124
            break
        time.sleep(0.0005)
    wall = time.monotonic() - started
    child.returncode = status
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime,
            "status": status}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("triples", nargs="+")
    args = parser.parse_args()
    if len(args.triples) % 3:
        parser.error("commands come as NAME DIR COMMAND")
    commands = [{"name": args.triples[i], "dir": args.triples[i + 1],
                 "command": args.triples[i + 2], "runs": []}
                for i in range(0, len(args.triples), 3)]
    for round_number in range(args.warmup + args.runs):
        for entry in commands:
            result = run_once(entry["dir"], entry["command"], args.timeout)
            if round_number >= args.warmup:
                entry["runs"].append(result)
    with open(args.out, "w") as handle:
        json.dump({"commands": commands}, handle, indent=1)


if __name__ == "__main__":
    main()
