#!/usr/bin/env bash
# The performance benchmark: installs what it needs (Debian packages, through
# tools/install_deps.sh --bench), generates descriptions of 200, 20,000 and
# 200,000 functions under build-bench/data, builds the bench preset (Release)
# and the serde_json peer, runs the reader comparison, every macro's expansion
# against its floor and the CLI's peak memory, and prints one table (also
# written to build-bench/results/table.md). Takes a few minutes.
#
#   bench/run.sh [FUNCTIONS...]      default: 200 20000 200000
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-bench
results=$build/results
sizes=("$@")
((${#sizes[@]})) || sizes=(200 20000 200000)

"$root/tools/install_deps.sh" --bench

echo "== descriptions" >&2
python3 "$root/bench/make_descriptions.py" "$build/data" "${sizes[@]}" >&2
files=()
for n in "${sizes[@]}"; do files+=("$build/data/env-$n.json"); done

echo "== build" >&2
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench) >&2
cargo --offline \
  --config 'source.crates-io.replace-with="debian"' \
  --config 'source.debian.directory="/usr/share/cargo/registry"' \
  build --quiet --release --manifest-path "$root/bench/serde_reader/Cargo.toml" \
  --target-dir "$build/serde_reader" >&2

mkdir -p "$results"
echo "== readers" >&2
"$build/bench/hostgen_bench_readers" "${files[@]}" \
  --benchmark_out="$results/readers.json" --benchmark_out_format=json >&2
"$build/serde_reader/release/hostgen-serde-reader" "${files[@]}" >"$results/serde.jsonl"
echo "== expansion" >&2
"$build/bench/hostgen_bench_expansion" "${files[@]}" \
  --benchmark_out="$results/expansion.json" --benchmark_out_format=json >&2
echo "== peak memory, table" >&2
python3 "$root/bench/report.py" --results "$results" --cli "$build/hostgen" \
  --largest "${files[-1]}" --out "$results/table.md"
