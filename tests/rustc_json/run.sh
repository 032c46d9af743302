#!/usr/bin/env bash
# Feeds `hostgen check --message-format json` on every rule fixture
# (tests/data/check) to a reader built on cargo_metadata's Diagnostic, the
# type cargo-based tools read rustc's messages with, and compares what it
# takes from them with expected.txt (HOSTGEN_BLESS=1 rewrites it). The reader
# fails on a line it cannot deserialise or whose spans' bytes, lines and
# character columns disagree.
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
if [[ "${HOSTGEN_BLESS:-}" == 1 ]]; then
  cp "$actual" "$here/expected.txt"
  exit 0
fi
diff -u "$here/expected.txt" "$actual"
echo "rustc JSON: $(grep -c '^[A-Z]' "$actual") diagnostics read by cargo_metadata"
