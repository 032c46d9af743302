#!/usr/bin/env bash
# The crate's build script as Rust users drive it: its pure helpers' unit
# tests; the compiler chosen by the most specific variable; one clear message
# for a missing compiler, one for a compiler without C++20 and one for flags
# the compiler refuses; chunk objects reused unless one of their sources or
# an included engine header changed; parallel compiles kept within the
# jobserver's slots; clang with libc++ (the standard library of macOS)
# linking libc++ and serving a consumer; the plug-in linking without cc's
# default flags.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# --- unit tests of the build script's helpers
for module in cxx_conventions flags includes jobserver probe_report unity; do
  if out=$(rustc --edition 2021 --test "$crate/buildscript/$module.rs" \
             -o "$scratch/unit-$module" 2>&1) && out=$("$scratch/unit-$module" 2>&1); then
    pass "build script helpers: $module"
  else
    fail "build script helpers: $module" "$out"
  fi
done

# --- a C++ compiler that records how many compiles run at once and which
# sources it compiled, around g++.
tools="$scratch/tools"
mkdir -p "$tools"
cat >"$tools/recording-g++" <<'SH'
#!/usr/bin/env bash
dir=$(dirname "$0")
bump() { (flock 9; n=$(( $(cat "$dir/running") + $1 )); echo "$n" >"$dir/running"
          if (( n > $(cat "$dir/max") )); then echo "$n" >"$dir/max"; fi) 9>"$dir/lock"; }
for a in "$@"; do [[ "$a" == *.cpp ]] && echo "${a##*/}" >>"$dir/log"; done
bump 1
sleep 0.2
g++ "$@"
rc=$?
bump -1
exit $rc
SH
chmod +x "$tools/recording-g++"
echo 0 >"$tools/running"
echo 0 >"$tools/max"

