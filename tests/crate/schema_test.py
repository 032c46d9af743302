#!/usr/bin/python3
"""The description schema (crates/hostgen/schema) against a real validator,
Debian's python3-jsonschema, and against the macros' own loader (through the
`hostgen` command): both accept the example, the crate's documentation
description and generated descriptions, in object and in array form; a table
of documents is accepted or rejected by both alike; in the accepted ones the
members the loader skips are exactly those the schema marks as unknown, which
is how a misspelt optional member shows in an editor. Names and export
names the schema refuses by its patterns are exactly those of a table that
the enumeration macro refuses too (a panic or a compile error); names it
lets through expand.

    schema_test.py [--hostgen PATH]      (default: build/hostgen)
"""

import argparse
import copy
import json
import subprocess
import sys
import tempfile
from pathlib import Path

import jsonschema

ROOT = Path(__file__).resolve().parents[2]
SCHEMA = ROOT / "crates" / "hostgen" / "schema" / "host-interface.schema.json"

FIELDS = {
    "root": ["modules"],
    "module": ["name", "export", "functions"],
    "function": ["export", "name", "args", "return", "docs",
                 "min_supported_protocol", "max_supported_protocol"],
    "arg": ["name", "type"],
}
CHILD = {"modules": "module", "functions": "function", "args": "arg"}


def as_arrays(value, kind="root"):
    """The document with every record in its array form (all members in
    declaration order, an absent optional one as null)."""
    out = []
    for field in FIELDS[kind]:
        member = value.get(field)
        if field in CHILD:
            member = [as_arrays(v, CHILD[field]) for v in member]
        out.append(member)
    return out


def fn(**extra):
    base = {"export": "_", "name": "f", "args": [], "return": "Void"}
    base.update(extra)
    return base


def doc(*functions, module_extra=None, root_extra=None):
    module = {"name": "m", "export": "x", "functions": list(functions)}
    module.update(module_extra or {})
    root = {"modules": [module]}
    root.update(root_extra or {})
    return root


F = ["modules", 0, "functions", 0]  # path of the first function

# (case, document, loader accepts it, paths of the members it skips)
CASES = [
    ("empty module list", {"modules": []}, True, []),
    ("$schema names the schema", {"$schema": "host-interface.schema.json", "modules": []}, True, []),
    ("all optional members", doc(fn(docs="d", min_supported_protocol=0,
                                    max_supported_protocol=4294967295)), True, []),
    ("optional members as null", doc(fn(docs=None, min_supported_protocol=None,
                                        max_supported_protocol=None)), True, []),
    # Likely typos: accepted and skipped by the loader, marked by the schema.
    ("misspelt min_supported_protocol", doc(fn(min_suported_protocol=22)), True,
     [F + ["min_suported_protocol"]]),
    ("max_supported_protocol in the wrong case", doc(fn(Max_supported_protocol=20)), True,
     [F + ["Max_supported_protocol"]]),
    ("doc for docs", doc(fn(doc="text")), True, [F + ["doc"]]),
    ("argument with typ", doc(fn(args=[{"name": "a", "type": "Val", "typ": "U32Val"}])), True,
     [F + ["args", 0, "typ"]]),
    ("module with a comment", doc(fn(), module_extra={"comment": "skipped"}), True,
     [["modules", 0, "comment"]]),
    ("root with exports", doc(fn(), root_extra={"exports": []}), True, [["exports"]]),
    # Rejected by the loader, and so by the schema.
    ("functions misspelt as function", {"modules": [{"name": "m", "export": "x", "function": []}]},
     False, None),
    ("missing return", doc({"export": "_", "name": "f", "args": []}), False, None),
    ("args not an array", doc(fn(args={})), False, None),
    ("name null", doc(fn(name=None)), False, None),
    ("name a number", doc(fn(name=5)), False, None),
    ("docs a number", doc(fn(docs=5)), False, None),
    ("protocol -1", doc(fn(min_supported_protocol=-1)), False, None),
    ("protocol 2^32", doc(fn(max_supported_protocol=4294967296)), False, None),
    ("protocol 1.5", doc(fn(min_supported_protocol=1.5)), False, None),
    ("protocol as a string", doc(fn(min_supported_protocol="21")), False, None),
    ("argument without type", doc(fn(args=[{"name": "a"}])), False, None),
    ("root not a record", "modules", False, None),
    ("empty root array", [], False, None),
    ("module as a two-element array", {"modules": [["m", "x"]]}, False, None),
    ("module as a four-element array", {"modules": [["m", "x", [], None]]}, False, None),
    ("function as a six-element array",
     {"modules": [["m", "x", [["_", "f", [], "Void", None, None]]]]}, False, None),
    ("argument as a three-element array", doc(fn(args=[["a", "Val", "U32Val"]])), False, None),
    # Array forms the loader accepts.
    ("root array form", [[]], True, []),
    ("function array form with nulls",
     {"modules": [["m", "x", [["_", "f", [["a", "Val"]], "Void", None, 21, None]]]]}, True, []),
]

