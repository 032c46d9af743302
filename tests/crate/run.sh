#!/usr/bin/env bash
# Every test of the proc-macro crate as a package of its own: how its build
# script follows Rust's conventions for C++, its packaging and vendoring, its
# description schema, the command installed by cargo against CMake's, the
# README's first-package walk-through, all of these
# whatever the user's cargo configuration, and a report of what a clean build
# costs against a Rust-native macro crate (printed, never judged: figures
# belong to benchmarks).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# For every cargo below, the clean-build report's included.
# shellcheck source=tests/cargo_env.sh
source "$root/tests/cargo_env.sh"
status=0
for script in build_conventions.sh cc_parity.sh package.sh; do
  echo "== tests/crate/$script"
  "$here/$script" || status=1
done

# The schema test compares the schema with the macros' loader through the
# hostgen command, and the walk-through runs it: the default build's.
hostgen=$root/build/hostgen
if [[ ! -x "$hostgen" ]]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target hostgen) || status=1
fi
echo "== tests/crate/schema_test.py (Debian's python3-jsonschema)"
/usr/bin/python3 "$here/schema_test.py" --hostgen "$hostgen" || status=1
echo "== tests/crate/cli_install.sh"
"$here/cli_install.sh" "$hostgen" || status=1
echo "== tests/crate/first_package.sh"
"$here/first_package.sh" || status=1
echo "== tests/crate/cargo_config_test.sh (the Rust and package tests under a user's net.offline and replaced crates-io)"
"$here/cargo_config_test.sh" || status=1
# One round each, without the CMake engine line, to keep the test command
# short; bench/clean_build/run.sh gives the full table.
echo "== clean-build report (bench/clean_build, one round)"
"$root/bench/clean_build/run.sh" --runs 1 --no-engine || status=1
exit "$status"
