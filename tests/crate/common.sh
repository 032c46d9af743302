# Shared by the crate's test scripts: the repository root, offline cargo
# arguments naming the system's packaged crate sources (Debian's
# librust-*-dev) for the crate's build dependencies, and a scratch directory
# removed on exit.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
crate="$root/crates/hostgen"
registry=/usr/share/cargo/registry
# shellcheck source=tests/cargo_env.sh
source "$root/tests/cargo_env.sh"
source_args=(
  --config 'source.crates-io.replace-with="debian"'
  --config "source.debian.directory=\"$registry\""
)
cargo_args=(--offline "${source_args[@]}")
host=$(rustc -vV | sed -n 's/^host: //p')
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hostgen-crate-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  shift
  for line in "$@"; do printf '       %s\n' "$line"; done
  failures=$((failures + 1))
}
finish() {
  echo "$failures failure(s)"
  ((failures == 0))
}

# A copy of the crate's packaged files (no build output), so that tests can
# touch its sources.
copy_crate() {
  mkdir -p "$1"
  (cd "$crate" && tar --exclude=./target -cf - .) | (cd "$1" && tar -xf -)
}
