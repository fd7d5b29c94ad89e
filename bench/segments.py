#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Cut the benchmark's 3d pointlist into segments for the merge rows.

    python3 bench/segments.py DIR [COUNT]

Reads DIR/points.001 and writes DIR/segment-0.3d ... segment-<COUNT-1>.3d
(COUNT defaults to 10): the list cut at its Host lines into parts of about
the same size, the lines before the first Host line with the first part, so
that the segments hold the list's bytes exactly and its bosses in their
order. Segments newer than the list are kept as they are.
"""

import os
import sys


def main():
    directory = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    source = os.path.join(directory, "points.001")
    names = [os.path.join(directory, "segment-%d.3d" % part) for part in range(count)]
    if all(os.path.exists(name) and os.path.getmtime(name) >= os.path.getmtime(source)
           for name in names):
        print("segments: reusing %d segments in %s" % (count, directory))
        return
    with open(source, "rb") as handle:
        text = handle.read()
    cuts = [0]
    for part in range(1, count):
        at = text.find(b"\nHost,", len(text) * part // count)
        if at < 0:
            sys.exit("segments.py: %s has too few Host lines for %d segments" % (source, count))
        cuts.append(at + 1)
    cuts.append(len(text))
    for part, name in enumerate(names):
        with open(name, "wb") as handle:
            handle.write(text[cuts[part]:cuts[part + 1]])
    print("segments: %d segments of %s written" % (count, source))


if __name__ == "__main__":
    main()
