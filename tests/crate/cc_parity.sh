#!/usr/bin/env bash
# The build script's C++ conventions (the compiler, its wrapper and default
# flags) against the cc crate's own choice, for every target rustc knows
# and the settings users make (tests/crate/cc_parity).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p "$scratch/bin"
if out=$(cargo "${cargo_args[@]}" run -q --release -j 4 \
           --manifest-path "$root/tests/crate/cc_parity/Cargo.toml" \
           --target-dir "$root/target/cc-parity" -- "$scratch/bin" 2>/dev/null); then
  pass "C++ compiler and default flags as the cc crate chooses them: $(tail -1 <<<"$out")"
else
  fail "C++ compiler and default flags as the cc crate chooses them" \
    "$(grep -A2 '^DIFFERENT' <<<"$out" | head -30)" "$(tail -1 <<<"$out")"
fi
finish
