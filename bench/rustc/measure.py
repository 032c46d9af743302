#!/usr/bin/env python3
"""Times the macros inside the compiler: rustc's `expand_crate` pass.

    measure.py --cli HOSTGEN --work DIR [--runs R] N...

For every description size N (DIR/data/env-N.json, made by
bench/make_descriptions.py) and both profiles (cargo's dev default, and dev
with procedural macros optimised through `[profile.dev.build-override]`),
one package per macro and contender is made under DIR/pkgs: hostgen's macro;
the floor (bench/rustc/floor handing the finished expansion text, as the
hostgen CLI prints it, to `TokenStream::from_str`); and for the enumeration
macro the Rust-native peer (bench/rustc/peer); and the floor and the peer
again with hostgen's tracking item (`include_bytes!` of the description in
a function nothing calls) in the invoking package, which makes them pay
what the compiler spends on tracking the file, as hostgen must so that an
edited description rebuilds the package. Each package is one macro
call, compiled by `RUSTC_BOOTSTRAP=1 cargo rustc -- -Z time-passes
-Z no-analysis`: expansion and name resolution, no type checking, so the
output of the three test-generating macros needs only stand-ins of the
names it uses from a host environment (unit structs, added to both the
hostgen and the floor package); only `expand_crate` is read. Before timing, the enumeration packages (which compile) are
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
# The same contenders with hostgen's tracking item in the invoking package,
# so that they pay what the compiler spends to track the description (read,
# hash and intern it for `include_bytes!`), as any macro that rebuilds when
# its input changes must.
for _c in ("peer", "floor"):
    CRATES[_c + "-tracked"] = CRATES[_c]


def tracking_item(env):
    return ("const _: () = { fn _track() { let _ = ::core::include_bytes!(%s); } };\n"
            % json.dumps(str(env)))
EXPAND = re.compile(r"time:\s+([0-9.]+);.*\texpand_crate$", re.M)


def without_tracking(expanded):
    """hostgen's expanded crate without its last item, the tracking constant
    (whose `include_bytes!` the printed crate shows expanded)."""
    at = expanded.rfind("const _: () =")
    if at < 0 or "fn _track()" not in expanded[at:at + 100]:
        raise SystemExit("hostgen's expansion lacks its tracking item")
    return expanded[:at].rstrip() + "\n"


STD_NAMES = {"Box", "Clone", "Copy", "Debug", "Default", "Eq", "From", "Into", "None", "Ok",
             "Option", "PartialEq", "Result", "Self", "Some", "String", "Vec", "Err"}


def stand_ins(expansion):
    """Items named by an expansion but defined outside it: unit structs, and
    traits with the methods the expansion implements. Enough for name
    resolution, which is all a package that only expands needs. Names it
    imports are put in the modules it imports them from; the others at the
    crate root, as the expansions name them (`crate::Emit`)."""
    text = re.sub(r'"(?:\\.|[^"\\])*"', '""', expansion)
    defined = set(re.findall(r"\b(?:struct|enum|trait|type|fn|mod|union|const|static)\s+(\w+)", text))
    modules = {}
    for use in re.findall(r"^use ([^;]+);", text, re.M):
        head, _, rest = use.partition("::")
        for path in re.split(r"[{},\s]+", rest):
            if path:
                *inner, name = path.split("::")
                node = modules.setdefault(head, {})
                for m in inner:
                    node = node.setdefault(m, {})
                node[name] = None
    imported = set(re.findall(r"\b([A-Z]\w*)\b", " ".join(re.findall(r"^use [^;]+;", text, re.M))))
    traits = {}
    for m in re.finditer(r"^impl\s+([\w:]+)\s+for\b", text, re.M):
        body = text[m.end():text.find("\nimpl", m.end()) % (len(text) + 1)]
        traits.setdefault(m.group(1).split("::")[-1], set()).update(
            re.findall(r"\bfn\s+(\w+)", body))
    named = set(re.findall(r"(?<![\w:])([A-Z]\w*)\b", text))
    named |= set(re.findall(r"\bcrate::([A-Z]\w*)\b", text))
    lines = []
    for n in sorted(named - defined - imported - STD_NAMES - {"Arbitrary"}):
        if n in traits:
            fns = " ".join(f"fn {f}(&self);" for f in sorted(traits[n]))
            lines.append(f"pub trait {n} {{ {fns} }}")
        else:
            lines.append(f"pub struct {n};")

    def module(name, node):
        items = []
        for k, v in sorted(node.items()):
            if v is None:
                if k == "Arbitrary":
                    items.append("pub use hostgen_floor::Arbitrary;")
                elif k != "*":
                    items.append(f"pub struct {k};")
            else:
                items.append(module(k, v))
        return f"pub mod {name} {{ {' '.join(items)} }}"

    lines += [module(name, node) for name, node in sorted(modules.items())]
    return "\n".join(lines) + "\n"


def make_package(path, contender, profile, call):
    name, crate = CRATES[contender]
    deps = f"{name} = {{ path = {json.dumps(str(crate))} }}\n"
    if name != "hostgen-floor":
        deps += f"hostgen-floor = {{ path = {json.dumps(str(CRATES['floor'][1]))} }}\n"
    (path / "src").mkdir(parents=True, exist_ok=True)
    (path / "Cargo.toml").write_text(
        f'[package]\nname = "bench-{path.name}"\nversion = "0.0.0"\nedition = "2021"\n'
        f"publish = false\n\n[dependencies]\n{deps}"
        f"{PROFILES[profile]}\n[workspace]\n")
    lib = path / "src" / "lib.rs"
    if not lib.exists() or lib.read_text() != call:
        lib.write_text(call)


def compile_package(path, target, unpretty=False):
    """(expand_crate seconds, stdout) of one rebuild. With `unpretty` the
    stdout is the expanded crate."""
    (path / "src" / "lib.rs").touch()
    extra = ["-Z", "unpretty=expanded"] if unpretty else []
    proc = subprocess.run(
        ["cargo", *CARGO_ARGS, "rustc", "--quiet", "--lib", "--manifest-path",
         str(path / "Cargo.toml"), "--target-dir", str(target), "--",
         "-Z", "time-passes", "-Z", "no-analysis", "--cap-lints", "allow", *extra],
        env={**os.environ, "RUSTC_BOOTSTRAP": "1"}, capture_output=True, text=True)
    times = EXPAND.findall(proc.stderr)
    if proc.returncode != 0 or not times:
        sys.stderr.write(proc.stderr[-4000:])
        raise SystemExit(f"building {path.name} failed")
    return float(times[0]), proc.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--macro", action="append", dest="macros", metavar="NAME",
                        help="time only this macro (repeatable; default: all four)")
    parser.add_argument("sizes", nargs="+", type=int)
    args = parser.parse_args()
    macros = [m for m in MACROS if not args.macros or m[0] in args.macros]
    if not macros:
        raise SystemExit("no such macro: " + ", ".join(args.macros))
    data = args.work / "data"

    packages = []  # (key, path, target)
    for n in args.sizes:
        env = data / f"env-{n}.json"
        for macro, short in macros:
            text = data / f"{short}-{n}.rs"
            if not text.exists():
                with open(text, "w") as out:
                    subprocess.run([str(args.cli), "expand", "--manifest-dir", str(data), macro,
                                    json.dumps(str(env))], stdout=out, check=True)
            calls = {"hostgen": f"hostgen::{macro}!({json.dumps(str(env))});\n",
                     "floor": f"hostgen_floor::expansion!({json.dumps(str(text))});\n"}
            if short == "enum":
                calls["peer"] = f"hostgen_peer::{macro}!({json.dumps(str(env))});\n"
            calls.update({c + "-tracked": calls[c] + tracking_item(env)
                          for c in ("peer", "floor") if c in calls})
            if short != "enum":
                stubs = stand_ins(text.read_text())
                calls = {c: call + stubs for c, call in calls.items()}
            for profile in PROFILES:
                for contender, call in calls.items():
                    path = args.work / "pkgs" / f"{profile}-{short}-{n}-{contender}"
                    make_package(path, contender, profile, call)
                    packages.append(((profile, macro, n, contender), path,
                                     args.work / f"target-{profile}"))

    print("== first builds and the token check", file=sys.stderr)
    expanded = {}
    for key, path, target in packages:
        compile_package(path, target)  # dependencies
        if key[1] == MACROS[0][0]:
            expanded[key] = compile_package(path, target, unpretty=True)[1]
    for (profile, macro, n, contender), text in expanded.items():
        if contender == "hostgen":
            continue
        ours = without_tracking(expanded[(profile, macro, n, "hostgen")])
        if contender.endswith("-tracked"):
            text = without_tracking(text)
        if contender.startswith("peer") and text != ours:
            raise SystemExit(f"the peer's expansion differs from hostgen's ({macro}, {n})")
        if contender.startswith("floor") and "".join(text.split()) != "".join(ours.split()):
            raise SystemExit(f"the floor's expansion differs from hostgen's ({macro}, {n})")
    print("   the peer and the floor expand to hostgen's tokens", file=sys.stderr)

    times = {key: [] for key, _, _ in packages}
    for r in range(args.runs):
        print(f"== round {r + 1} of {args.runs}", file=sys.stderr)
        for key, path, target in packages:
            times[key].append(compile_package(path, target)[0] * 1000)

    def cell(key):
        t = times[key]
        return min(t), statistics.median(t)

    print(f"`expand_crate` in ms, fastest / median of {args.runs} interleaved rebuilds; "
          "ratios of the fastest. dev: cargo's dev default; opt: procedural macros at "
          "opt-level 3 (`[profile.dev.build-override]`).\n")
    print("| macro | functions | profile | hostgen | floor | ×floor | floor + tracking "
          "| ×floor + tracking | peer | ×peer | peer + tracking | ×peer + tracking |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n in args.sizes:
        for macro, short in macros:
            for profile in PROFILES:
                h = cell((profile, macro, n, "hostgen"))
                row = [macro, f"{n:,}", profile, "%.1f / %.1f" % h]
                for contender in ("floor", "floor-tracked", "peer", "peer-tracked"):
                    if (profile, macro, n, contender) in times:
                        c = cell((profile, macro, n, contender))
                        row += ["%.1f / %.1f" % c, "%.2f" % (h[0] / c[0])]
                    else:
                        row += ["", ""]
                print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
