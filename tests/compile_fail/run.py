#!/usr/bin/env python3
"""Compile-failure tests for the hostgen macros, judged by the compiler.

Each file in cases/ is compiled by rustc against the hostgen proc-macro crate
with JSON diagnostics. Comment lines under a line of code say which errors
the compiler must report and where; the caret's column is the expected column
on the nearest code line above:

    hostgen::generate_synth_wasm_expr_type!("env.json" "other.json");
//                                                     ^ error: unexpected token

`^ error: MESSAGE` expects an error with exactly MESSAGE. `^ panic: MESSAGE`
expects the compiler's "proc macro panicked" error whose help note is
"message: MESSAGE". A following `//| TEXT` line adds a line "TEXT" to the
message. The errors reported must be exactly the expected ones, in order.
CARGO_MANIFEST_DIR is the cases directory, so relative descriptions resolve
there; a line `// unset-env: NAME` removes NAME from the compiler's
environment. A case compiles as edition 2021 unless a line
`// editions: 2015 2018 ...` names the editions to compile it in, each
judged on its own. A case with the line `// expect: compiles` and no carets
must compile without any error instead.

Then the special-files check: a package names a FIFO, a symbolic link to
/dev/zero, /dev/stdin (a pipe nobody writes to), a directory and
/proc/self/mem, a 2 GB sparse file of NUL bytes and (on a tmpfs) a file of
the largest size a file can have; `cargo build` must end, within a time
limit, with exactly the engine's error for each and nothing else.

Then the rebuild check: a small package whose expansion reads a description
is built, the description is edited, and the next `cargo build` must compile
the package again and show the new content (and a build with no edit must
not recompile it); the package's library artefacts must hold no copy of the
description.
"""

import argparse
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
CRATE = ROOT / "crates" / "hostgen"

CARET = re.compile(r"^(\s*//\s*)\^ (error|panic): (.*)$")
CONTINUATION = re.compile(r"^\s*//\| ?(.*)$")
UNSET_ENV = re.compile(r"^// unset-env: (\w+)$", re.M)
EDITIONS = re.compile(r"^// editions:((?: \d{4})+)$", re.M)
COMPILES = re.compile(r"^// expect: compiles$", re.M)


def parse_expectations(path):
    """[(line, column, kind, message)] from the caret comments of a case."""
    expected = []
    code_line = None
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        caret = CARET.match(text)
        more = CONTINUATION.match(text)
        if caret:
            if code_line is None:
                raise SystemExit(f"{path}:{number}: caret comment with no code line above")
            column = len(caret.group(1)) + 1
            expected.append([code_line, column, caret.group(2), caret.group(3)])
        elif more and expected and expected[-1][0] == code_line:
            expected[-1][3] += "\n" + more.group(1)
        elif text.strip() and not text.lstrip().startswith("//"):
            code_line = number
    return [tuple(e) for e in expected]


def reported_errors(stderr):
    """[(line, column, kind, message)] of the errors in rustc's JSON output."""
    errors = []
    for raw in stderr.splitlines():
        if not raw.startswith("{"):
            continue
        d = json.loads(raw)
        if d.get("$message_type", "diagnostic") != "diagnostic" or d["level"] != "error":
            continue
        primary = [s for s in d["spans"] if s["is_primary"]]
        if not primary and d["message"].startswith("aborting due to"):
            continue
        line, column = (primary[0]["line_start"], primary[0]["column_start"]) if primary else (0, 0)
        if d["message"] == "proc macro panicked":
            helps = [c["message"] for c in d["children"] if c["level"] == "help"]
            notes = [h[len("message: "):] for h in helps if h.startswith("message: ")]
            errors.append((line, column, "panic", notes[0] if notes else "<no message>"))
        else:
            errors.append((line, column, "error", d["message"]))
    return errors


def editions(case):
    """The editions a case is compiled in."""
    listed = EDITIONS.search(case.read_text(encoding="utf-8"))
    return listed.group(1).split() if listed else ["2021"]


