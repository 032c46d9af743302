#!/usr/bin/env python3
"""Times clean builds: what a user pays for hostgen before its first expansion.

    measure.py --work DIR [--runs R]

Packages made under DIR/pkgs, each built by `cargo build` (dev profile) into
an emptied target directory, offline against the system's packaged crate
sources:

- hostgen: depends on crates/hostgen and calls its enumeration macro over
  examples/env.json;
- peer: the same call through bench/rustc/peer, the macro written on syn 1,
  quote, proc-macro2, serde, serde_derive and serde_json;
- build-script dependencies: a library depending on nothing but
  crates/hostgen's `[build-dependencies]` (read from its manifest), so the
  line follows the manifest; "none" when the build script has none outside
  Windows (its only ones are Windows-only).

Each is built on one core (`taskset -c 0`, `cargo build -j 1`) and on four
(`taskset -c 0-3`, `-j 4`; fewer where the machine has fewer), rounds
interleaved, and the fastest of R rounds reported: other work on the
machine only ever adds time. Then the engine library alone as the CMake
build compiles it (Release, `ninja -j1 hostgen_engine` after `ninja -t
clean`, on one core), fastest of R. Prints a Markdown table.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import tomllib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
REGISTRY = "/usr/share/cargo/registry"
CARGO_ARGS = ["--offline", "--config", 'source.crates-io.replace-with="debian"',
              "--config", f'source.debian.directory="{REGISTRY}"']
ENV_JSON = ROOT / "examples" / "env.json"
MACRO = "generate_call_macro_with_all_host_functions"


def toml_value(value):
    """A TOML rendering of a manifest value (strings, booleans, arrays and
    tables of them; JSON's forms of the first three are TOML's)."""
    if isinstance(value, dict):
        return "{ " + ", ".join(f"{k} = {toml_value(v)}" for k, v in value.items()) + " }"
    if isinstance(value, list):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    return json.dumps(value)


def write_package(path, name, deps, lib):
    (path / "src").mkdir(parents=True, exist_ok=True)
    lines = "".join(f"{k} = {toml_value(v)}\n" for k, v in deps.items())
    (path / "Cargo.toml").write_text(
        f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\n'
        f"publish = false\n\n[dependencies]\n{lines}\n[workspace]\n")
    (path / "src" / "lib.rs").write_text(lib)


def packages(work):
    crate = ROOT / "crates" / "hostgen"
    manifest = tomllib.loads((crate / "Cargo.toml").read_text())
    build_deps = manifest.get("build-dependencies", {})
    env = json.dumps(str(ENV_JSON))
    pkgs = {
        "hostgen": ("bench-clean-hostgen", {"hostgen": {"path": str(crate)}},
                    f"hostgen::{MACRO}!({env});\n"),
        "peer": ("bench-clean-peer",
                 {"hostgen-peer": {"path": str(ROOT / "bench" / "rustc" / "peer")}},
                 f"hostgen_peer::{MACRO}!({env});\n"),
    }
    if build_deps:
        pkgs["deps"] = ("bench-clean-deps", build_deps, "")
    out = {}
    for key, (name, deps, lib) in pkgs.items():
        path = work / "pkgs" / key
        write_package(path, name, deps, lib)
        out[key] = path
    return out


def cpu_sets():
    """(label, cpu list, jobs) for one core and for four (or all there are)."""
    cpus = sorted(os.sched_getaffinity(0))
    four = cpus[:4]
    return [("1", cpus[:1], 1), (str(len(four)), four, len(four))]


def timed(cmd, cpus, cwd=None):
    pinned = ["taskset", "-c", ",".join(map(str, cpus)), *cmd]
    start = time.perf_counter()
    proc = subprocess.run(pinned, cwd=cwd, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.stderr.write(proc.stdout[-2000:] + proc.stderr[-4000:])
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return seconds


def clean_cargo_build(path, cpus, jobs):
    target = path / "target"
    shutil.rmtree(target, ignore_errors=True)
    env_cmd = ["env", "-u", "RUSTC_WRAPPER", "-u", "CARGO_BUILD_JOBS",
               "-u", "CARGO_TARGET_DIR", "cargo", *CARGO_ARGS, "build", "--quiet",
               "-j", str(jobs), "--manifest-path", str(path / "Cargo.toml"),
               "--target-dir", str(target)]
    return timed(env_cmd, cpus)


def engine_ninja(work, cpus):
    build = work / "engine"
    if not (build / "build.ninja").exists():
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DHOSTGEN_BUILD_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", str(build), "-t", "clean"], check=True,
                   stdout=subprocess.DEVNULL)
    return timed(["ninja", "-C", str(build), "-j1", "hostgen_engine"], cpus)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-engine", action="store_true",
                        help="skip the CMake engine library's line")
    args = parser.parse_args()
    pkgs = packages(args.work)
    sets = cpu_sets()
    best = {}
    for round_ in range(args.runs):
        for label, cpus, jobs in sets:
            for key, path in pkgs.items():
                t = clean_cargo_build(path, cpus, jobs)
                best[key, label] = min(t, best.get((key, label), t))
                print(f"   round {round_ + 1}: {key} on {label} core(s): {t:.1f} s",
                      file=sys.stderr)
        if not args.no_engine:
            t = engine_ninja(args.work, sets[0][1])
            best["engine"] = min(t, best.get("engine", t))
            print(f"   round {round_ + 1}: engine ninja -j1: {t:.1f} s", file=sys.stderr)

    print(f"Clean `cargo build` (dev profile), fastest of {args.runs} interleaved "
          f"round(s), seconds; the machine's other load only adds time.\n")
    print("| cores | hostgen | Rust-native peer | ratio | build-script deps alone |")
    print("|---|---:|---:|---:|---:|")
    for label, cpus, jobs in sets:
        h, p = best["hostgen", label], best["peer", label]
        # On this host the build script may have no dependencies at all.
        d = f"{best['deps', label]:.1f}" if ("deps", label) in best else "none"
        print(f"| {label} (`taskset -c {cpus[0]}{'-' + str(cpus[-1]) if len(cpus) > 1 else ''}`"
              f", `-j {jobs}`) | {h:.1f} | {p:.1f} | {h / p:.2f} | {d} |")
    if "engine" in best:
        print(f"\nEngine library alone, CMake Release, `ninja -j1 hostgen_engine` on one "
              f"core: {best['engine']:.1f} s")


if __name__ == "__main__":
    main()