# What JSON Schema cannot tell: the loader rejects these, the schema accepts
# them (a value's spelling, a key given twice).
DIVERGENCES = [
    ("protocol written 1.0 (a float to the loader)",
     '{"modules":[{"name":"m","export":"x","functions":[{"export":"_","name":"f",'
     '"args":[],"return":"Void","min_supported_protocol":1.0}]}]}'),
    ("a member given twice", '{"modules": [], "modules": []}'),
]


# Names and exports, judged by the schema's patterns and by the enumeration
# macro, which makes every name an identifier and checks every export:
# (case, document, the macro and the schema accept it).
NAMES = [
    ("function name with a hyphen", doc(fn(name="sleep-for")), False),
    ("function name led by a digit", doc(fn(name="1x")), False),
    ("empty function name", doc(fn(name="")), False),
    ("raw identifier as a name", doc(fn(name="r#fn")), False),
    ("module name with a space", {"modules": [{"name": "a b", "export": "x", "functions": []}]},
     False),
    ("argument name with a dot", doc(fn(args=[{"name": "a.b", "type": "Val"}])), False),
    ("type name $crate", doc(fn(args=[{"name": "a", "type": "$crate"}])), False),
    ("return type Vec<u8>", doc(fn(**{"return": "Vec<u8>"})), False),
    ("export of three characters", doc(fn(export="abc")), False),
    ("export with a hyphen", doc(fn(export="-")), False),
    ("keyword as a name", doc(fn(name="match")), True),
    ("underscore alone", doc(fn(name="_", args=[{"name": "_", "type": "Val"}])), True),
    ("name outside ASCII", doc(fn(name="gr\u00f6\u00dfe")), True),
    ("type name the generators do not know", doc(fn(args=[{"name": "a", "type": "U32val"}])),
     True),
    ("Rust scalar type", doc(fn(args=[{"name": "a", "type": "u64"}])), True),
]


def enumeration_accepts(hostgen, tmp, text):
    """Whether the enumeration macro expands the document: exit 0; a panic
    (101) or a compile error (1) refuses it."""
    path = Path(tmp) / "names.json"
    path.write_text(text, encoding="utf-8")
    proc = subprocess.run([str(hostgen), "expand", "generate_call_macro_with_all_host_functions",
                           json.dumps(str(path))], capture_output=True, text=True)
    if proc.returncode not in (0, 1, 101):
        raise SystemExit(f"unexpected result of hostgen on {text[:80]}: {proc.returncode} {proc.stderr}")
    return proc.returncode == 0


def strict(schema):
    """The schema with every unknown member an error: what an editor shows as
    a warning becomes a validation error with the member's path."""
    s = copy.deepcopy(schema)
    for d in s["$defs"].values():
        for form in d.get("oneOf", []):
            if "additionalProperties" in form:
                form["additionalProperties"] = False
    return s