def run_case(case, edition, plugin, out_dir):
    env = dict(os.environ, CARGO_MANIFEST_DIR=str(case.parent))
    for name in UNSET_ENV.findall(case.read_text(encoding="utf-8")):
        env.pop(name, None)
    cmd = [
        "rustc", "--edition", edition, "--crate-type", "lib", "--crate-name", case.stem,
        "--error-format", "json", "--emit", "metadata",
        "-o", str(out_dir / f"lib{case.stem}_{edition}.rmeta"),
        "--extern", f"hostgen={plugin}", str(case),
    ]
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True)
    expected = parse_expectations(case)
    got = reported_errors(proc.stderr)
    problems = []
    compiles = COMPILES.search(case.read_text(encoding="utf-8")) is not None
    if compiles:
        if expected:
            problems.append("the case expects errors and to compile")
        if proc.returncode != 0:
            problems.append("rustc failed:\n" + "\n".join(
                json.loads(raw)["rendered"] for raw in proc.stderr.splitlines()
                if raw.startswith("{") and "rendered" in raw and json.loads(raw)["rendered"]))
    elif not expected:
        problems.append("the case expects no error")
    elif proc.returncode == 0:
        problems.append("rustc succeeded")
    if got != expected:
        mismatches = ["missing    %d:%d %s: %r" % e for e in expected if e not in got]
        mismatches += ["unexpected %d:%d %s: %r" % g for g in got if g not in expected]
        problems += mismatches or ["errors reported in another order: %r" % (got,)]
    name = case.name if edition == "2021" and not EDITIONS.search(case.read_text(encoding="utf-8")) \
        else f"{case.name} (edition {edition})"
    return name, problems


def build_plugin(target_dir, cargo_args):
    """Builds the proc-macro crate; gives the path of its shared library."""
    cmd = ["cargo", *cargo_args, "build", "--manifest-path", str(CRATE / "Cargo.toml"),
           "--target-dir", str(target_dir), "--message-format", "json"]
    proc = subprocess.run(cmd, capture_output=True, text=True)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
        raise SystemExit("building the hostgen crate failed")
    for raw in proc.stdout.splitlines():
        d = json.loads(raw)
        if d.get("reason") == "compiler-artifact" and d["target"]["name"] == "hostgen" \
                and "proc-macro" in d["target"]["kind"]:
            return d["filenames"][0]
    raise SystemExit("cargo reported no hostgen proc-macro artifact")


# The path goes through an `$path:expr` fragment, so a forwarded literal is
# shown to expand successfully as well.
REBUILD_MAIN = """\
macro_rules! enumerate_from {
    ($path:expr) => {
        hostgen::generate_call_macro_with_all_host_functions!($path);
    };
}

enumerate_from!("env.json");

macro_rules! module_names {
    ($(mod $name:ident $export:literal { $($function:tt)* })*) => {
        {
            let names: &[&str] = &[$(stringify!($name)),*];
            names.join(",")
        }
    };
}

fn main() {
    println!("{}", call_macro_with_all_host_functions!(module_names));
}
"""


# A member the loader skips: it is in the description but in no expansion, so
# finding it in the package's artefacts means they copied the file.
COPY_MARKER = "hostgen tracking copies no description bytes"


def description(*modules):
    return json.dumps({"modules": [{"name": m, "export": m[0], "functions": []} for m in modules],
                       "note": COPY_MARKER})


