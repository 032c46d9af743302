#!/usr/bin/env bash
# Runs hostgen on the bundled example description, examples/env.json:
# builds the CLI when needed, validates the description, and writes the
# expansion of every macro to build/example/<macro>.rs (printing a summary).
# With a macro name as argument, prints that macro's expansion instead.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# Only what building the command needs; the test toolchain is
# tools/install_deps.sh's.
# shellcheck source=tools/apt_packages.sh
source "$root/tools/apt_packages.sh"
install_missing_packages cmake ninja-build g++ >&2
if [[ ! -x build/hostgen ]] || [[ -n $(find crates/hostgen/engine host_api cli -newer build/hostgen -print -quit) ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target hostgen >&2
fi
hostgen=build/hostgen

input_for() {
  if [[ $1 == generate_env_meta_consts ]]; then
    echo 'ledger_protocol_version: 21, pre_release_version: 0,'
  else
    echo '"env.json"'
  fi
}

if [[ $# -gt 0 ]]; then
  exec "$hostgen" expand "$1" --manifest-dir examples "$(input_for "$1")"
fi

"$hostgen" check --manifest-dir examples env.json
mkdir -p build/example
for macro in $("$hostgen" expand --list); do
  out=build/example/$macro.rs
  "$hostgen" expand "$macro" --manifest-dir examples "$(input_for "$macro")" >"$out"
  printf '%-46s %7d lines  %9d bytes  -> %s\n' "$macro" "$(wc -l <"$out")" "$(wc -c <"$out")" "$out"
done
