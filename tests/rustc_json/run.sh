#!/usr/bin/env bash
# Feeds `hostgen check --message-format json` on every rule fixture
# (tests/data/check) to a reader built on cargo_metadata's Diagnostic, the
# type cargo-based tools read rustc's messages with, and compares what it
# takes from each line (level, code, primary place, children, suggestions)
# with what a plain JSON parser takes from it. The reader fails on a line it
# cannot deserialise or whose spans' bytes, lines and character columns
# disagree. (What each rule says is held by check's blessed outputs.)
#
# Usage: tests/rustc_json/run.sh [CARGO_ARG...] (run_rust_tests.sh passes its
# offline directory-source arguments). The command is $HOSTGEN_CLI, by
# default build/hostgen, built with the default preset when missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
target=${HOSTGEN_RUST_TARGET_DIR:-$root/target/rust-tests}
cli=${HOSTGEN_CLI:-$root/build/hostgen}
data=$root/tests/data/check

if [[ ! -x "$cli" ]]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j 6 --target hostgen)
fi
cargo "$@" build -q --manifest-path "$here/Cargo.toml" --target-dir "$target"
reader=$target/debug/hostgen-rustc-json-reader

fixtures=()
for f in "$data"/*.json; do fixtures+=("$(basename "$f")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Errors are what the fixtures are for: check exits 1.
check_status=0
"$cli" check --message-format json --manifest-dir "$data" "${fixtures[@]}" \
  2>"$work/diagnostics" >/dev/null || check_status=$?
if ((check_status != 1)); then
  echo "hostgen check exited $check_status, expected 1" >&2
  exit 1
fi
actual=$work/actual
if ! "$reader" "$data" <"$work/diagnostics" >"$actual"; then
  echo "the reader refused check's output" >&2
  exit 1
fi
python3 - "$work/diagnostics" >"$work/plain" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    d = json.loads(line)
    primary = [s for s in d["spans"] if s["is_primary"]]
    place = ("%s:%d:%d-%d:%d" % (primary[-1]["file_name"], primary[-1]["line_start"],
             primary[-1]["column_start"], primary[-1]["line_end"], primary[-1]["column_end"])
             if primary else "nowhere")
    suggestions = sum(s["suggested_replacement"] is not None
                      for c in d["children"] for s in c["spans"])
    code = d["code"]["code"] if d["code"] else "-"
    print("%s %s %s children=%d suggestions=%d" % (d["level"], code, place, len(d["children"]),
                                                  suggestions))
PY
diff -u "$work/plain" "$actual"
lines=$(wc -l <"$work/diagnostics")
if ((lines < 40)); then
  echo "only $lines diagnostics: the fixtures no longer show every rule" >&2
  exit 1
fi
echo "rustc JSON: $lines diagnostics read by cargo_metadata"
