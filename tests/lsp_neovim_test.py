#!/usr/bin/env python3
"""`hostgen lsp` under a client no one here wrote: Neovim's built-in LSP
client, headless (tests/data/lsp/neovim.lua drives it). It opens a
description with an inserted function, receives check's diagnostics,
applies the export-renumbering code action and saves; the saved file then
passes `check`, and only the export values changed.

    lsp_neovim_test.py HOSTGEN [unittest options]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HOSTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/hostgen"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "lsp")
NVIM = shutil.which("nvim")


@unittest.skipIf(NVIM is None, "Neovim (Debian's neovim) is not installed")
class Neovim(unittest.TestCase):
    def test_diagnostics_code_action_and_save(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "env.json")
            shutil.copy(os.path.join(DATA, "inserted.json"), path)
            report = os.path.join(tmp, "report.txt")
            env = dict(os.environ, HOSTGEN=HOSTGEN, DESCRIPTION=path, REPORT=report,
                       XDG_CONFIG_HOME=tmp, XDG_DATA_HOME=tmp, XDG_STATE_HOME=tmp,
                       XDG_CACHE_HOME=tmp)
            env.pop("CARGO_MANIFEST_DIR", None)
            r = subprocess.run([NVIM, "--headless", "-u", "NONE", "-i", "NONE", "-n",
                                "-c", "luafile " + os.path.join(DATA, "neovim.lua")],
                               env=env, cwd=tmp, capture_output=True, text=True, timeout=180,
                               stdin=subprocess.DEVNULL)
            with open(report, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertEqual(r.returncode, 0, "\n".join(lines) + r.stderr)
            # Those of the functions the test macros call, which this small
            # description lacks, are not what this test is about.
            diagnostics = [l for l in lines if l.startswith("diagnostic ")
                           and " missing-function " not in l]
            self.assertEqual(diagnostics, [
                "diagnostic 10:21 export-name unexpected host function export-name in '%s': "
                "context.get_ledger_version uses '0' but expected '1'" % path,
                "diagnostic 11:21 export-name unexpected host function export-name in '%s': "
                "context.get_ledger_sequence uses '1' but expected '2'" % path,
            ])
            self.assertIn('action Renumber the exports of module "context" by position '
                          '(2 changes)', lines)
            self.assertIn("cleared true", lines)
            self.assertIn("stopped true", lines)
            with open(path, encoding="utf-8") as f:
                saved = f.read()
            with open(os.path.join(DATA, "inserted.json"), encoding="utf-8") as f:
                original = f.read()
            self.assertEqual(saved, original
                             .replace('"export": "0", "name": "get_ledger_version"',
                                      '"export": "1", "name": "get_ledger_version"')
                             .replace('"export": "1", "name": "get_ledger_sequence"',
                                      '"export": "2", "name": "get_ledger_sequence"'))
            check = subprocess.run([HOSTGEN, "check", path], capture_output=True, text=True,
                                   env=env)
            self.assertEqual(check.returncode, 0, check.stderr)
            # Nothing left but the warnings of the functions the test macros call.
            self.assertEqual([l for l in check.stderr.splitlines()
                              if l.startswith(("error", "warning"))
                              and "calls the module builder" not in l], [], check.stderr)


if __name__ == "__main__":
    unittest.main()
