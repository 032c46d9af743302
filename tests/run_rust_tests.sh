#!/usr/bin/env bash
# Builds the hostgen proc-macro crate and runs everything the Rust compiler
# judges: the crate's documentation (examples run, links resolve), the
# invoking-package fixture's tests and the reference host's (cargo test),
# both crates under clippy with warnings denied, the dispatch tests of a
# description whose function names look like mended test names
# (tests/fixture), every macro's expansion inside rustc against the CLI's
# printed output (tests/fixture/same_as_cli_test.py), the plug-in
# loaded by rust-analyzer's proc-macro server (as editors load it), the
# compile-failure cases and the rebuild-tracking check (tests/compile_fail),
# and `hostgen check --message-format json` read as rustc's messages by
# cargo_metadata (tests/rustc_json).
#
# Needs a Rust toolchain, a C++20 compiler and python3. Test-only crates come
# from the system's packaged crate sources (Debian's librust-*-dev, installed
# here when missing), named on cargo's command line only, so no user's build
# is affected. Build output goes to target/rust-tests (override with
# HOSTGEN_RUST_TARGET_DIR).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${HOSTGEN_RUST_TARGET_DIR:-$root/target/rust-tests}
registry=/usr/share/cargo/registry
# shellcheck source=tests/cargo_env.sh
source "$root/tests/cargo_env.sh"

# Packaged crate sources that the fixture's test-only dependencies need.
debian_crates=(librust-arbitrary-dev librust-cc-dev librust-jobserver-dev
               librust-cargo-metadata-dev)
# shellcheck source=tools/apt_packages.sh
source "$root/tools/apt_packages.sh"
install_missing_packages "${debian_crates[@]}"
# clippy: rustup's component, or Debian's with Debian's toolchain.
cargo clippy --version >/dev/null 2>&1 || install_missing_packages rust-clippy

cargo_args=(
  --offline
  --config 'source.crates-io.replace-with="debian"'
  --config "source.debian.directory=\"$registry\""
)

status=0
echo "== cargo test: tests/fixture"
cargo "${cargo_args[@]}" test --manifest-path "$root/tests/fixture/Cargo.toml" \
  --target-dir "$target" || status=1

echo "== cargo test: examples/host (the reference host: every generated dispatch and linear-memory test)"
cargo "${cargo_args[@]}" test --manifest-path "$root/examples/host/Cargo.toml" \
  --target-dir "$target" || status=1

# With the attributes the documentation gives, the expansions are lint-clean;
# a lint that a newer toolchain adds shows here.
for pkg in tests/fixture examples/host; do
  echo "== cargo clippy --all-targets -- -D warnings: $pkg"
  cargo clippy "${cargo_args[@]}" --all-targets --manifest-path "$root/$pkg/Cargo.toml" \
    --target-dir "$target" -- -D warnings || status=1
done

echo "== cargo test: crates/hostgen (its documentation's examples)"
cargo "${cargo_args[@]}" test --manifest-path "$root/crates/hostgen/Cargo.toml" \
  --target-dir "$target" || status=1
echo "== cargo doc: crates/hostgen (no broken links or other rustdoc warnings)"
RUSTDOCFLAGS="-D warnings" cargo "${cargo_args[@]}" doc --no-deps -q \
  --manifest-path "$root/crates/hostgen/Cargo.toml" --target-dir "$target" || status=1

harness_args=()
for a in "${cargo_args[@]}"; do harness_args+=("--cargo-arg=$a"); done
echo "== cargo test: wrong-type test names (tests/fixture/wrong_type_names_test.py)"
python3 "$root/tests/fixture/wrong_type_names_test.py" --target-dir "$target" "${harness_args[@]}" ||
  status=1

echo "== inside rustc, every expansion is the CLI's (tests/fixture/same_as_cli_test.py)"
hostgen=$root/build/hostgen
if [[ ! -x "$hostgen" ]] || [[ -n $(find "$root/crates/hostgen/engine" "$root/host_api" "$root/cli" -newer "$hostgen" -print -quit) ]]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j 6 --target hostgen) ||
    status=1
fi
python3 "$root/tests/fixture/same_as_cli_test.py" --hostgen "$hostgen" --target-dir "$target" \
  "${harness_args[@]}" || status=1

echo "== the plug-in in rust-analyzer's proc-macro server (tests/rust_analyzer_srv_test.py)"
python3 "$root/tests/rust_analyzer_srv_test.py" --hostgen "$hostgen" --target-dir "$target" \
  "${harness_args[@]}" || status=1

echo "== compile-failure cases and rebuild tracking: tests/compile_fail"
python3 "$root/tests/compile_fail/run.py" --target-dir "$target" "${harness_args[@]}" || status=1

echo "== hostgen check's JSON read by cargo_metadata (tests/rustc_json/run.sh)"
"$root/tests/rustc_json/run.sh" "${cargo_args[@]}" || status=1

exit "$status"
