#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default
# 60) from the committed seeds, failing on any crash, leak, sanitizer report
# or timeout. Findings and the grown corpus go under build-fuzz/runs/, never
# into the seed directories.
#   fuzz/run.sh [SECONDS]
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOSTGEN_FUZZ_BUILD_DIR:-$root/build-fuzz}
cd "$root"

if [[ "$build" == "$root/build-fuzz" ]]; then
  cmake --preset fuzz >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DHOSTGEN_BUILD_FUZZ=ON -DHOSTGEN_BUILD_TESTS=OFF \
    -DHOSTGEN_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

targets=(fuzz_description fuzz_tokens fuzz_meta_input fuzz_macros fuzz_plugin_abi fuzz_lsp)
dict_for() {
  case $1 in
    fuzz_description | fuzz_macros | fuzz_lsp) echo json.dict ;;
    *) echo rust.dict ;;
  esac
}
failed=()
for target in "${targets[@]}"; do
  runs="$build/runs/$target"
  mkdir -p "$runs/corpus" "$runs/artifacts"
  echo "== $target: ${seconds}s"
  # -error_exitcode is the default 77 for crashes; timeouts and leaks also
  # end the run with a non-zero status.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -dict="$root/fuzz/$(dict_for "$target")" -artifact_prefix="$runs/artifacts/" -print_final_stats=1 \
    "$runs/corpus" "$root/fuzz/corpus/$target" >"$runs/log.txt" 2>&1; then
    grep -E '^#[0-9]+.*(DONE|pulse)' "$runs/log.txt" | tail -n 1 || true
  else
    echo "== $target: FAILED (log: $runs/log.txt)"
    tail -n 40 "$runs/log.txt"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target ran ${seconds}s without a finding"