def check_rebuild(target_dir, cargo_args):
    """Editing the description after a build makes the next build re-expand."""
    problems = []
    started = time.time() - 1
    with tempfile.TemporaryDirectory(prefix="hostgen-rebuild-") as tmp:
        pkg = Path(tmp)
        (pkg / "src").mkdir()
        # A library too, whose metadata would hold what the tracking copies.
        (pkg / "src" / "lib.rs").write_text(
            'hostgen::generate_call_macro_with_all_host_functions!("env.json");\n')
        (pkg / "Cargo.toml").write_text(
            '[package]\nname = "rebuild-probe"\nversion = "0.0.0"\nedition = "2021"\n'
            f'publish = false\n\n[dependencies]\nhostgen = {{ path = {json.dumps(str(CRATE))} }}\n'
            "\n[workspace]\n")
        (pkg / "src" / "main.rs").write_text(REBUILD_MAIN)
        desc = pkg / "env.json"
        desc.write_text(description("alpha"))
        exe = target_dir / "debug" / "rebuild-probe"

        def build():
            proc = subprocess.run(
                ["cargo", *cargo_args, "build", "--manifest-path", str(pkg / "Cargo.toml"),
                 "--target-dir", str(target_dir)], capture_output=True, text=True)
            if proc.returncode != 0:
                problems.append("cargo build failed:\n" + proc.stderr)
                return None
            recompiled = "Compiling rebuild-probe" in proc.stderr
            out = subprocess.run([str(exe)], capture_output=True, text=True).stdout.strip()
            return recompiled, out, "Compiling hostgen " in proc.stderr

        steps = [
            ("first build", None, (True, "alpha")),
            ("build without an edit", None, (False, "alpha")),
            ("build after editing the description", ("alpha", "beta"), (True, "alpha,beta")),
        ]
        for name, modules, want in steps:
            if modules:
                # Past the timestamp granularity of the last build's records.
                time.sleep(1.1)
                desc.write_text(description(*modules))
            got = build()
            # An edit of the engine sources meanwhile rebuilds the plug-in and
            # so, rightly, the package; only a build without one shows
            # whether the description alone is tracked.
            for _ in range(3):
                if got is None or not got[2] or want[0]:
                    break
                got = build()
            if got is None:
                break
            got = got[:2]
            if got != want:
                problems.append(f"{name}: (recompiled, output) = {got}, expected {want}")
        # This run's library metadata and archives (older runs' linger beside them).
        for artefact in (target_dir / "debug").glob("**/librebuild_probe*.r*"):
            if artefact.stat().st_mtime >= started and COPY_MARKER.encode() in artefact.read_bytes():
                problems.append(f"{artefact.name} holds a copy of the description")
    return problems


SPECIAL_FILES_MAIN = """\
hostgen::generate_call_macro_with_all_host_functions!({fifo});
hostgen::generate_call_macro_with_all_host_functions!({zero});
hostgen::generate_call_macro_with_all_host_functions!("/dev/stdin");
hostgen::generate_call_macro_with_all_host_functions!({directory});
hostgen::generate_call_macro_with_all_host_functions!("/proc/self/mem");
hostgen::generate_call_macro_with_all_host_functions!({nul});
"""

# A file larger than any memory: read by no one, refused by its size.
SPECIAL_FILES_HUGE = """\
hostgen::generate_call_macro_with_all_host_functions!({huge});
"""


def cargo_errors(stdout):
    """[(line, message)] of the errors in `cargo build --message-format json` output."""
    errors = []
    for raw in stdout.splitlines():
        if not raw.startswith("{"):
            continue
        d = json.loads(raw)
        if d.get("reason") != "compiler-message" or d["message"]["level"] != "error":
            continue
        m = d["message"]
        if not m["spans"] and m["message"].startswith("aborting due to"):
            continue
        primary = [s for s in m["spans"] if s["is_primary"]]
        errors.append((primary[0]["line_start"] if primary else 0, m["message"]))
    return errors


