#!/usr/bin/env bash
# The reference page of `hostgen doc` in headless chromium
# (tests/doc_browser_test.py). Installs chromium and the DevTools client it
# needs, builds the default preset when its hostgen is missing.
#
#   tests/run_browser_tests.sh [--screenshot docs/doc-page.png]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install_deps.sh" --browser
hostgen="$root/build/hostgen"
if [[ ! -x "$hostgen" ]]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j 8 --target hostgen)
fi
# Debian's interpreter: the packaged websocket client is installed for it.
exec /usr/bin/python3 "$root/tests/doc_browser_test.py" "$hostgen" "$@"
