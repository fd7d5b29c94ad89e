#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Each folder of src/ includes only the folders below it:
# main -> run -> convert -> nodeindex -> listfmt -> textio -> system.
# Tests beside the code are held to the same rule as the code they test.
#
#   include_floor_test.py SOURCE_DIR

import pathlib
import re
import sys

FLOORS = ["system", "textio", "listfmt", "nodeindex", "convert", "run"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')


def floor_of(folder):
    return FLOORS.index(folder) if folder in FLOORS else len(FLOORS)


def main():
    source = pathlib.Path(sys.argv[1]) / "src"
    faults = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".cc", ".h") or not path.is_file():
            continue
        relative = path.relative_to(source)
        own = relative.parts[0] if len(relative.parts) > 1 else "main"
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and floor_of(match.group(1)) > floor_of(own):
                faults.append(f"src/{relative}:{number}: {own}/ includes {match.group(1)}/")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run up the floors {' <- '.join(FLOORS)}")
        return 1
    print("every include runs down the floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
