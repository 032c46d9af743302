#!/usr/bin/env bash
# A clean `cargo build` of a package that calls one hostgen macro against the
# same package calling the Rust-native peer macro crate (bench/rustc/peer:
# syn 1, quote, proc-macro2, serde, serde_derive, serde_json), on one core and
# on four; the build script's own dependencies alone; and the engine library's
# compile by CMake and Ninja on one job. Installs what it needs and prints a
# Markdown table (also written to build-bench/clean_build/table.md).
#
#   bench/clean_build/run.sh [--runs R]      default: 3 interleaved rounds
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$root/build-bench/clean_build
runs=3
if [[ "${1:-}" == --runs ]]; then runs=$2; shift 2; fi

"$root/tools/install_deps.sh" --bench >&2
mkdir -p "$work"
python3 "$root/bench/clean_build/measure.py" --work "$work" --runs "$runs" "$@" |
  tee "$work/table.md"
