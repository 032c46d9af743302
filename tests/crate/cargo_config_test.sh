#!/usr/bin/env bash
# The crate's tests pass whatever the user's cargo configuration says: the
# packaging and vendoring tests and the README's walk-through run with HOME
# at a directory whose .cargo/config.toml sets `net.offline = true`, then
# with one that replaces crates-io with a source that does not exist, and
# the Rust tests too under the latter (between them every kind of cargo
# command the tests run: new, add, build, test, run, clippy, doc, package,
# publish, vendor, and the Python harnesses' builds). The scripts start in that
# home, and their scratch directories are made there, so cargo also finds the
# file as the configuration of a directory above the one it runs in (as for
# a clone under the user's home), not only as the cargo home's.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hostgen-cargo-config.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Toolchains stay where they are when HOME moves.
if command -v rustup >/dev/null 2>&1 && [[ -z ${RUSTUP_HOME:-} ]]; then
  RUSTUP_HOME=$(rustup show home) && export RUSTUP_HOME
fi

declare -A configs=(
  [offline]='[net]
offline = true'
  [replaced-source]='[source.crates-io]
replace-with = "mirror"
[source.mirror]
directory = "/nonexistent/mirror"'
)

failures=0
for name in offline replaced-source; do
  home="$scratch/$name"
  mkdir -p "$home/.cargo" "$home/work" "$home/tmp"
  printf '%s\n' "${configs[$name]}" >"$home/.cargo/config.toml"
  # Offline is what breaks cargo's networkless-but-online commands, which
  # only the package tests run; a replaced source, any command that does not
  # name the packaged crates itself.
  scripts=(tests/crate/package.sh tests/crate/first_package.sh)
  [[ $name == replaced-source ]] && scripts+=(tests/run_rust_tests.sh)
  for script in "${scripts[@]}"; do
    if out=$(cd "$home/work" && env -u CARGO_HOME -u HOSTGEN_CARGO_ENV -u HOSTGEN_TEST_CARGO_HOME \
               HOME="$home" TMPDIR="$home/tmp" "$root/$script" 2>&1); then
      echo "ok   $script under a ~/.cargo/config.toml of $name"
    else
      echo "FAIL $script under a ~/.cargo/config.toml of $name"
      grep -v '^ok ' <<<"$out" | tail -30 | sed 's/^/       /'
      failures=$((failures + 1))
    fi
  done
done
echo "$failures failure(s)"
((failures == 0))
