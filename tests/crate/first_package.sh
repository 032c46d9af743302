#!/usr/bin/env bash
# The README's "A first package" walk-through, step by step as the README
# writes it: each `<!-- first-package: run -->` block runs in one shell
# session, each `file PATH` block becomes that file, each `append PATH` block
# is added to it. HOSTGEN is this repository; cargo is offline with the
# system's packaged crates (a config in the scratch directory above the
# package, so the steps stay as written). Afterwards, the profile advice is
# checked: the plug-in is compiled with opt-level 3 in dev and release.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

work="$scratch/work"
mkdir -p "$work/.cargo"
cat >"$work/.cargo/config.toml" <<TOML
[net]
offline = true
[source.crates-io]
replace-with = "debian"
[source.debian]
directory = "$registry"
TOML

steps="$scratch/walkthrough.sh"
if ! /usr/bin/env python3 - "$root/README.md" >"$steps" <<'PY'
import re, shlex, sys
text = open(sys.argv[1], encoding="utf-8").read()
marker = re.compile(r"<!-- first-package: (run|file|append)\s*(\S*)\s*-->\n+```[^\n]*\n(.*?)```", re.S)
steps = marker.findall(text)
if not steps:
    sys.exit("no first-package steps in the README")
print("set -euo pipefail")
for n, (kind, path, body) in enumerate(steps):
    if kind == "run":
        print(body)
    else:
        op = ">" if kind == "file" else ">>"
        print(f"mkdir -p \"$(dirname {shlex.quote(path)})\"")
        print(f"cat {op} {shlex.quote(path)} <<'HOSTGEN_STEP_{n}'\n{body}HOSTGEN_STEP_{n}")
PY
then
  fail "README walk-through steps" "$(cat "$steps")"
  finish
  exit 1
fi

if out=$(cd "$work" && HOSTGEN="$root" bash "$steps" 2>&1) \
    && grep -q 'test result: ok. 1 passed' <<<"$out"; then
  pass "README walk-through: $(grep -c '' "$steps") lines of steps, cargo test and hostgen check pass"
else
  fail "README walk-through" "$(tail -40 <<<"$out")"
fi

pkg="$work/first_env"
if [[ -f "$pkg/Cargo.toml" ]]; then
  for profile in dev release; do
    flag=()
    [[ $profile == release ]] && flag=(--release)
    (cd "$pkg" && cargo clean -q -p hostgen "${flag[@]}" 2>/dev/null)
    line=$(cd "$pkg" && cargo build -v "${flag[@]}" 2>&1 | grep -- '--crate-name hostgen ' | grep -v build_script || true)
    if grep -q -- '-C opt-level=3' <<<"$line"; then
      pass "[profile.$profile.package.hostgen] opt-level = 3 reaches the plug-in"
    else
      fail "[profile.$profile.package.hostgen] opt-level = 3 reaches the plug-in" "$line"
    fi
  done
fi

# The install line of the README.
if [[ -x "$root/build/hostgen" ]] && cmake --install "$root/build" --prefix "$scratch/prefix" >/dev/null \
    && "$scratch/prefix/bin/hostgen" --version >/dev/null; then
  pass "cmake --install build --prefix DIR installs DIR/bin/hostgen"
else
  fail "cmake --install build --prefix DIR installs DIR/bin/hostgen"
fi

finish
