#!/usr/bin/env bash
# Installs what building and testing hostgen needs, when it is missing:
# a C++20 toolchain (GCC and clang), CMake, Ninja, GoogleTest, Google
# Benchmark, libFuzzer's runtime, the packaged Rust crate sources the
# fixture tests use, python3-markdown, Unicode's data files (the NFC
# conformance test reads them), Neovim (its LSP client drives the language
# server's test), and a Rust toolchain; with --browser also
# chromium for the reference page's test. Idempotent; needs root or sudo for apt.
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-format libclang-rt-14-dev libgtest-dev
          libbenchmark-dev librust-arbitrary-dev librust-cc-dev librust-jobserver-dev
          make python3 python3-jsonschema python3-markdown valgrind libc++-dev libc++abi-dev googletest
          unicode-data bzip2 g++-mingw-w64-x86-64-posix wine wine64 neovim patch)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(nlohmann-json3-dev libsimdjson-dev librust-serde-json-dev librust-serde-derive-dev
             librust-syn-dev librust-quote-dev librust-proc-macro2-dev)
fi
# The reference page's test drives a headless browser over its debugging
# protocol.
if [[ "${1:-}" == "--browser" ]]; then
  packages+=(chromium python3-websocket)
fi

# shellcheck source=tools/apt_packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt_packages.sh"
install_missing_packages "${packages[@]}"
command -v cargo >/dev/null 2>&1 || install_missing_packages cargo rustc
cargo clippy --version >/dev/null 2>&1 || install_missing_packages rust-clippy
