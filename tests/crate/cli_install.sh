#!/usr/bin/env bash
# `cargo install --path crates/hostgen-cli` gives the same `hostgen` as the
# CMake build: the installed command's expansion of every macro over
# examples/env.json, its check of that file and its version are byte for
# byte the CMake build's. The macros are the ones the command lists, with
# the example inputs of its help.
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

# Every macro the command lists, with the example input its help gives
# (a description path stands for examples/env.json).
mapfile -t macros < <("$cmake_hostgen" expand --list)
if ((${#macros[@]} == 0)); then
  fail "the command lists its macros" "$("$cmake_hostgen" expand --list 2>&1)"
fi
help=$("$cmake_hostgen" --help)
for macro in "${macros[@]}"; do
  input=$(sed -n "s/^  $macro *INPUT: \(.*\)\$/\1/p" <<<"$help")
  input=${input//path\/to\/env.json/examples/env.json}
  [[ -n "$input" ]] || input='"examples/env.json"'
  same "expand $macro $input" expand --manifest-dir "$root" "$macro" "$input"
done
same "expand --list" expand --list
same "check examples/env.json" check examples/env.json
same "--version" --version
finish
