#!/usr/bin/env bash
# The macros timed inside the compiler (rustc's expand_crate pass) against
# the floor of handing their finished text to the compiler's lexer, and the
# enumeration macro against a Rust-native peer (syn, quote, serde_json).
# Installs what it needs, builds the hostgen CLI (for the floors' texts),
# makes descriptions under build-bench/rustc/data and prints the table (also
# written to build-bench/rustc/table.md).
#
#   bench/rustc/run.sh [--runs R] [--macro NAME]... [FUNCTIONS...]
#                                  default: 9 rounds, every macro, 2000 20000
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$root/build-bench/rustc
runs=9
only=()
while [[ "${1:-}" == --runs || "${1:-}" == --macro ]]; do
  if [[ $1 == --runs ]]; then runs=$2; else only+=(--macro "$2"); fi
  shift 2
done
sizes=("$@")
((${#sizes[@]})) || sizes=(2000 20000)

"$root/tools/install_deps.sh" --bench

echo "== descriptions" >&2
python3 "$root/bench/make_descriptions.py" "$work/data" "${sizes[@]}" >&2
echo "== hostgen CLI" >&2
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target hostgen) >&2

python3 "$root/bench/rustc/measure.py" --cli "$root/build-bench/hostgen" --work "$work" \
  --runs "$runs" "${only[@]}" "${sizes[@]}" | tee "$work/table.md"
