#!/usr/bin/env python3
"""Times the macros inside the compiler: rustc's `expand_crate` pass.

    measure.py --cli HOSTGEN --work DIR [--runs R] N...

For every description size N (DIR/data/env-N.json, made by
bench/make_descriptions.py) and both profiles (cargo's dev default, and dev
with procedural macros optimised through `[profile.dev.build-override]`),
one package per macro and contender is made under DIR/pkgs: hostgen's macro;
the floor (bench/rustc/floor handing the finished expansion text, as the
hostgen CLI prints it, to `TokenStream::from_str`); and for the enumeration
macro the Rust-native peer (bench/rustc/peer). Each package is one macro
call, compiled by `RUSTC_BOOTSTRAP=1 cargo rustc -- -Z time-passes`. The
output of the three test-generating macros names items of a host
environment (emitters, value types) that these packages lack, so their
builds stop at name resolution, right after expansion; only `expand_crate`
is read. Before timing, the enumeration packages (which compile) are
expanded with `-Z unpretty=expanded` and compared: the peer's expanded
crate must be hostgen's text exactly (hostgen's tracking item aside), the
floor's the same but for white space. Then R rounds rebuild every package
once each, interleaved, and the fastest and median `expand_crate` times are
reported as a Markdown table (stdout).
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
REGISTRY = "/usr/share/cargo/registry"
CARGO_ARGS = ["--offline", "--config", 'source.crates-io.replace-with="debian"',
              "--config", f'source.debian.directory="{REGISTRY}"']
MACROS = [
    ("generate_call_macro_with_all_host_functions", "enum"),
    ("generate_synth_wasm_expr_type", "expr"),
    ("generate_synth_dispatch_host_fn_tests", "dispatch"),
    ("generate_linear_memory_host_fn_tests", "linmem"),
]
PROFILES = {
    "dev": "",
    "opt": "\n[profile.dev.build-override]\nopt-level = 3\n",
}
CRATES = {
    "hostgen": ("hostgen", ROOT / "crates" / "hostgen"),
    "peer": ("hostgen-peer", ROOT / "bench" / "rustc" / "peer"),
    "floor": ("hostgen-floor", ROOT / "bench" / "rustc" / "floor"),
}
EXPAND = re.compile(r"time:\s+([0-9.]+);.*\texpand_crate$", re.M)


def without_tracking(expanded):
    """hostgen's expanded crate without its last item, the tracking constant
    (whose `include_bytes!` the printed crate shows expanded)."""
    at = expanded.rfind("const _: () =")
    if at < 0 or "fn _track()" not in expanded[at:at + 100]:
        raise SystemExit("hostgen's expansion lacks its tracking item")
    return expanded[:at].rstrip() + "\n"


def make_package(path, contender, profile, call):
    name, crate = CRATES[contender]
    (path / "src").mkdir(parents=True, exist_ok=True)
    (path / "Cargo.toml").write_text(
        f'[package]\nname = "bench-{path.name}"\nversion = "0.0.0"\nedition = "2021"\n'
        f"publish = false\n\n[dependencies]\n{name} = {{ path = {json.dumps(str(crate))} }}\n"
        f"{PROFILES[profile]}\n[workspace]\n")
    lib = path / "src" / "lib.rs"
    if not lib.exists() or lib.read_text() != call:
        lib.write_text(call)


def compile_package(path, target, must_build, unpretty=False):
    """(expand_crate seconds, stdout) of one rebuild. With `unpretty` the
    stdout is the expanded crate."""
    (path / "src" / "lib.rs").touch()
    extra = ["-Z", "unpretty=expanded"] if unpretty else []
    proc = subprocess.run(
        ["cargo", *CARGO_ARGS, "rustc", "--quiet", "--lib", "--manifest-path",
         str(path / "Cargo.toml"), "--target-dir", str(target), "--",
         "-Z", "time-passes", "--cap-lints", "allow", *extra],
        env={**os.environ, "RUSTC_BOOTSTRAP": "1"}, capture_output=True, text=True)
    times = EXPAND.findall(proc.stderr)
    if (must_build and proc.returncode != 0) or not times:
        sys.stderr.write(proc.stderr[-4000:])
        raise SystemExit(f"building {path.name} failed")
    return float(times[0]), proc.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("sizes", nargs="+", type=int)
    args = parser.parse_args()
    data = args.work / "data"

    packages = []  # (key, path, target)
    for n in args.sizes:
        env = data / f"env-{n}.json"
        for macro, short in MACROS:
            text = data / f"{short}-{n}.rs"
            if not text.exists():
                with open(text, "w") as out:
                    subprocess.run([str(args.cli), "expand", "--manifest-dir", str(data), macro,
                                    json.dumps(str(env))], stdout=out, check=True)
            calls = {"hostgen": f"hostgen::{macro}!({json.dumps(str(env))});\n",
                     "floor": f"hostgen_floor::expansion!({json.dumps(str(text))});\n"}
            if short == "enum":
                calls["peer"] = f"hostgen_peer::{macro}!({json.dumps(str(env))});\n"
            for profile in PROFILES:
                for contender, call in calls.items():
                    path = args.work / "pkgs" / f"{profile}-{short}-{n}-{contender}"
                    make_package(path, contender, profile, call)
                    packages.append(((profile, macro, n, contender), path,
                                     args.work / f"target-{profile}"))

    print("== first builds and the token check", file=sys.stderr)
    expanded = {}
    for key, path, target in packages:
        enumeration = key[1] == MACROS[0][0]
        compile_package(path, target, enumeration)  # dependencies
        if enumeration:
            expanded[key] = compile_package(path, target, True, unpretty=True)[1]
    for (profile, macro, n, contender), text in expanded.items():
        if contender == "hostgen":
            continue
        ours = without_tracking(expanded[(profile, macro, n, "hostgen")])
        if contender == "peer" and text != ours:
            raise SystemExit(f"the peer's expansion differs from hostgen's ({macro}, {n})")
        if contender == "floor" and "".join(text.split()) != "".join(ours.split()):
            raise SystemExit(f"the floor's expansion differs from hostgen's ({macro}, {n})")
    print("   the peer and the floor expand to hostgen's tokens", file=sys.stderr)

    times = {key: [] for key, _, _ in packages}
    for r in range(args.runs):
        print(f"== round {r + 1} of {args.runs}", file=sys.stderr)
        for key, path, target in packages:
            times[key].append(compile_package(path, target, key[1] == MACROS[0][0])[0] * 1000)

    def cell(key):
        t = times[key]
        return min(t), statistics.median(t)

    print(f"`expand_crate` in ms, fastest / median of {args.runs} interleaved rebuilds; "
          "ratios of the fastest. dev: cargo's dev default; opt: procedural macros at "
          "opt-level 3 (`[profile.dev.build-override]`).\n")
    print("| macro | functions | profile | hostgen | floor | ×floor | peer | ×peer |")
    print("|---|---:|---|---:|---:|---:|---:|---:|")
    for n in args.sizes:
        for macro, short in MACROS:
            for profile in PROFILES:
                h = cell((profile, macro, n, "hostgen"))
                f = cell((profile, macro, n, "floor"))
                row = [macro, f"{n:,}", profile, "%.1f / %.1f" % h, "%.1f / %.1f" % f,
                       "%.2f" % (h[0] / f[0])]
                if short == "enum":
                    p = cell((profile, macro, n, "peer"))
                    row += ["%.1f / %.1f" % p, "%.2f" % (h[0] / p[0])]
                else:
                    row += ["", ""]
                print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
