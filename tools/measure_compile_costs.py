#!/usr/bin/env python3
"""Measures what each engine source adds to the compile of a unity chunk and
writes the table the crate's build script balances its chunks by.

    tools/measure_compile_costs.py [--runs R] [--jobs J] [--cxx CXX]

For every .cpp under crates/hostgen/engine, compiled as the build script
compiles the engine (-O2 and the default flags of x86_64 Linux): the fastest
of R compiles of the source, less the fastest of R compiles of a file holding
only its preprocessor directives (its includes and their conditions). A chunk
parses the headers its sources share once, so what a source adds to a chunk
is its own code and what it instantiates: the difference. Writes
crates/hostgen/buildscript/compile_costs.txt (milliseconds and the path below
engine/, one source a line). Run it on an idle machine after a change that
moves much code between sources; a source the table lacks is estimated from
its size.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
ENGINE = ROOT / "crates" / "hostgen" / "engine"
TABLE = ROOT / "crates" / "hostgen" / "buildscript" / "compile_costs.txt"
FLAGS = ["-std=c++20", "-O2", "-ffunction-sections", "-fdata-sections", "-fPIC", "-pipe"]
# The directives that decide what a source includes (conditions too, so that
# a source for another platform includes here what it would here).
DIRECTIVE = re.compile(r"^\s*#\s*(?:include|if|ifdef|ifndef|elif|else|endif|define|undef)\b.*$",
                       re.M)


def cpu_seconds(cmd):
    """User plus system CPU time of one command run to completion."""
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return usage.ru_utime + usage.ru_stime


def fastest(cmd, runs):
    return min(cpu_seconds(cmd) for _ in range(runs))


def measure(cxx, source, runs, scratch):
    base = [cxx, *FLAGS, f"-I{ENGINE}", f"-iquote{source.parent}", "-c", "-o", os.devnull]
    # An .inc file is a part of the source's own text (tables), not a header.
    directives = [d for d in DIRECTIVE.findall(source.read_text()) if '.inc"' not in d]
    includes_only = Path(scratch) / (source.stem + "-includes.cpp")
    includes_only.write_text("\n".join(directives) + "\n")
    whole = fastest([*base, str(source)], runs)
    headers = fastest([*base, str(includes_only)], runs)
    return max(whole - headers, 0.001)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--cxx", default=os.environ.get("CXX", "c++"))
    args = parser.parse_args()
    sources = sorted(ENGINE.rglob("*.cpp"))
    with tempfile.TemporaryDirectory() as scratch, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        costs = list(pool.map(lambda s: measure(args.cxx, s, args.runs, scratch), sources))
    lines = [
        "# What each engine source adds to a unity chunk's compile, in milliseconds",
        "# (-O2; the fastest of several compiles, less its includes alone). Written by",
        "# tools/measure_compile_costs.py; the build script balances its chunks by it.",
    ]
    for source, cost in zip(sources, costs):
        lines.append(f"{round(cost * 1000)} {source.relative_to(ENGINE).as_posix()}")
    TABLE.write_text("\n".join(lines) + "\n")
    print(f"wrote {TABLE.relative_to(ROOT)}: {len(sources)} sources, "
          f"{sum(costs):.1f} s in all", file=sys.stderr)


if __name__ == "__main__":
    main()
