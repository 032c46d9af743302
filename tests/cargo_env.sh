# shellcheck shell=bash
# Sourced by every test script that runs cargo, so that the tests do not
# depend on the user's cargo configuration. Cargo runs with a cargo home of
# its own (target/cargo-home, or HOSTGEN_TEST_CARGO_HOME): the user's
# $CARGO_HOME/config.toml (net.offline, a replaced crates-io source, ...),
# credentials and registry cache are not read. The settings the tests rely
# on are passed on cargo's command line, which wins over every configuration
# file, also one in a directory above the repository.
if [[ -z ${HOSTGEN_CARGO_ENV:-} ]]; then
  # rustup's proxies find their toolchains under RUSTUP_HOME, by default in
  # the user's home, which a test may move: pin it first.
  if command -v rustup >/dev/null 2>&1 && [[ -z ${RUSTUP_HOME:-} ]]; then
    RUSTUP_HOME=$(rustup show home 2>/dev/null) && export RUSTUP_HOME
  fi
  CARGO_HOME=${HOSTGEN_TEST_CARGO_HOME:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/target/cargo-home}
  mkdir -p "$CARGO_HOME"
  export CARGO_HOME
  export HOSTGEN_CARGO_ENV=1
fi
