#!/usr/bin/env python3
"""Rewrites content JSON files in the house layout: two-space indent, short lists of numbers on one line.

    tools/content/fmt_json.py content/scenes/game.json [more files...]
"""
import json
import re
import sys

_NUMBER_LIST = re.compile(r"\[\s*(-?[\d.eE+-]+(?:\s*,\s*-?[\d.eE+-]+)*)\s*\]")


def fmt(data):
    text = json.dumps(data, indent=2, ensure_ascii=False)
    return _NUMBER_LIST.sub(lambda m: "[" + ", ".join(p.strip() for p in m.group(1).split(",")) + "]", text) + "\n"


def main(paths):
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        with open(path, "w", encoding="utf-8") as f:
            f.write(fmt(data))


if __name__ == "__main__":
    main(sys.argv[1:])
