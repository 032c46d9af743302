#!/usr/bin/env python3
"""Builds the performance table from the benchmark results, measuring the
CLI's peak memory on the way.

    report.py --results DIR --cli HOSTGEN --largest FILE [--out TABLE.md]

DIR holds readers.json and expansion.json (Google Benchmark JSON output) and
serde.jsonl (one JSON object per description, from the serde_json reader).
Each macro is run once more by the CLI on FILE, its output counted and
discarded, for its peak resident set (getrusage of the child) and wall time.
Targets are printed with whether each is met; none makes this script fail.
"""

import argparse
import json
import os
import subprocess
import sys
import time

# The one macro that reads no description; the others come from the CLI's
# list of the engine's macros (`hostgen expand --list`).
META_MACRO = "generate_env_meta_consts"
FILE_MACROS = []
PEERS = [("nlohmann_dom", "nlohmann DOM"), ("nlohmann_sax", "nlohmann SAX"),
         ("simdjson_dom", "simdjson DOM"), ("simdjson_records", "simdjson DOM + records"),
         ("serde_json", "serde_json")]

# Reader: at least this multiple of each peer's speed (hostgen / peer).
READER_TARGETS = {"nlohmann_dom": 2.0, "serde_json": 1.0, "simdjson_dom": 1 / 3}
FLOOR_TARGET = 5.0      # printed expansion time / floor time, at most
# printed expansion time / floor with the records read, at most, at this size
RECORDS_FLOOR_TARGET, RECORDS_FLOOR_SIZE = 8.0, "20000"
MEMORY_TARGET = 4.0     # peak RSS / (input + output bytes), at most
LINEAR_TARGET = 1.5     # time per function, largest / middle description, at most


def load_benchmarks(path):
    """name -> entry, the fastest repetition ("min" aggregate) where repetitions ran."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    plain, median = {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"benchmark {b['name']} failed: {b.get('error_message')}")
        name = b.get("run_name", b["name"]).split("/repeats:")[0]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "min":
                median[name] = b
        else:
            plain.setdefault(name, b)
    plain.update(median)
    return plain


def ms(entry):
    """Real time of one iteration in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def verdict(ok):
    return "met" if ok else "MISSED"


def measure_cli(cli, macro, manifest_dir, argument):
    """Runs `hostgen expand`; gives (peak RSS bytes, output bytes, seconds)."""
    cmd = [cli, "expand", macro, "--manifest-dir", manifest_dir, argument]
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out_bytes = 0
    while True:
        chunk = proc.stdout.read(1 << 20)
        if not chunk:
            break
        out_bytes += len(chunk)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    if status != 0:
        sys.exit(f"{' '.join(cmd)} failed ({status}): {err.decode(errors='replace')}")
    return usage.ru_maxrss * 1024, out_bytes, seconds


