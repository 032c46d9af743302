#!/usr/bin/env bash
# Every macro's expansion over examples/env.json from a cross-compiled
# hostgen (run by EMULATOR, e.g. wine) must be byte for byte the native
# build's, line endings included. Relative paths resolve against the
# current directory in both.
#   same_expansions.sh NATIVE_HOSTGEN EMULATOR CROSS_HOSTGEN EXAMPLES_DIR
set -uo pipefail

native=$1 emulator=$2 cross=$3 examples=$4
if [[ ! -x "$native" ]]; then
  echo "the native hostgen ($native) is not built: build the default preset first" >&2
  exit 1
fi
cd "$examples" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

status=0
# The macros as the native build lists them; all but the constants' read
# the description.
macros=$("$native" expand --list) || exit 1
for macro in $macros; do
  input='"env.json"'
  [[ $macro == generate_env_meta_consts ]] && input="ledger_protocol_version: 21, pre_release_version: 0,"
  env -u CARGO_MANIFEST_DIR "$native" expand "$macro" "$input" >"$out/native" 2>"$out/native.err"
  native_status=$?
  env -u CARGO_MANIFEST_DIR "$emulator" "$cross" expand "$macro" "$input" \
    >"$out/cross" 2>"$out/cross.err"
  cross_status=$?
  if [[ $native_status != 0 || $cross_status != 0 ]]; then
    echo "FAIL $macro: exit $native_status natively, $cross_status cross-compiled" >&2
    cat "$out/native.err" "$out/cross.err" >&2
    status=1
  elif ! cmp -s "$out/native" "$out/cross"; then
    echo "FAIL $macro: the expansions differ" >&2
    cmp "$out/native" "$out/cross" >&2
    status=1
  else
    echo "ok   $macro ($(wc -c <"$out/native") bytes)"
  fi
done
exit $status
