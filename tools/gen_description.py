#!/usr/bin/env python3
"""Writes a large, realistic host-interface description for benchmarks and
stress tests.

    gen_description.py --functions N [--modules M] [--seed S] [--out FILE]

The output is deterministic for the same arguments. Every function carries
the positional export name of its place in its module ("_", "0".."9",
"a".."z", "A".."Z", then "__", "_0", ...), module exports are distinct,
function names are distinct across the whole description and are valid
identifiers, so the result passes every validation of the engine. Argument
and return types are the host's value types; some functions have docs and
protocol bounds, and a few records carry members the loader ignores.
"""

import argparse
import json
import math
import random
import sys

ALPHABET = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
MAX_FUNCTIONS_PER_MODULE = len(ALPHABET) + len(ALPHABET) ** 2  # 4032

MODULE_NAMES = [
    "context", "int", "map", "vec", "ledger", "call", "buf", "crypto",
    "address", "test", "prng", "string", "symbol", "time", "storage",
]

VERBS = [
    "get", "put", "new", "del", "has", "len", "push", "pop", "front", "back",
    "insert", "append", "slice", "first", "last", "index_of", "to_val",
    "from_val", "obj_cmp", "contains", "copy", "unpack", "extend", "bump",
]

NOUNS = [
    "entry", "key", "val", "item", "slot", "range", "object", "handle",
    "bytes", "string", "symbol", "address", "contract", "ledger", "event",
    "timepoint", "duration", "counter", "balance", "nonce",
]

ARG_NAMES = [
    "v", "k", "x", "y", "i", "j", "lo", "hi", "pos", "len", "key", "val",
    "obj", "b", "m", "s", "start", "end", "lm_pos", "t",
]

# Value types with rough weights: handles and small values dominate real
# host interfaces.
VALUE_TYPES = [
    ("Val", 8), ("U32Val", 10), ("I32Val", 3), ("U64Val", 4), ("I64Val", 2),
    ("U128Val", 1), ("I128Val", 1), ("U256Val", 1), ("I256Val", 1),
    ("Bool", 3), ("Void", 4), ("Symbol", 3), ("VecObject", 5),
    ("MapObject", 4), ("BytesObject", 5), ("StringObject", 2),
    ("SymbolObject", 2), ("AddressObject", 3), ("U64Object", 1),
    ("I64Object", 1), ("TimepointObject", 1), ("DurationObject", 1),
    ("U128Object", 1), ("I128Object", 1), ("U256Object", 1),
    ("I256Object", 1), ("TimepointVal", 1), ("DurationVal", 1),
    ("StorageType", 1), ("u64", 1), ("i64", 1),
]


# Argument counts, each as often as it is common.
ARG_COUNT_POOL = [0] * 2 + [1] * 6 + [2] * 6 + [3] * 4 + [4] * 2 + [5, 6]


def export_name(position):
    """Export name of the function at `position` (from 0) of a module."""
    n = len(ALPHABET)
    if position < n:
        return ALPHABET[position]
    position -= n
    return ALPHABET[position // n] + ALPHABET[position % n]


def module_export(index):
    """Distinct short exports for modules: "a".."z", then "aa".."zz", then "m<N>"."""
    letters = "abcdefghijklmnopqrstuvwxyz"
    if index < len(letters):
        return letters[index]
    index -= len(letters)
    if index < len(letters) ** 2:
        return letters[index // len(letters)] + letters[index % len(letters)]
    return f"m{index}"


def module_name(index):
    base = MODULE_NAMES[index % len(MODULE_NAMES)]
    return base if index < len(MODULE_NAMES) else f"{base}_{index // len(MODULE_NAMES)}"


def make_function(rng, module, position, type_pool):
    verb = rng.choice(VERBS)
    noun = rng.choice(NOUNS)
    name = f"{module}_{verb}_{noun}_{position}"
    arg_count = rng.choice(ARG_COUNT_POOL)
    names = rng.sample(ARG_NAMES, arg_count)
    args = []
    for n in names:
        t = rng.choice(type_pool)
        args.append({"name": n, "type": "Val" if t == "Void" else t})
    fn = {
        "export": export_name(position),
        "name": name,
        "args": args,
        "return": rng.choice(type_pool),
    }
    roll = rng.random()
    if roll < 0.4:
        fn["docs"] = (f"{verb.replace('_', ' ').capitalize()} the {noun} "
                      f"of the given arguments. Traps when an argument is not "
                      f"a valid host object.")
    if roll > 0.8:
        fn["min_supported_protocol"] = rng.choice([19, 20, 21])
    if roll > 0.95:
        fn["max_supported_protocol"] = rng.choice([21, 22])
    if position % 97 == 13:
        fn["comment"] = {"since": [1, 2], "note": "ignored by the loader"}
    return fn


def generate(functions, modules, seed):
    if modules is None:
        modules = max(1, math.ceil(functions / 3000))
    if modules < 1:
        raise ValueError("--modules must be at least 1")
    if functions > modules * MAX_FUNCTIONS_PER_MODULE:
        raise ValueError(
            f"{functions} functions do not fit in {modules} modules of at most "
            f"{MAX_FUNCTIONS_PER_MODULE}")
    rng = random.Random(seed)
    # Each type as often as its weight: a uniform choice is a weighted one.
    type_pool = [t for t, w in VALUE_TYPES for _ in range(w)]
    base, extra = divmod(functions, modules)
    result = []
    for m in range(modules):
        count = base + (1 if m < extra else 0)
        name = module_name(m)
        result.append({
            "name": name,
            "export": module_export(m),
            "functions": [make_function(rng, name, i, type_pool) for i in range(count)],
        })
    return {"modules": result}


def write(doc, out):
    """Writes `doc` laid out as people write descriptions: one member per
    line, each argument on a line of its own. (json.dumps with an indent is
    several times slower for large documents.)"""
    text = json.encoder.encode_basestring_ascii

    def value(v):
        if isinstance(v, str):
            return text(v)
        if isinstance(v, int):
            return str(v)
        return json.dumps(v)

    out.write('{\n  "modules": [')
    for m, module in enumerate(doc["modules"]):
        out.write(",\n" if m else "\n")
        out.write(f'    {{\n      "name": {text(module["name"])},\n'
                  f'      "export": {text(module["export"])},\n      "functions": [')
        for f, fn in enumerate(module["functions"]):
            out.write(",\n" if f else "\n")
            lines = []
            for key, v in fn.items():
                if key != "args":
                    lines.append(f"          {text(key)}: {value(v)}")
                elif v:
                    inner = ",\n".join(
                        f'            {{"name": {text(a["name"])}, "type": {text(a["type"])}}}'
                        for a in v)
                    lines.append(f'          "args": [\n{inner}\n          ]')
                else:
                    lines.append('          "args": []')
            out.write("        {\n" + ",\n".join(lines) + "\n        }")
        out.write("\n      ]\n    }" if module["functions"] else "]\n    }")
    out.write("\n  ]\n}\n" if doc["modules"] else "]\n}\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--functions", type=int, required=True)
    parser.add_argument("--modules", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="output file (default: standard output)")
    args = parser.parse_args(argv)
    if args.functions < 0:
        parser.error("--functions must not be negative")
    try:
        doc = generate(args.functions, args.modules, args.seed)
    except ValueError as e:
        parser.error(str(e))
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            write(doc, f)
    else:
        write(doc, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
