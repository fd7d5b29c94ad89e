#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Write the synthetic lists for the Vorlan benchmark.

Writes into --out DIR:
  points.001     a 3d pointlist (CR LF line ends), about 80 MB at scale 1:
                 100,000 bosses (Host lines, about 20 % with a zone prefix)
                 in about 3,000 nets, ten point entries per boss, about a
                 third of the points with their boss's phone, comment lines
                 at the top and between bosses.
  nodelist.001   a nodelist (CR LF line ends), about 70 MB at scale 1:
                 a header, a Zone line, region 23, the wanted region 24 with
                 1,000,000 plain node entries (plus Hub, Pvt, Hold and Down
                 lines) under 20,000 Host lines, and region 25 after it.
                 Every boss of the pointlist is a plain node entry of region
                 24 under its net's Host line.
  lists.json     the figures of the run: seed, scale, file sizes, line
                 counts, and the bytes of the name texts of region 24 (the
                 text after the second comma of its Host, Hub and plain node
                 lines, with the line end counted as one byte, LF, as the
                 program reads it), which the memory target is based on.

The output depends only on --seed and --scale (standard library only, no
network).  --scale K multiplies all counts (bosses, nets, node entries); the
amount of text per line stays the same, so the sizes grow with K as well.
With --reuse an existing set in DIR made by this same script with the same
seed and scale is kept as it is.
"""

import argparse
import hashlib
import json
import os
import random
import sys
import time

FORMAT_VERSION = 1

# Counts at scale 1.
BOSSES = 100_000
BOSS_NETS = 3_000
POINTS_PER_BOSS = 10
REGION_HOSTS = 20_000
REGION_NODES = 1_000_000
OTHER_REGION_HOSTS = 150      # region 23 and region 25 each
OTHER_REGION_NODES = 25       # mean plain entries per net there

ZONE_PREFIX_SHARE = 0.2
SAME_PHONE_SHARE = 1.0 / 3.0

MASK32 = 0xFFFFFFFF

# --------------------------------------------------------------------------
# Word pools.  All names are made up from syllables; none is taken from a
# real list.

FIRST = [
    "Anna", "Bernd", "Clara", "Dirk", "Elke", "Frank", "Gerd", "Horst",
    "Ines", "Jens", "Karin", "Lutz", "Mona", "Nils", "Olga", "Peter",
    "Rita", "Sven", "Tanja", "Uwe", "Vera", "Willi", "Yves", "Achim",
    "Bea", "Carl", "Doris", "Egon", "Fritz", "Gina", "Heike", "Ingo",
    "Jutta", "Klaus", "Lena", "Marek", "Nina", "Oskar", "Petra", "Ralf",
    "Silke", "Tom", "Ulla", "Timo", "Kai", "Jan", "Ole", "Eva", "Max",
    "Ute", "Rolf", "Hans", "Jonas", "Paul",
]

LAST_A = ["Ober", "Neu", "Alt", "Gross", "Wald", "Berg", "Stein", "Feld",
          "Hof", "Lind", "Eich", "Roth", "Weiss", "Kirch", "Bach", "Holz",
          "Dorn", "Rosen", "Sonn", "Kess", "Pohl", "Mohr", "Lang", "Kurz"]
LAST_B = ["er", "mann", "ner", "ke", "el", "ler", "ig", "ow", "is", "at",
          "s", "t"]

TOWN_A = ["Nord", "Ost", "West", "Neu", "Alt", "Ober", "Klein", "Hohen",
          "Rosen", "Lind", "Birk", "Eich", "Tann", "Stein", "Sonn", "Falk",
          "Wolf", "Hirsch", "Adl", "Buch", "Kirch", "Mar", "Ulm", "Bad",
          "Hal", "Lan", "Mil", "Sar", "Tor", "Vel"]
TOWN_B = ["hausen", "dorf", "berg", "burg", "feld", "stadt", "heim", "bach",
          "au", "hafen", "wald", "tal", "en", "ing", "ow", "a", "e", "ach",
          "itz", "ten"]
TOWN_C = [""] * 28 + ["_Ost", "_Nord", "_am_See", "_i.T."]

BBS_A = ["Blue", "Red", "Gold", "Dark", "Lost", "Quiet", "Wild", "Iron",
         "Old", "New", "Fast", "Cool", "Grey", "Star", "Sun", "Moon",
         "Owl", "Fox", "Bear", "Byte", "Bit", "Net", "Data", "Echo"]
BBS_B = ["Box", "Mill", "Port", "Gate", "Hole", "Cave", "Hill", "Lake",
         "Land", "Base", "Link", "Zone", "Line", "Tree", "Hut", "Den",
         "Yard", "Nest"]
BBS_C = [""] * 28 + ["_BBS", "_Box", "_Mail", "_Line"]

COUNTRY = ["49", "49", "49", "49", "41", "43", "31", "32", "46", "45"]
AREAS = [30, 40, 69, 89, 221, 228, 341, 511, 611, 711, 721, 731, 761, 821,
         911, 2151, 3327, 4533, 6221, 7531, 8061, 9131]
NUMBERS = [1000, 20000, 300000, 400000, 500000, 600000, 700000, 800000]
SPEEDS = ["300", "2400", "9600", "9600", "14400", "19200", "28800",
          "33600", "33600", "33600"]

MODEM = ["V32", "V32B", "V34", "V42", "V42B", "V32T", "ZYX", "X75",
         "HST", "H16", "VFC", "V90C"]
ONLINE = ["CM", "CM", "CM", "MO", ""]
MAILER = ["XA", "XA", "XW", "XX", "XR", "XP"]
EXTRA = ["LO", "MN", "ENC", "NC", "NEC", "ZEC", "REC", "RPK", "UISDNC",
         "ISDN", "U,ENC", "U,FIDO", "Z19", "V110L", "V120H", "X2C"]
INTERNET = ["IBN", "IFC", "ITN", "IVM", "IMI", "INA"]


def make_flag_pool(rng, count, lo, hi):
    """Flag strings of varying length between lo and hi characters."""
    pool = []
    while len(pool) < count:
        parts = []
        online = rng.choice(ONLINE)
        if online:
            parts.append(online)
        parts.append(rng.choice(MAILER))
        parts.extend(rng.sample(MODEM, rng.randint(1, 3)))
        if rng.random() < 0.5:
            parts.extend(rng.sample(EXTRA, rng.randint(1, 2)))
        if rng.random() < 0.6:
            for flag in rng.sample(INTERNET, rng.randint(1, 2)):
                if flag == "INA":
                    host = "%s%d.%s.example" % (
                        rng.choice(BBS_B).lower(), rng.randint(1, 99),
                        rng.choice(["net", "org", "de", "ch", "at"]))
                    parts.append("INA:" + host)
                elif rng.random() < 0.3:
                    parts.append("%s:%d" % (flag, rng.randint(2000, 65000)))
                else:
                    parts.append(flag)
        text = ",".join(parts)
        if lo <= len(text) <= hi:
            pool.append(text)
    return pool


class Pools:
    def __init__(self, seed):
        rng = random.Random("pools:%d" % seed)
        self.sysops = ["%s_%s%s" % (f, a, b) for f in FIRST
                       for a in LAST_A for b in LAST_B]
        rng.shuffle(self.sysops)
        self.towns = ["%s%s%s" % (a, b, c) for a in TOWN_A for b in TOWN_B
                      for c in TOWN_C]
        rng.shuffle(self.towns)
        self.bbs = ["%s%s%s" % (a, b, c) for a in BBS_A for b in BBS_B
                    for c in BBS_C]
        rng.shuffle(self.bbs)
        self.node_flags = make_flag_pool(rng, 512, 6, 10)
        self.point_flags = make_flag_pool(rng, 256, 10, 22)
        self.seed_mix = (seed * 0x9E3779B1) & MASK32


def mix(x):
    x &= MASK32
    x ^= x >> 16
    x = (x * 0x45D9F3B) & MASK32
    x ^= x >> 16
    x = (x * 0x45D9F3B) & MASK32
    x ^= x >> 16
    return x


def phone_of(h):
    country = COUNTRY[h % len(COUNTRY)]
    area = AREAS[(h >> 4) % len(AREAS)]
    number = NUMBERS[(h >> 12) % len(NUMBERS)] + (h >> 14) % 100000
    return "%s-%d-%d" % (country, area, number)


def node_fields(pools, net, node):
    """Location, sysop, phone, speed and flags of a node, fixed by its
    address, so that the nodelist entry of a boss and the boss's Host line in
    the pointlist agree."""
    h = mix(net * 0x01000193 + node * 0x9E3779B1 + pools.seed_mix)
    g = mix(h + 0x632BE5AB)
    return (pools.towns[h % len(pools.towns)],
            pools.sysops[g % len(pools.sysops)],
            phone_of(mix(h ^ 0x5BD1E995)),
            SPEEDS[(g >> 20) % len(SPEEDS)],
            pools.node_flags[(h >> 19) % len(pools.node_flags)])


def node_name(pools, net, node):
    h = mix(net * 0x27D4EB2F + node * 0x165667B1 + pools.seed_mix)
    return pools.bbs[h % len(pools.bbs)]


class ListWriter:
    """Buffered writer of CR LF lines; counts lines and bytes."""

    def __init__(self, path):
        self.handle = open(path, "wb")
        self.pending = []
        self.lines = 0
        self.bytes = 0

    def add(self, line):
        self.pending.append(line)
        if len(self.pending) >= 65536:
            self.flush()

    def flush(self):
        if self.pending:
            data = ("\r\n".join(self.pending) + "\r\n").encode("ascii")
            self.handle.write(data)
            self.lines += len(self.pending)
            self.bytes += len(data)
            self.pending = []

    def close(self):
        self.flush()
        self.handle.close()


def spread(rng, total, parts, lo, hi):
    """`parts` random counts in [lo, hi] (roughly) that add up to `total`."""
    counts = [rng.randint(lo, hi) for _ in range(parts)]
    diff = total - sum(counts)
    while diff != 0:
        i = rng.randrange(parts)
        if diff > 0:
            counts[i] += 1
            diff -= 1
        elif counts[i] > 1:
            counts[i] -= 1
            diff += 1
    return counts


def other_region_hosts(scale):
    return max(1, round(OTHER_REGION_HOSTS * scale))


def region23_last_net(scale):
    """Highest net number that region 23 can have (nets from 100 on, in
    steps of 1 to 3)."""
    return 100 + 3 * other_region_hosts(scale)


def build_layout(rng, scale):
    """Nets and node numbers of region 24, and the bosses of the pointlist."""
    hosts = max(1, round(REGION_HOSTS * scale))
    nodes = max(hosts, round(REGION_NODES * scale))
    bosses = max(1, round(BOSSES * scale))
    boss_nets = max(1, round(BOSS_NETS * scale))
    mean = nodes / hosts
    counts = spread(rng, nodes, hosts, max(1, round(mean * 0.2)),
                    max(1, round(mean * 1.8)))
    # Net numbers: distinct, ascending, all above those of region 23 and
    # below those of region 25.  net * 10000 + node stays below 2^32 up to
    # scale 10.
    first_net = region23_last_net(scale) + 10
    nets = sorted(rng.sample(range(first_net, first_net + hosts * 2), hosts))
    # Each net: the sequence of its entries as (keyword, node) pairs.
    region = []
    for net, count in zip(nets, counts):
        entries = []
        node = 0
        plain = 0
        while plain < count:
            node += 1 if rng.random() < 0.8 else rng.randint(2, 4)
            r = rng.random()
            if r < 0.04:
                entries.append(("Hub", node))
            elif r < 0.06:
                entries.append(("Pvt", node))
            elif r < 0.065:
                entries.append(("Hold", node))
            elif r < 0.07:
                entries.append(("Down", node))
            else:
                entries.append(("", node))
                plain += 1
        region.append((net, entries))
    # Bosses: plain node entries of nets with room for them.
    candidates = [i for i, c in enumerate(counts) if c >= mean * 0.8]
    if len(candidates) < boss_nets:
        candidates = list(range(hosts))
    chosen = sorted(rng.sample(candidates, min(boss_nets, len(candidates))))
    capacity = sum(counts[i] for i in chosen)
    if bosses > capacity:
        sys.exit("generate.py: %d bosses do not fit %d nodes" %
                 (bosses, capacity))
    weights = [counts[i] * rng.uniform(0.5, 1.5) for i in chosen]
    wsum = sum(weights)
    per_net = [min(counts[i], int(bosses * w / wsum))
               for i, w in zip(chosen, weights)]
    left = bosses - sum(per_net)
    while left > 0:
        k = rng.randrange(len(chosen))
        if per_net[k] < counts[chosen[k]]:
            per_net[k] += 1
            left -= 1
    boss_list = []
    for i, k in zip(chosen, per_net):
        net, entries = region[i]
        plain_nodes = [n for kw, n in entries if kw == ""]
        for node in sorted(rng.sample(plain_nodes, k)):
            boss_list.append((net, node))
    return region, boss_list


def write_other_region(out, rng, pools, number, first_net, scale):
    hosts = other_region_hosts(scale)
    out.add("Region,%d,Region_%d_Coordination,%s,%s,%s,33600,CM,XA,V34" % (
        number, number, pools.towns[number], pools.sysops[number],
        phone_of(mix(number))))
    net = first_net
    for _ in range(hosts):
        net += rng.randint(1, 3)
        town, sysop, phone, speed, flags = node_fields(pools, net, 0)
        out.add("Host,%d,Net_%d_%s,%s,%s,%s,%s,%s" % (
            net, net, town, town, sysop, phone, speed, flags))
        node = 0
        for _ in range(rng.randint(1, 2 * OTHER_REGION_NODES)):
            node += rng.randint(1, 3)
            town, sysop, phone, speed, flags = node_fields(pools, net, node)
            out.add(",%d,%s,%s,%s,%s,%s,%s" % (
                node, node_name(pools, net, node), town, sysop, phone,
                speed, flags))
    return net


def write_nodelist(path, rng, pools, region, scale, seed):
    out = ListWriter(path)
    stats = {"region24_hosts": 0, "region24_node_entries": 0,
             "region24_hubs": 0, "region24_other_keyword_lines": 0,
             "region24_name_text_bytes": 0}
    out.add(";A Synthetic Nodelist for day number 001 (benchmark list, "
            "seed %d, scale %s)" % (seed, scale))
    out.add(";A")
    out.add(";S Made by the Vorlan benchmark generator; every name, place "
            "and phone number in it is invented.")
    out.add(";S")
    out.add(";U Lines below are comma separated: keyword,number,name,"
            "location,sysop,phone,speed,flags")
    out.add(";")
    out.add("Zone,2,Synthetic_Zone_Two,Mittelstadt,Zone_Coordinator,"
            "49-100-1000000,33600,CM,XA,V34,V42B,IBN,INA:zone2.example")
    write_other_region(out, rng, pools, 23, 100, scale)
    text_bytes = 0
    out.add("Region,24,Region_24_Coordination,%s,%s,%s,33600,CM,XA,V34" % (
        pools.towns[24], pools.sysops[24], phone_of(mix(24))))
    for net, entries in region:
        town, sysop, phone, speed, flags = node_fields(pools, net, 0)
        text = "Net_%d_%s,%s,%s,%s,%s,%s" % (net, town, town, sysop, phone,
                                             speed, flags)
        out.add("Host,%d,%s" % (net, text))
        text_bytes += len(text) + 1
        stats["region24_hosts"] += 1
        for keyword, node in entries:
            town, sysop, phone, speed, flags = node_fields(pools, net, node)
            if keyword == "Pvt":
                phone = "-Unpublished-"
            text = "%s,%s,%s,%s,%s,%s" % (node_name(pools, net, node), town,
                                          sysop, phone, speed, flags)
            out.add("%s,%d,%s" % (keyword, node, text))
            if keyword == "":
                stats["region24_node_entries"] += 1
                text_bytes += len(text) + 1
            elif keyword == "Hub":
                stats["region24_hubs"] += 1
                text_bytes += len(text) + 1
            else:
                stats["region24_other_keyword_lines"] += 1
    stats["region24_name_text_bytes"] = text_bytes
    last_net = region[-1][0] if region else 1000
    write_other_region(out, rng, pools, 25, last_net + 10, scale)
    out.add(";S End of list")
    out.close()
    stats["nodelist_lines"] = out.lines
    stats["nodelist_bytes"] = out.bytes
    return stats


def write_pointlist(path, rng, pools, bosses, seed, scale):
    out = ListWriter(path)
    out.add(";A Synthetic 3d Pointlist for day number 001 (benchmark list, "
            "seed %d, scale %s)" % (seed, scale))
    out.add(";S Pointlist of the synthetic zone 2, made by the Vorlan "
            "benchmark generator")
    out.add(";S Every name, place and phone number in this list is invented.")
    out.add(";U Format: Host,number,boss address,location,sysop,phone,speed,"
            "flags; then one line per point")
    out.add(";")
    points = 0
    same_phone = 0
    zoned = 0
    sysops = pools.sysops
    towns = pools.towns
    point_flags = pools.point_flags
    n_sysops = len(sysops)
    n_towns = len(towns)
    n_flags = len(point_flags)
    for number, (net, node) in enumerate(bosses, 1):
        r = rng.random()
        if r < 0.004:
            out.add(";S Net %d: boss list updated, %d bosses so far" % (
                net, number - 1))
        elif r < 0.008:
            out.add(";U Please send changes for net %d to the point list "
                    "keeper of the region" % net)
        elif r < 0.009:
            out.add(";")
        town, sysop, phone, speed, flags = node_fields(pools, net, node)
        zone = ""
        if rng.random() < ZONE_PREFIX_SHARE:
            zone = "2:"
            zoned += 1
        out.add("Host,%d,%s%d/%d,%s,%s,%s,%s,%s" % (
            number, zone, net, node, town, sysop, phone, speed, flags))
        for p in range(1, POINTS_PER_BOSS + 1):
            bits = rng.getrandbits(32)
            if rng.random() < SAME_PHONE_SHARE:
                p_phone = phone
                same_phone += 1
            else:
                p_phone = phone_of(bits)
            p_town = town if bits & 1 else towns[(bits >> 3) % n_towns]
            out.add(",%d,%d/%d.%d,%s,%s,%s,%s,%s" % (
                p, net, node, p, p_town, sysops[(bits >> 7) % n_sysops],
                p_phone, SPEEDS[(bits >> 21) % 10],
                point_flags[(bits >> 24) % n_flags]))
            points += 1
    out.close()
    return {"pointlist_lines": out.lines, "pointlist_bytes": out.bytes,
            "bosses": len(bosses), "points": points,
            "points_with_boss_phone": same_phone,
            "hosts_with_zone_prefix": zoned,
            "boss_nets": len({net for net, _ in bosses})}


def script_digest():
    with open(os.path.abspath(__file__), "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


def is_reusable(out_dir, seed, scale, digest):
    try:
        with open(os.path.join(out_dir, "lists.json")) as handle:
            info = json.load(handle)
    except (OSError, ValueError):
        return False
    if (info.get("seed"), info.get("scale"), info.get("generator")) != (
            seed, scale, digest):
        return False
    for name, key in (("points.001", "pointlist_bytes"),
                      ("nodelist.001", "nodelist_bytes")):
        path = os.path.join(out_dir, name)
        if not os.path.isfile(path) or os.path.getsize(path) != info[key]:
            return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="directory to write to")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies all counts (default 1)")
    parser.add_argument("--reuse", action="store_true",
                        help="keep lists made with the same seed and scale")
    args = parser.parse_args()
    if not 0 < args.scale <= 10:
        parser.error("--scale must be above 0 and at most 10")

    digest = script_digest()
    os.makedirs(args.out, exist_ok=True)
    if args.reuse and is_reusable(args.out, args.seed, args.scale, digest):
        print("generate.py: reusing the lists in %s (seed %d, scale %s)" % (
            args.out, args.seed, args.scale))
        return

    started = time.monotonic()
    info_path = os.path.join(args.out, "lists.json")
    if os.path.exists(info_path):
        os.remove(info_path)
    pools = Pools(args.seed)
    rng = random.Random(args.seed)
    region, bosses = build_layout(rng, args.scale)
    node_stats = write_nodelist(os.path.join(args.out, "nodelist.001"),
                                random.Random(args.seed + 1), pools, region,
                                args.scale, args.seed)
    point_stats = write_pointlist(os.path.join(args.out, "points.001"),
                                  random.Random(args.seed + 2), pools, bosses,
                                  args.seed, args.scale)
    info = {"format": FORMAT_VERSION, "seed": args.seed, "scale": args.scale,
            "generator": digest}
    info.update(point_stats)
    info.update(node_stats)
    info["seconds"] = round(time.monotonic() - started, 1)
    with open(info_path + ".tmp", "w") as handle:
        json.dump(info, handle, indent=2)
        handle.write("\n")
    os.replace(info_path + ".tmp", info_path)
    print("generate.py: %s: points.001 %.1f MB (%d lines), nodelist.001 "
          "%.1f MB (%d lines), region 24: %d node entries, %d hosts, name "
          "texts %d bytes; %.1f s" % (
              args.out, info["pointlist_bytes"] / 1e6, info["pointlist_lines"],
              info["nodelist_bytes"] / 1e6, info["nodelist_lines"],
              info["region24_node_entries"], info["region24_hosts"],
              info["region24_name_text_bytes"], info["seconds"]))


if __name__ == "__main__":
    main()