def mb(n):
    return n / 1e6


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--results", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--largest", required=True)
    ap.add_argument("--out")
    args = ap.parse_args(argv)
    listed = subprocess.run([args.cli, "expand", "--list"], check=True, capture_output=True,
                            text=True).stdout.split()
    FILE_MACROS[:] = [m for m in listed if m != META_MACRO]

    readers = load_benchmarks(os.path.join(args.results, "readers.json"))
    expansion = load_benchmarks(os.path.join(args.results, "expansion.json"))
    serde = {}
    with open(os.path.join(args.results, "serde.jsonl"), encoding="utf-8") as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                serde[str(r["functions"])] = r

    lines = []
    say = lines.append
    load = os.getloadavg()
    say(f"Machine: {os.cpu_count()} cores, load average {load[0]:.1f} / {load[1]:.1f} / "
        f"{load[2]:.1f} (1 / 5 / 15 min) when the table was made; Release build (-O2, as the "
        "plug-in is built). Times are wall-clock.")
    say("")
    sizes = sorted({name.split("/")[2] for name in readers if name.startswith("reader/hostgen/")},
                   key=int)

    # --- Reader -----------------------------------------------------------
    say("### Reading the description (whole document in memory to records)")
    say("")
    say("MB/s (10^6 bytes per second of input), fastest of 3 runs; ×peer = hostgen speed / "
        "peer speed.")
    say("nlohmann DOM and SAX (a handler keeping nothing) and simdjson DOM only parse; "
        "hostgen, serde_json and \"simdjson DOM + records\" (its tree copied into hostgen's "
        "records, for reference) build the records.")
    say("")
    say("| functions | input MB | hostgen | " + " | ".join(p for _, p in PEERS) + " | " +
        " | ".join("×" + p for _, p in PEERS) + " |")
    say("|" + "---:|" * (3 + 2 * len(PEERS)))
    worst = {}
    for n in sizes:
        h = readers[f"reader/hostgen/{n}"]
        size = h["input_bytes"]
        speed = {"hostgen": size / ms(h) / 1e3}
        for key, _ in PEERS[:4]:
            speed[key] = size / ms(readers[f"reader/{key}/{n}"]) / 1e3
        speed["serde_json"] = serde[n]["mb_per_s"] if n in serde else float("nan")
        ratios = {key: speed["hostgen"] / speed[key] for key, _ in PEERS}
        for key, r in ratios.items():
            worst[key] = min(worst.get(key, r), r)
        say(f"| {int(n):,} | {mb(size):.1f} | {speed['hostgen']:.0f} | " +
            " | ".join(f"{speed[k]:.0f}" for k, _ in PEERS) + " | " +
            " | ".join(f"{ratios[k]:.2f}" for k, _ in PEERS) + " |")
    say("")

    # --- Expansion --------------------------------------------------------
    say("### Expansion of each macro, against its floor")
    say("")
    say("tokens: input tokens to output tokens (every load of the description, every "
        "generator); printed: what `hostgen expand` does, the expansion printed as Rust source while "
        "it is made, item by item; plug-in: the plug-in's engine "
        "call, input wire bytes to result buffer with items written as text where they can be; "
        "floor: reading the "
        "description once plus writing the printed output's bytes; floor + records: the same "
        "with the description also read into its records (the engine's reader, held against "
        "the peers above). In-process and warm (after one "
        "untimed run); fastest of 3 runs.")
    say("")
    say("| macro | functions | output MB | output tokens | tokens ms | printed ms | plug-in ms "
        "| floor ms | printed / floor | floor + records ms | printed / floor + records "
        "| µs per function |")
    say("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    floor_ratio = {}
    records_ratio = {}
    per_function = {}
    for macro in [META_MACRO] + FILE_MACROS:
        macro_sizes = ["0"] if macro == META_MACRO else sizes
        for n in macro_sizes:
            t = expansion[f"expand/{macro}/tokens/{n}"]
            p = expansion[f"expand/{macro}/printed/{n}"]
            w = expansion[f"expand/{macro}/plugin/{n}"]
            fl = expansion[f"floor/{macro}/{n}"]
            ratio = ms(p) / ms(fl)
            floor_ratio.setdefault(macro, []).append(ratio)
            fr = expansion.get(f"floor_records/{macro}/{n}")
            if fr is not None:
                records_ratio.setdefault(macro, {})[n] = ms(p) / ms(fr)
            fr_cells = (f"{ms(fr):.3f} | {ms(p) / ms(fr):.1f}" if fr is not None else "— | —")
            us = ms(p) * 1e3 / int(n) if int(n) else float("nan")
            per_function.setdefault(macro, {})[n] = us
            say(f"| {macro} | {int(n):,} | {mb(p['output_bytes']):.2f} | "
                f"{int(p['output_tokens']):,} | {ms(t):.2f} | {ms(p):.2f} | {ms(w):.2f} | "
                f"{ms(fl):.3f} | "
                f"{ratio:.1f} | {fr_cells} | {'—' if not int(n) else f'{us:.2f}'} |")
    say("")

    # --- Memory -----------------------------------------------------------
    say(f"### Peak memory of `hostgen expand` on the largest description "
        f"({os.path.basename(args.largest)})")
    say("")
    say("| macro | input MB | output MB | peak RSS MB | RSS / (input + output) | wall s |")
    say("|---|---:|---:|---:|---:|---:|")
    manifest_dir = os.path.dirname(os.path.abspath(args.largest))
    literal = json.dumps(os.path.basename(args.largest))
    input_bytes = os.path.getsize(args.largest)
    memory_ratio = {}
    rss, out_bytes, seconds = measure_cli(
        args.cli, META_MACRO, manifest_dir, "ledger_protocol_version: 21, pre_release_version: 0,")
    say(f"| {META_MACRO} (no description: the process's baseline) | 0 | {mb(out_bytes):.4f} | "
        f"{mb(rss):.1f} | — | {seconds:.2f} |")
    for macro in FILE_MACROS:
        rss, out_bytes, seconds = measure_cli(args.cli, macro, manifest_dir, literal)
        memory_ratio[macro] = rss / (input_bytes + out_bytes)
        say(f"| {macro} | {mb(input_bytes):.1f} | {mb(out_bytes):.1f} | {mb(rss):.1f} | "
            f"{memory_ratio[macro]:.2f} | {seconds:.2f} |")
    say("")

    # --- Targets ----------------------------------------------------------
    say("### Targets")
    say("")
    say("| target | measured (worst case) | status |")
    say("|---|---|---|")
    for key, need in READER_TARGETS.items():
        name = dict(PEERS)[key]
        want = f"≥ {need:g}×" if need >= 1 else f"within {1 / need:g}× (≥ {need:.2f}×)"
        say(f"| reader vs {name}: {want} | {worst[key]:.2f}× | {verdict(worst[key] >= need)} |")
    for macro in [META_MACRO] + FILE_MACROS:
        r = max(floor_ratio[macro])
        say(f"| {macro} within {FLOOR_TARGET:g}× of its floor | {r:.1f}× | "
            f"{verdict(r <= FLOOR_TARGET)} |")
    for macro in FILE_MACROS:
        r = records_ratio.get(macro, {}).get(RECORDS_FLOOR_SIZE)
        if r is not None:
            say(f"| {macro} at {int(RECORDS_FLOOR_SIZE):,} functions within "
                f"{RECORDS_FLOOR_TARGET:g}× of its floor + records | {r:.1f}× | "
                f"{verdict(r <= RECORDS_FLOOR_TARGET)} |")
    for macro in FILE_MACROS:
        r = memory_ratio[macro]
        say(f"| {macro} peak memory within {MEMORY_TARGET:g}× of input + output | {r:.2f}× | "
            f"{verdict(r <= MEMORY_TARGET)} |")
    if len(sizes) >= 2:
        mid, big = sizes[-2], sizes[-1]
        for macro in FILE_MACROS:
            r = per_function[macro][big] / per_function[macro][mid]
            say(f"| {macro} linear: time per function at {int(big):,} / at {int(mid):,} "
                f"≤ {LINEAR_TARGET:g} | {r:.2f} | {verdict(r <= LINEAR_TARGET)} |")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
