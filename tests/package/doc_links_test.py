#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every relative link in the README and the documents beside it leads to a
# file or folder of the tree, and a link with #anchor to a heading there.
#
#   doc_links_test.py SOURCE_DIR

import pathlib
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def slug(heading):
    # The anchor a markdown renderer gives a heading: lower case, spaces to
    # hyphens, punctuation dropped.
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(path):
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", "", line)


def anchors(path):
    return {slug(match.group(1)) for _, line in prose_lines(path)
            if (match := HEADING.match(line))}


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    documents = [root / "README.md", root / "CHANGELOG.md"]
    documents += sorted((root / "doc").glob("*.md")) + sorted((root / "bench").glob("*.md"))
    failures = 0
    checked = 0
    for document in documents:
        for number, line in prose_lines(document):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue
                checked += 1
                where = f"{document.relative_to(root)}:{number}: {target}"
                path_part, _, anchor = target.partition("#")
                linked = (document.parent / path_part).resolve() if path_part else document
                if not linked.exists():
                    print(f"FAIL: {where} leads to no file", file=sys.stderr)
                    failures += 1
                elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                    print(f"FAIL: {where} names no heading of {linked.name}", file=sys.stderr)
                    failures += 1
    if failures:
        return 1
    print(f"{checked} relative links in {len(documents)} documents, each leading somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
