#!/usr/bin/env bash
# Every test of the proc-macro crate as a package of its own: how its build
# script follows Rust's conventions for C++, and (see each script) its
# packaging, its description schema and the README's first-package
# walk-through.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
for script in build_conventions.sh package.sh; do
  echo "== tests/crate/$script"
  "$here/$script" || status=1
done
exit "$status"
