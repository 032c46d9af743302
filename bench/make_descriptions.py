#!/usr/bin/env python3
"""Writes the benchmark's host-interface descriptions.

    make_descriptions.py OUT_DIR N...

For each N, writes OUT_DIR/env-N.json with N functions, made by
tools/gen_description.py, except that one function in 25 reads or writes
linear memory (its name gets "_linear_memory", as real host interfaces have
a few such functions), so that the linear-memory macro scales with the
description as the other macros do. An existing file is kept.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import gen_description  # noqa: E402

LINEAR_MEMORY_SHARE = 25


def description(functions):
    doc = gen_description.generate(functions, None, 1)
    for module in doc["modules"]:
        for position, fn in enumerate(module["functions"]):
            if position % LINEAR_MEMORY_SHARE == 7:
                # Names stay distinct: the position is still their last part.
                head, _, tail = fn["name"].rpartition("_")
                fn["name"] = f"{head}_from_linear_memory_{tail}"
    return doc


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    out_dir = argv[0]
    os.makedirs(out_dir, exist_ok=True)
    for n in argv[1:]:
        path = os.path.join(out_dir, f"env-{int(n)}.json")
        if os.path.exists(path):
            continue
        text = json.dumps(description(int(n)), indent=2) + "\n"
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".tmp", path)
        print(f"wrote {path} ({len(text)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
