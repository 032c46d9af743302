#!/usr/bin/env bash
# The crate as a package of its own: `cargo package` holds every engine
# source and the build script's modules; `cargo publish --dry-run` (against a
# local registry index, so nothing leaves the machine) builds the packaged
# crate in isolation; the unpacked `.crate` serves the fixture package, which
# expands all five macros; and a git dependency, vendored with `cargo vendor`,
# builds from the vendored copy alone while the consumer's own `src/` holds a
# C++ file that must not be compiled.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Any HTTP request fails: everything must come from local sources.
no_network=(--config 'http.proxy="http://127.0.0.1:9"' --config 'net.retry=0')
# For the two commands that reach local sources as cargo's network would: on
# whatever a user's configuration says.
online=(--config 'net.offline=false')
pkg_target="$scratch/t-package"

# --- the file list
if list=$(cargo "${cargo_args[@]}" package --list --allow-dirty \
            --manifest-path "$crate/Cargo.toml" --target-dir "$pkg_target" 2>&1); then
  missing=$(cd "$crate" && find engine buildscript src schema doc build.rs Cargo.toml -type f 2>/dev/null \
              | sort | comm -23 - <(sort <<<"$list"))
  if [[ -z "$missing" ]] && grep -qx 'engine/macros.cpp' <<<"$list"; then
    pass "cargo package --list: every engine source, header and build-script module"
  else
    fail "cargo package --list: every engine source, header and build-script module" "missing: $missing"
  fi
else
  fail "cargo package --list" "$list"
fi

# --- publish dry run against a local index (it packages and verifies)
index="$scratch/index"
mkdir -p "$index"
echo '{"dl":"file:///nonexistent/{crate}/{version}/download","api":"file:///nonexistent"}' >"$index/config.json"
git -C "$index" init -q && git -C "$index" add config.json &&
  git -C "$index" -c user.name=test -c user.email=test@localhost commit -qm index
if out=$(cargo "${source_args[@]}" "${no_network[@]}" "${online[@]}" \
           --config "registries.local.index=\"file://$index\"" \
           publish --dry-run --allow-dirty --registry local -j 8 \
           --manifest-path "$crate/Cargo.toml" --target-dir "$pkg_target" 2>&1) \
    && grep -q 'aborting upload due to dry run' <<<"$out"; then
  pass "cargo publish --dry-run: the packaged crate builds on its own"
else
  fail "cargo publish --dry-run" "$out"
fi

# --- the unpacked .crate serves the fixture (the dry run verified a copy it
# does not keep)
cargo "${cargo_args[@]}" package --allow-dirty --no-verify -q \
  --manifest-path "$crate/Cargo.toml" --target-dir "$pkg_target" 2>/dev/null
crate_file=$(ls "$pkg_target"/package/hostgen-*.crate 2>/dev/null | head -1)
unpacked="$scratch/unpacked"
mkdir -p "$unpacked"
if [[ -n "$crate_file" ]] && tar -xzf "$crate_file" -C "$unpacked"; then
  hostgen_dir=$(ls -d "$unpacked"/hostgen-*)
  # The fixture reads ../../examples/env.json and files under ../data.
  work="$scratch/fixture-root"
  mkdir -p "$work/tests"
  cp -r "$root/tests/fixture" "$root/tests/data" "$work/tests/"
  cp -r "$root/examples" "$work/examples"
  rm -rf "$work/tests/fixture/target"
  sed -i "s|^hostgen = { path = \"[^\"]*\" }|hostgen = { path = \"$hostgen_dir\" }|" \
    "$work/tests/fixture/Cargo.toml"
  if ! grep -qF "path = \"$hostgen_dir\"" "$work/tests/fixture/Cargo.toml"; then
    fail "fixture against the unpacked crate" "could not point the fixture at $hostgen_dir"
  elif out=$(cargo "${cargo_args[@]}" test -j 8 --manifest-path "$work/tests/fixture/Cargo.toml" \
               --target-dir "$scratch/t-fixture" 2>&1); then
    outside=$(grep -h '^cargo:rerun-if-changed=' "$scratch"/t-fixture/debug/build/hostgen-*/output \
                | sed 's/^cargo:rerun-if-changed=//' | grep -v "^$hostgen_dir/" | grep -vx 'build.rs\|buildscript' || true)
    passed=$(grep -o '^test result: ok. [0-9]* passed' <<<"$out" | awk '{s += $4} END {print s+0}')
    if [[ -z "$outside" ]] && ((passed > 0)); then
      pass "fixture (all five macros) against the unpacked crate: $passed tests pass"
    else
      fail "fixture against the unpacked crate" "build script watched paths outside the crate: $outside"
    fi
  else
    fail "fixture against the unpacked crate" "$(tail -40 <<<"$out")"
  fi
else
  fail "unpack the .crate" "no package under $pkg_target/package"
fi

# --- vendoring a git dependency
if [[ -n "${hostgen_dir:-}" ]]; then
  repo="$scratch/hostgen-git"
  cp -r "$hostgen_dir" "$repo"
  git -C "$repo" init -q && git -C "$repo" add -A &&
    git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm hostgen
  consumer="$scratch/vendoring-consumer"
  mkdir -p "$consumer/src"
  cat >"$consumer/Cargo.toml" <<TOML
[package]
name = "vendoring-consumer"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
hostgen = { git = "file://$repo" }

[workspace]
TOML
  cat >"$consumer/env.json" <<'JSON'
{"modules": [{"name": "ctx", "export": "x", "functions": [
  {"export": "_", "name": "log", "args": [], "return": "Void"},
  {"export": "0", "name": "obj_cmp", "args": [{"name": "a", "type": "Val"}], "return": "i64"}]}]}
JSON
  cat >"$consumer/src/main.rs" <<'RS'
hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 3,);
hostgen::generate_call_macro_with_all_host_functions!("env.json");

macro_rules! names {
    ($(mod $m:ident $e:literal { $({ $x:literal, $($min:literal)?, $($max:literal)?,
        fn $f:ident ($($a:ident : $t:ident),*) -> $r:ident })* })*) => {
        &[$($(stringify!($f)),*),*]
    };
}

fn main() {
    let names: &[&str] = call_macro_with_all_host_functions!(names);
    println!("{} {}", INTERFACE_VERSION, names.join(","));
}
RS
  # What a build script reaching outside its crate found last time: a C++
  # file of the consumer's own (it does not compile).
  echo 'this is not C++' >"$consumer/src/not_engine.cpp"
  if out=$(cd "$consumer" && cargo "${source_args[@]}" "${no_network[@]}" "${online[@]}" \
             vendor --respect-source-config vendor 2>&1 >"$scratch/vendor-config.toml"); then
    mkdir -p "$consumer/.cargo"
    cp "$scratch/vendor-config.toml" "$consumer/.cargo/config.toml"
    # The vendored sources alone: no packaged crate directory any more.
    if run=$(cd "$consumer" && cargo --offline "${no_network[@]}" run -q -j 8 \
               --target-dir "$scratch/t-vendor" 2>&1) \
        && [[ "$run" == "90194313219 log,obj_cmp" ]] \
        && [[ -f "$consumer/vendor/hostgen/engine/macros.cpp" ]]; then
      pass "cargo vendor of a git dependency: builds from the vendored copy alone"
    else
      fail "cargo vendor of a git dependency: builds from the vendored copy alone" "$run"
    fi
  else
    fail "cargo vendor" "$out"
  fi
fi

finish
