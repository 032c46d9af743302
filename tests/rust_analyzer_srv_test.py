#!/usr/bin/env python3
"""The plug-in loaded by the editor's proc-macro server.

Editors expand procedural macros in rust-analyzer's proc-macro server (the
toolchain's libexec/rust-analyzer-proc-macro-srv), not in rustc. This test
builds the plug-in, lists its macros through the server and expands each
file-driven macro over examples/env.json there, plus the error paths (an
empty metadata input, a missing description), speaking the server's JSON
line protocol with its flat token-tree encoding:
  token_tree entries are index << 2 | kind (0 subtree, 1 literal, 2 punct,
  3 ident); a subtree is [open span, close span, delimiter, first, end];
  a literal [span, text, kind, suffix]; texts are indices into "text".
Skipped (exit 0 with a message) when the toolchain has no such server.
"""

import argparse
import json
import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CRATE = ROOT / "crates" / "hostgen"
EXAMPLES = ROOT / "examples"

# What each macro's expansion must show, by name; the names themselves come
# from the engine's macro table (`hostgen expand --list`), and a macro the
# table has but this test does not know fails it.
# Texts each file-driven expansion over examples/env.json must hold
# (identifier or literal texts of the flat tree's text table).
EXPECTED_TEXTS = {
    "generate_call_macro_with_all_host_functions": ["_call_macro_with_all_host_functions"],
    "generate_synth_wasm_expr_type": ["ExprBool", "Emit"],
    "generate_synth_dispatch_host_fn_tests": ["wasm_module_calling_log_from_linear_memory"],
    "generate_linear_memory_host_fn_tests": ["loadmem1", "loadmem2", "loadmem3"],
}

# The macro that reads no description: its error path is an empty input.
METADATA_MACRO = "generate_env_meta_consts"

NO_SUFFIX = 0xFFFFFFFF
STR_KIND = 5


def engine_macros(hostgen):
    """The engine's macro table, in order, as the command prints it."""
    out = subprocess.run([str(hostgen), "expand", "--list"], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout.split():
        sys.exit(f"`hostgen expand --list` failed:\n{out.stderr}")
    return out.stdout.split()


def server_path():
    sysroot = subprocess.run(["rustc", "--print", "sysroot"], capture_output=True,
                             text=True, check=True).stdout.strip()
    path = Path(sysroot) / "libexec" / "rust-analyzer-proc-macro-srv"
    return path if path.exists() else None


def build_plugin(cargo_args, target_dir):
    cmd = ["cargo", *cargo_args, "build", "-q", "--manifest-path", str(CRATE / "Cargo.toml"),
           "--target-dir", str(target_dir), "--message-format", "json"]
    out = subprocess.run(cmd, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"building the plug-in failed:\n{out.stderr}")
    for line in out.stdout.splitlines():
        msg = json.loads(line)
        if msg.get("reason") == "compiler-artifact" and msg["target"]["name"] == "hostgen" \
                and "proc-macro" in msg["target"]["kind"]:
            return msg["filenames"][0]
    sys.exit("cargo named no proc-macro artefact for hostgen")


def body_with_string_literal(text):
    return {"subtree": [0, 0, 0, 0, 1], "literal": [0, 0, STR_KIND, NO_SUFFIX],
            "punct": [], "ident": [], "token_tree": [1], "text": [text]}


EMPTY_BODY = {"subtree": [0, 0, 0, 0, 0], "literal": [], "punct": [], "ident": [],
              "token_tree": [], "text": []}


def expand_request(lib, name, body):
    return {"ExpandMacro": {
        "lib": lib, "env": [["CARGO_MANIFEST_DIR", str(EXAMPLES)]],
        "current_dir": str(EXAMPLES), "macro_body": body, "macro_name": name,
        "attributes": None,
        "has_global_spans": {"def_site": 0, "call_site": 0, "mixed_site": 0},
        "span_data_table": []}}


def ask(server, requests):
    env = dict(os.environ, RUST_ANALYZER_INTERNALS_DO_NOT_USE="this is unstable")
    stdin = "".join(json.dumps(r) + "\n" for r in requests)
    proc = subprocess.run([str(server)], input=stdin, capture_output=True, text=True,
                          env=env, timeout=300)
    replies = [json.loads(line) for line in proc.stdout.splitlines() if line.strip()]
    if len(replies) != len(requests):
        sys.exit(f"the server answered {len(replies)} of {len(requests)} requests "
                 f"(exit {proc.returncode}):\n{proc.stderr[-4000:]}")
    return replies


def expansion(reply):
    result = reply.get("ExpandMacro", {})
    if "Ok" not in result:
        return None, f"not expanded: {json.dumps(reply)[:500]}"
    return result["Ok"], None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--hostgen", type=Path, default=ROOT / "build" / "hostgen",
                        help="the hostgen command, for the engine's macro table")
    parser.add_argument("--target-dir", type=Path, default=ROOT / "target" / "rust-tests")
    parser.add_argument("--cargo-arg", action="append", default=[],
                        help="an argument for every cargo command (repeatable)")
    args = parser.parse_args()

    server = server_path()
    if server is None:
        print("skipped: this toolchain has no rust-analyzer-proc-macro-srv")
        return 0
    lib = build_plugin(args.cargo_arg, args.target_dir.resolve())

    macros = engine_macros(args.hostgen)
    problems = [f"{m}: the engine has it, this test does not know it"
                for m in macros if m != METADATA_MACRO and m not in EXPECTED_TEXTS]
    if METADATA_MACRO not in macros:
        problems.append(f"the engine has no {METADATA_MACRO}")
    file_driven = [m for m in macros if m in EXPECTED_TEXTS]
    requests = [{"ListMacros": {"dylib_path": lib}}]
    requests += [expand_request(lib, m, body_with_string_literal("env.json")) for m in file_driven]
    requests.append(expand_request(lib, METADATA_MACRO, EMPTY_BODY))
    requests.append(expand_request(lib, file_driven[0], body_with_string_literal("missing.json")))
    replies = ask(server, requests)

    listed = replies[0].get("ListMacros", {}).get("Ok")
    names = [entry[0] for entry in listed or []]
    if sorted(names) != sorted(macros):
        problems.append(f"the server lists {names}, the engine's table {macros}")

    for name, reply in zip(file_driven, replies[1:1 + len(file_driven)]):
        tree, error = expansion(reply)
        if error:
            problems.append(f"{name}: {error}")
            continue
        texts = set(tree["text"])
        if "compile_error" in texts:
            problems.append(f"{name}: the expansion holds a compile error")
        for want in EXPECTED_TEXTS[name]:
            if want not in texts:
                problems.append(f"{name}: no `{want}` in the expansion")
        if len(tree["token_tree"]) < 100:
            problems.append(f"{name}: only {len(tree['token_tree'])} token trees")

    errors = {
        METADATA_MACRO: (replies[-2], "unexpected end of input, expected identifier"),
        file_driven[0]: (replies[-1], "error reading file 'missing.json': "),
    }
    for name, (reply, message) in errors.items():
        tree, error = expansion(reply)
        if error:
            problems.append(f"{name} (error path): {error}")
            continue
        texts = tree["text"]
        if "compile_error" not in texts or not any(t.startswith(message) for t in texts):
            problems.append(f"{name}: no compile error starting {message!r}: {texts[:6]}")

    for p in problems:
        print(f"FAIL {p}")
    if not problems:
        print(f"ok   rust-analyzer's proc-macro server lists the engine's {len(macros)} macros "
              f"and expands each ({len(requests) - 1} expansions)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
