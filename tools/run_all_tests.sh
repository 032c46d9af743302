#!/usr/bin/env bash
# Builds hostgen and runs every test:
#   1. the engine and CLI with GCC, and the GoogleTest suite (ctest);
#   2. the same with clang (both compilers must build it with -Werror);
#   3. the suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. the suite built with clang and libc++ (GoogleTest from its sources);
#   5. the engine, CLI and suite cross-compiled for Windows with MinGW-w64,
#      run under Wine, and the Windows CLI's expansions compared with the
#      Linux one's (needs stage 1's build);
#   6. the Rust plug-in, the fixture crate's tests and the compile-failure
#      cases (tests/run_rust_tests.sh);
#   7. the crate as a package: build conventions, packaging, schema, the
#      README's walk-through, a report of the clean build's cost (tests/crate/run.sh);
#   8. the reference page of `hostgen doc` in headless chromium
#      (tests/run_browser_tests.sh);
#   9. a short run of every fuzz target (HOSTGEN_FUZZ_SECONDS each, default
#      10; 0 skips them).
# Installs missing tools first (tools/install_deps.sh).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${HOSTGEN_FUZZ_SECONDS:-10}

"$root/tools/install_deps.sh"

failed=()
stage() {
  local name=$1
  shift
  echo
  echo "==== $name"
  local started=$SECONDS
  if "$@"; then
    echo "==== $name: ok ($((SECONDS - started)) s)"
  else
    echo "==== $name: FAILED ($((SECONDS - started)) s)"
    failed+=("$name")
  fi
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs"
}

stage "gcc build and tests" build_and_test default
stage "clang build and tests" build_and_test clang
stage "sanitizer build and tests" build_and_test sanitize
stage "libc++ build and tests" build_and_test libcxx
stage "windows (mingw-w64, wine) build and tests" build_and_test mingw
stage "rust plug-in and fixture" "$root/tests/run_rust_tests.sh"
stage "crate as a package" "$root/tests/crate/run.sh"
stage "reference page in chromium" "$root/tests/run_browser_tests.sh"
if [[ "$fuzz_seconds" != 0 && -f "$root/fuzz/CMakeLists.txt" ]]; then
  stage "fuzz smoke run" "$root/fuzz/run.sh" "$fuzz_seconds"
fi

echo
if ((${#failed[@]})); then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