pkg="$scratch/hostgen"
copy_crate "$pkg"
target_u=${host//-/_}
build() { # build TARGET_DIR [cargo args...]: the copy of the crate
  local dir=$1
  shift
  env "CXX=false" "CXX_$target_u=$tools/recording-g++" \
    cargo "${cargo_args[@]}" build --manifest-path "$pkg/Cargo.toml" --target-dir "$dir" "$@"
}

# The target-specific variable wins over CXX=false. The build runs under
# `make -j2`, whose jobserver cargo passes on: with `cargo build -j 8`
# (NUM_JOBS=8) the two job slots still limit the compiles to two at once.
{
  echo '#!/usr/bin/env bash'
  printf '%q ' env "CXX=false" "CXX_$target_u=$tools/recording-g++" cargo "${cargo_args[@]}" build \
    --manifest-path "$pkg/Cargo.toml" --target-dir "$scratch/t-rec" -j 8
  echo
} >"$scratch/first-build.sh"
printf 'all:\n\t+bash %s\n' "$scratch/first-build.sh" >"$scratch/Makefile"
if out=$(make -s -j2 -f "$scratch/Makefile" 2>&1); then
  pass "CXX=false CXX_${target_u}=g++: builds with the target's compiler"
else
  fail "CXX=false CXX_${target_u}=g++: builds with the target's compiler" "$out"
fi
# One chunk per allowed job: eight, of which two compile at once.
chunk_dir() { ls -d "$scratch"/t-rec/debug/build/hostgen-*/out/obj 2>/dev/null | head -1; }
chunks=$(ls "$(chunk_dir)"/chunk-*.cpp 2>/dev/null | wc -l)
compiled=$(grep -c '^chunk-' "$tools/log" || true)
max=$(cat "$tools/max")
if ((max == 2 && chunks == 8 && compiled == chunks)); then
  pass "make -j2 around cargo build -j 8: $compiled chunks compiled, at most $max at once"
else
  fail "make -j2 around cargo build -j 8: eight chunks, two compiles at once" \
    "at most $max at once, $compiled compiles of $chunks chunks"
fi

# Object reuse: an untouched build compiles nothing; touching a header
# recompiles exactly the chunks holding a source that includes it; touching
# a source, its chunk alone.
chunk_of() { # SOURCE: the name of the chunk that includes engine/SOURCE
  grep -l -F "/engine/$1\"" "$(chunk_dir)"/*.cpp | xargs -n1 basename
}
reuse_case() { # NAME TOUCH SOURCES-WHOSE-CHUNKS-RECOMPILE...
  local name=$1 touch=$2
  shift 2
  : >"$tools/log"
  sleep 1.1
  [[ -n "$touch" ]] && touch "$pkg/engine/$touch"
  local out
  if ! out=$(build "$scratch/t-rec" -j 8 2>&1); then
    fail "$name" "$out"
    return
  fi
  local got want src
  got=$(sort "$tools/log" | tr '\n' ' ')
  want=$(for src in "$@"; do chunk_of "$src"; done | sort -u | tr '\n' ' ')
  if [[ "$got" == "$want" ]]; then pass "$name"; else fail "$name" "compiled: [$got]" "expected: [$want]"; fi
}
reuse_case "no change: nothing recompiles" ""
reuse_case "header touched: the chunks of its includers recompile" xdr/xdr.h \
  xdr/xdr.cpp macros.cpp meta_consts.cpp
reuse_case "source touched: its chunk alone recompiles" tokens/lexer.cpp tokens/lexer.cpp

# --- no C++ compiler on PATH: one message saying what to install or set.
bin="$scratch/no-cxx"
mkdir -p "$bin"
for t in cc gcc ld as ar; do ln -s "$(command -v "$t")" "$bin/$t"; done
check_message() { # NAME EXPECTED_TEXT ENV...
  local name=$1 text=$2
  shift 2
  local out
  out=$(env "$@" cargo "${cargo_args[@]}" build --manifest-path "$pkg/Cargo.toml" \
          --target-dir "$scratch/t-fail" 2>&1)
  local status=$? count
  count=$(grep -cF -- "$text" <<<"$out")
  if ((status != 0 && count == 1)) && ! grep -q 'failed to compile' <<<"$out" \
      && ! grep -q 'rerun-if' <<<"$out"; then
    pass "$name"
  else
    fail "$name" "exit $status, message seen $count time(s):" "$out"
  fi
}
check_message "no C++ compiler: one message" \
  "error: hostgen needs a C++20 compiler to build its engine, and none was found" \
  "PATH=$bin:$(dirname "$(command -v cargo)"):$(dirname "$(command -v rustc)")"
check_message "CXXFLAGS=-std=c++17: the C++20 message" \
  "error: hostgen's engine needs C++20" "CXXFLAGS=-std=c++17"
check_message "CXXFLAGS_<target>=-std=c++17 wins over CXXFLAGS: the C++20 message" \
  "error: hostgen's engine needs C++20" "CXXFLAGS=-O1" "CXXFLAGS_$target_u=-std=c++17"

# --- flags the compiler refuses are not blamed on the standard: a quoted
# CXXFLAGS value is split at its blank (cc's convention), and the message
# shows each argument as the compiler got it.
out=$(env 'CXXFLAGS=-DX="a b" -Wall' cargo "${cargo_args[@]}" build \
        --manifest-path "$pkg/Cargo.toml" --target-dir "$scratch/t-fail" 2>&1)
status=$?
name="CXXFLAGS='-DX=\"a b\" -Wall': the flags' message, each argument quoted"
if ((status != 0)) \
    && grep -qF 'error: the C++ compiler cannot compile a test file with the flags in use' <<<"$out" \
    && grep -qF '"-DX=\"a" "b\"" "-Wall"' <<<"$out" \
    && ! grep -q 'needs C++20' <<<"$out" && ! grep -q 'failed to compile' <<<"$out"; then
  pass "$name"
else
  fail "$name" "exit $status:" "$out"
fi

# --- clang with libc++: the runtime follows -stdlib, and the plug-in loads
# and expands.
consumer="$scratch/libcxx-consumer"
mkdir -p "$consumer/src"
cat >"$consumer/Cargo.toml" <<TOML
[package]
name = "libcxx-consumer"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
hostgen = { path = "$pkg" }

[workspace]
TOML
cat >"$consumer/src/main.rs" <<'RS'
hostgen::generate_env_meta_consts!(ledger_protocol_version: 21, pre_release_version: 7,);
fn main() {
    println!("{} {:?}", INTERFACE_VERSION, &XDR[8..]);
}
RS
if out=$(CXX=clang++ CXXFLAGS=-stdlib=libc++ cargo "${cargo_args[@]}" run -q -j 8 \
           --manifest-path "$consumer/Cargo.toml" --target-dir "$scratch/t-libcxx" 2>&1) \
    && [[ "$out" == "90194313223 [0, 0, 0, 7]" ]] \
    && grep -qx 'cargo:rustc-link-lib=dylib=c++' "$scratch"/t-libcxx/debug/build/hostgen-*/output; then
  pass "clang++ -stdlib=libc++: links libc++ and expands"
else
  fail "clang++ -stdlib=libc++: links libc++ and expands" "$out"
fi


# --- CRATE_CC_NO_DEFAULTS=1 drops cc's -fPIC: the plug-in, a shared object,
# still links, and expands in the consumer.
if out=$(CRATE_CC_NO_DEFAULTS=1 cargo "${cargo_args[@]}" run -q -j 8 \
           --manifest-path "$consumer/Cargo.toml" --target-dir "$scratch/t-nodefaults" 2>&1) \
    && [[ "$out" == "90194313223 [0, 0, 0, 7]" ]]; then
  pass "CRATE_CC_NO_DEFAULTS=1: the plug-in links and expands"
else
  fail "CRATE_CC_NO_DEFAULTS=1: the plug-in links and expands" "$out"
fi

finish