class Loader:
    """The macros' loader through `hostgen expand`: the linear-memory macro
    loads the description and, for these documents, validates nothing more."""

    def __init__(self, hostgen, tmp):
        self.hostgen, self.tmp, self.n = hostgen, Path(tmp), 0

    def accepts(self, text):
        self.n += 1
        path = self.tmp / f"d{self.n}.json"
        path.write_text(text, encoding="utf-8")
        proc = subprocess.run(
            [str(self.hostgen), "expand", "generate_linear_memory_host_fn_tests", json.dumps(str(path))],
            capture_output=True, text=True)
        if proc.returncode not in (0, 1) or (proc.returncode == 1 and "error parsing file" not in proc.stderr):
            raise SystemExit(f"unexpected result of hostgen on {text[:80]}: {proc.returncode} {proc.stderr}")
        return proc.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--hostgen", type=Path, default=ROOT / "build" / "hostgen")
    args = parser.parse_args()

    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    lenient = jsonschema.Draft202012Validator(schema)
    flagging = jsonschema.Draft202012Validator(strict(schema))
    failures = []

    def check(name, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else "\n       " + detail))
        if not ok:
            failures.append(name)

    with tempfile.TemporaryDirectory(prefix="hostgen-schema-") as tmp:
        loader = Loader(args.hostgen, tmp)

        documents = [("examples/env.json", json.loads((ROOT / "examples" / "env.json").read_text())),
                     ("crates/hostgen/doc/env.json",
                      json.loads((ROOT / "crates" / "hostgen" / "doc" / "env.json").read_text()))]
        for seed in (1, 2, 3):
            out = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_description.py"),
                                  "--functions", "400", "--modules", "6", "--seed", str(seed)],
                                 capture_output=True, text=True, check=True).stdout
            documents.append((f"generated description, seed {seed}", json.loads(out)))
        for name, value in documents:
            for form, v in (("object form", value), ("array form", as_arrays(value))):
                errors = [e.message for e in lenient.iter_errors(v)]
                check(f"{name}, {form}: schema and loader accept",
                      not errors and loader.accepts(json.dumps(v)), "; ".join(errors[:3]))

        for name, value, accepted, skipped in CASES:
            text = json.dumps(value)
            loader_ok = loader.accepts(text)
            schema_ok = lenient.is_valid(value)
            if loader_ok != accepted or schema_ok != accepted:
                check(name, False, f"loader accepts: {loader_ok}, schema accepts: {schema_ok}, "
                                   f"expected {accepted}")
                continue
            if accepted:
                flagged = sorted({tuple(e.absolute_path) + (m,)
                                  for e in walk(flagging.iter_errors(value))
                                  if e.validator == "additionalProperties"
                                  for m in unexpected_members(e)})
                flagged = [list(p) for p in flagged]
                check(name + (": flagged " + ", ".join(p[-1] for p in flagged) if flagged else ""),
                      flagged == sorted(skipped), f"flagged {flagged}, expected {sorted(skipped)}")
            else:
                check(name + ": rejected by both", True)

        for name, value, accepted in NAMES:
            macro_ok = enumeration_accepts(args.hostgen, tmp, json.dumps(value))
            schema_ok = lenient.is_valid(value)
            check(f"{name}: " + ("accepted" if accepted else "refused") + " by both",
                  macro_ok == accepted and schema_ok == accepted,
                  f"macro accepts: {macro_ok}, schema accepts: {schema_ok}")

        # The known value types are offered as suggestions, and each is a
        # name the schema accepts.
        known = schema["$defs"]["typeName"]["anyOf"][0]["enum"]
        check("type names offered", "U32Val" in known and "BytesObject" in known and
              all(lenient.is_valid(doc(fn(args=[{"name": "a", "type": t}]))) for t in known),
              f"{known[:5]}...")

        for name, text in DIVERGENCES:
            loader_ok = loader.accepts(text)
            schema_ok = lenient.is_valid(json.loads(text))
            check(f"{name}: loader rejects, schema cannot tell", not loader_ok and schema_ok,
                  f"loader accepts: {loader_ok}, schema accepts: {schema_ok}")

    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


def walk(errors):
    """Every error and, under a failed oneOf or $ref, every error beneath it."""
    for e in errors:
        yield e
        yield from walk(e.context)


def unexpected_members(error):
    """The members an additionalProperties error is about."""
    allowed = set(error.schema.get("properties", {}))
    return [k for k in error.instance if k not in allowed]


if __name__ == "__main__":
    sys.exit(main())
