#!/usr/bin/env bash
# `cargo install --path crates/hostgen-cli` gives the same `hostgen` as the
# CMake build: the installed command's expansion of every macro over
# examples/env.json, its check of that file and its version are byte for
# byte the CMake build's. The macros and their example inputs are the ones
# the command itself lists.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cmake_hostgen=${1:-$root/build/hostgen}
if ! out=$(cargo "${cargo_args[@]}" install --path "$root/crates/hostgen-cli" \
             --root "$scratch/root" --target-dir "$scratch/target" 2>&1); then
  fail "cargo install --path crates/hostgen-cli" "$out"
  finish
  exit
fi
pass "cargo install --path crates/hostgen-cli"
installed="$scratch/root/bin/hostgen"

same() { # NAME ARGS...: both succeed with output, and the same stdout, stderr and exit status
  local name=$1
  shift
  local a b
  a=$(cd "$root" && "$cmake_hostgen" "$@" 2>"$scratch/a.err"; echo "exit $?")
  b=$(cd "$root" && "$installed" "$@" 2>"$scratch/b.err"; echo "exit $?")
  if [[ "$a" == "$b" && "$a" == ?*$'\n'"exit 0" ]] && cmp -s "$scratch/a.err" "$scratch/b.err"; then
    pass "$name"
  else
    fail "$name" "$(diff <(echo "$a"; cat "$scratch/a.err") <(echo "$b"; cat "$scratch/b.err") | head -20)"
  fi
}

# "  MACRO   INPUT: example" lines of the command's help.
mapfile -t listed < <("$cmake_hostgen" --help | sed -n 's/^  \(generate_[a-z_]*\) *INPUT: \(.*\)$/\1 \2/p')
if ((${#listed[@]} == 0)); then
  fail "the command lists its macros" "$("$cmake_hostgen" --help)"
fi
for line in "${listed[@]}"; do
  macro=${line%% *}
  input=${line#* }
  input=${input//path\/to\/env.json/examples/env.json}
  same "expand $macro $input" expand --manifest-dir "$root" "$macro" "$input"
done
same "check examples/env.json" check examples/env.json
same "--version" --version
finish
