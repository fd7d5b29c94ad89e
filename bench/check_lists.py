#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Check a set of benchmark lists made by generate.py.

Usage: check_lists.py DIR

Reads DIR/points.001, DIR/nodelist.001 and DIR/lists.json and checks, on the
files themselves:
  - every line ends in CR LF, holds no other CR and no Ctrl-Z, and is at most
    255 characters long, so the program reads each line as one piece;
  - the nodelist: Region 23, 24 and 25 in that order, the counts of Host
    lines and plain node entries of region 24, and the bytes of its name
    texts (the text after the second comma of the Host, Hub and plain node
    lines, line end counted as one byte) as lists.json records them;
  - the pointlist: the counts of bosses and points, that each boss address
    is a plain node entry of region 24 under the Host line of its net, that
    each point entry carries its boss's net/node, the share of points with
    the boss's phone, and the share of Host lines with a zone prefix;
  - file sizes and line counts as recorded in lists.json.
Prints a summary and exits 1 on the first failed check.
"""

import json
import os
import sys


def fail(message):
    print("check_lists.py: FAILED: " + message)
    sys.exit(1)


def read_lines(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if b"\x1a" in data:
        fail("%s holds a Ctrl-Z" % path)
    if not data.endswith(b"\r\n"):
        fail("%s does not end with CR LF" % path)
    lines = data[:-2].split(b"\r\n")
    if b"\r" in data.replace(b"\r\n", b"") or any(b"\n" in line
                                                  for line in lines):
        fail("%s has a line end other than CR LF" % path)
    longest = max(len(line) for line in lines)
    if longest + 1 > 255:
        fail("%s has a line of %d characters" % (path, longest))
    return data, lines


def name_text_bytes(line):
    first = line.index(b",")
    second = line.index(b",", first + 1)
    return len(line) - second - 1 + 1


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_lists.py DIR")
    out_dir = sys.argv[1]
    with open(os.path.join(out_dir, "lists.json")) as handle:
        info = json.load(handle)

    # Nodelist.
    data, lines = read_lines(os.path.join(out_dir, "nodelist.001"))
    if len(data) != info["nodelist_bytes"] or len(lines) != info[
            "nodelist_lines"]:
        fail("nodelist size or line count differs from lists.json")
    regions = []
    region = 0
    net = 0
    hosts = entries = hubs = text_bytes = 0
    listed = set()
    for line in lines:
        if line.startswith(b"Region"):
            region = int(line.split(b",")[1])
            regions.append(region)
            continue
        if region != 24:
            continue
        if line.startswith(b"Host"):
            net = int(line.split(b",")[1])
            hosts += 1
            text_bytes += name_text_bytes(line)
        elif line.startswith(b","):
            node = int(line.split(b",")[1])
            if (net, node) in listed:
                fail("node %d/%d listed twice" % (net, node))
            if not 0 < node < 10000 or net * 10000 + node >= 2 ** 32:
                fail("node %d/%d out of range" % (net, node))
            listed.add((net, node))
            entries += 1
            text_bytes += name_text_bytes(line)
        elif line.startswith(b"Hub"):
            hubs += 1
            text_bytes += name_text_bytes(line)
    if regions != [23, 24, 25]:
        fail("regions in the nodelist: %s" % regions)
    for key, value in (("region24_hosts", hosts),
                       ("region24_node_entries", entries),
                       ("region24_hubs", hubs),
                       ("region24_name_text_bytes", text_bytes)):
        if info[key] != value:
            fail("%s: lists.json says %d, the file has %d" % (
                key, info[key], value))
    scale = info["scale"]
    if entries != round(1_000_000 * scale) or hosts != round(20_000 * scale):
        fail("region 24 holds %d node entries under %d Host lines" % (
            entries, hosts))
    print("nodelist.001: %d bytes, %d lines; region 24: %d Host lines, %d "
          "node entries, %d Hub lines, name texts %d bytes" % (
              len(data), len(lines), hosts, entries, hubs, text_bytes))
    del data, lines

    # Pointlist.
    data, lines = read_lines(os.path.join(out_dir, "points.001"))
    if len(data) != info["pointlist_bytes"] or len(lines) != info[
            "pointlist_lines"]:
        fail("pointlist size or line count differs from lists.json")
    bosses = points = same = zoned = comments = 0
    boss = None
    boss_phone = None
    points_of_boss = 0
    nets = set()
    for line in lines:
        if line.startswith(b";"):
            comments += 1
        elif line.startswith(b"Host,"):
            if boss is not None and points_of_boss != 10:
                fail("boss %s has %d points" % (boss, points_of_boss))
            fields = line.split(b",")
            address = fields[2]
            if address.startswith(b"2:"):
                zoned += 1
                address = address[2:]
            net, node = (int(x) for x in address.split(b"/"))
            if (net, node) not in listed:
                fail("boss %d/%d is not a node entry of region 24" % (net,
                                                                      node))
            boss = b"%d/%d" % (net, node)
            boss_phone = fields[5]
            nets.add(net)
            bosses += 1
            points_of_boss = 0
        elif line.startswith(b","):
            fields = line.split(b",")
            if fields[2].split(b".")[0] != boss:
                fail("point %s under boss %s" % (fields[2], boss))
            if fields[5] == boss_phone:
                same += 1
            points += 1
            points_of_boss += 1
        else:
            fail("unexpected pointlist line %r" % line[:40])
    if boss is not None and points_of_boss != 10:
        fail("boss %s has %d points" % (boss, points_of_boss))
    if bosses != round(100_000 * scale) or points != 10 * bosses:
        fail("%d bosses, %d points" % (bosses, points))
    if not 0.30 < same / points < 0.37:
        fail("share of points with the boss's phone: %.3f" % (same / points))
    if not 0.17 < zoned / bosses < 0.23:
        fail("share of Host lines with a zone: %.3f" % (zoned / bosses))
    print("points.001: %d bytes, %d lines; %d bosses in %d nets, %d points "
          "(%.1f %% with the boss's phone), %d Host lines with a zone, %d "
          "comment lines" % (len(data), len(lines), bosses, len(nets), points,
                             100.0 * same / points, zoned, comments))
    print("check_lists.py: all checks passed")


if __name__ == "__main__":
    main()
