#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Write next week's 3d list for the --diff rows of the benchmark.

Usage: next_week.py DIR

Reads DIR/points.001 and writes DIR/points.002: the same list with a first
line that states day number 002 and about 1 % of its point entries changed
(a field made longer, or a letter added at the end), chosen from a fixed
seed, so that the two converted lists differ in 1 % of their lines.
"""

import os
import random
import sys


def main():
    directory = sys.argv[1]
    source = os.path.join(directory, "points.001")
    target = os.path.join(directory, "points.002")
    if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(source):
        print("next_week.py: reusing %s" % target)
        return
    random.seed(34)
    with open(source, "rb") as handle:
        lines = handle.read().split(b"\r\n")
    lines[0] = b";A Synthetic 3d Pointlist -- Day number 002"
    changed = 0
    for number in range(1, len(lines)):
        line = lines[number]
        if line.startswith(b",") and random.random() < 0.011:
            if random.random() < 0.5:
                lines[number] = line.replace(b",", b",X", 2)
            else:
                lines[number] = line + b"Z"
            changed += 1
    with open(target + ".tmp", "wb") as handle:
        handle.write(b"\r\n".join(lines))
    os.replace(target + ".tmp", target)
    print("next_week.py: %s, %d of %d lines changed" % (target, changed, len(lines)))


if __name__ == "__main__":
    main()