def check_special_files(target_dir, cargo_args, timeout=120):
    """Files that are not regular: the engine's error only; no hang, no flood."""
    if not Path("/proc/self/mem").exists():
        return []
    with tempfile.TemporaryDirectory(prefix="hostgen-special-") as tmp:
        pkg = Path(tmp)
        (pkg / "src").mkdir()
        (pkg / "Cargo.toml").write_text(
            '[package]\nname = "special-files-probe"\nversion = "0.0.0"\nedition = "2021"\n'
            f'publish = false\n\n[lib]\npath = "src/lib.rs"\n\n[dependencies]\n'
            f'hostgen = {{ path = {json.dumps(str(CRATE))} }}\n\n[workspace]\n')
        fifo, zero, directory = pkg / "fifo.json", pkg / "zero.json", pkg / "dir.json"
        os.mkfifo(fifo)
        zero.symlink_to("/dev/zero")
        directory.mkdir()
        nul = pkg / "nul.json"
        with open(nul, "wb") as f:
            f.truncate(2 << 30)
        source = SPECIAL_FILES_MAIN.format(
            fifo=json.dumps(str(fifo)), zero=json.dumps(str(zero)),
            directory=json.dumps(str(directory)), nul=json.dumps(str(nul)))
        huge = None
        if Path("/dev/shm").is_dir():
            huge = Path("/dev/shm") / f"hostgen-huge-{os.getpid()}.json"
            try:
                with open(huge, "wb") as f:
                    f.write(b'{"modules": [')
                    f.truncate(2**63 - 1)
                source += SPECIAL_FILES_HUGE.format(huge=json.dumps(str(huge)))
            except OSError:
                huge.unlink(missing_ok=True)
                huge = None
        (pkg / "src" / "lib.rs").write_text(source)
        expected = [
            (1, f"error reading file '{fifo}': not a regular file"),
            (2, f"error reading file '{zero}': not a regular file"),
            (3, "error reading file '/dev/stdin': not a regular file"),
            (4, f"error parsing file '{directory}': Is a directory (os error 21)"),
            (5, "error parsing file '/proc/self/mem': Input/output error (os error 5)"),
            (6, f"error parsing file '{nul}': expected value at line 1 column 1"),
        ]
        if huge:
            expected.append((7, f"error reading file '{huge}': out of memory"))
        # Standard input is a pipe that stays open and empty: reading it blocks.
        stdin_read, stdin_write = os.pipe()
        # A session of its own, so that a time-out stops cargo and every rustc.
        proc = subprocess.Popen(
            ["cargo", *cargo_args, "build", "--manifest-path", str(pkg / "Cargo.toml"),
             "--target-dir", str(target_dir), "--message-format", "json"],
            stdin=stdin_read, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            start_new_session=True)
        try:
            stdout, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return [f"cargo build did not end within {timeout} s"]
        finally:
            os.close(stdin_read)
            os.close(stdin_write)
            if huge:
                huge.unlink(missing_ok=True)
        got = cargo_errors(stdout)
        problems = []
        if proc.returncode == 0:
            problems.append("cargo build succeeded")
        if got != expected:
            problems += ["missing    %d: %r" % e for e in expected if e not in got]
            problems += ["unexpected %d: %r" % g for g in got if g not in expected]
            if len(problems) == (proc.returncode == 0):
                problems.append("errors reported in another order: %r" % (got,))
        return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target-dir", type=Path, default=ROOT / "target" / "compile-fail")
    parser.add_argument("--cargo-arg", action="append", default=[],
                        help="an argument for every cargo call (repeatable)")
    parser.add_argument("--skip-rebuild", action="store_true")
    parser.add_argument("cases", nargs="*", type=Path)
    args = parser.parse_args()

    target_dir = args.target_dir.resolve()
    plugin = build_plugin(target_dir, args.cargo_arg)
    cases = args.cases or sorted((HERE / "cases").glob("*.rs"))
    runs = [(c.resolve(), e) for c in cases for e in editions(c)]
    out_dir = target_dir / "compile-fail-out"
    out_dir.mkdir(parents=True, exist_ok=True)

    results = []
    with concurrent.futures.ThreadPoolExecutor() as pool:
        for name, problems in pool.map(lambda r: run_case(r[0], r[1], plugin, out_dir), runs):
            results.append((name, problems))
    results.append(("special files as the description",
                     check_special_files(target_dir, args.cargo_arg)))
    if not args.skip_rebuild:
        results.append(("rebuild after editing the description",
                         check_rebuild(target_dir, args.cargo_arg)))

    failed = 0
    for name, problems in results:
        print(("FAIL " if problems else "ok   ") + name)
        for p in problems:
            print("       " + p.replace("\n", "\n       "))
        failed += bool(problems)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
