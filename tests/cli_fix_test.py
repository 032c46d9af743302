#!/usr/bin/env python3
"""`hostgen check --fix` run as a process: it rewrites a description in
place to exactly the expected bytes, says what it fixed and what it left,
prints a unified diff that `patch` applies with --dry-run (writing
nothing), and fails the way check does on what it cannot read.

    cli_fix_test.py HOSTGEN [unittest options]
"""

import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HOSTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/hostgen"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "fix")


def run(*args, cwd=None):
    env = {k: v for k, v in os.environ.items() if k != "CARGO_MANIFEST_DIR"}
    return subprocess.run([HOSTGEN, *args], cwd=cwd, env=env, capture_output=True, text=True,
                          check=False)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Fix(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        shutil.copy(os.path.join(DATA, "broken.json"), os.path.join(self.dir, "env.json"))

    def tearDown(self):
        self.tmp.cleanup()

    def test_fixes_in_place_byte_for_byte(self):
        r = run("check", "--fix", "env.json", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(self.dir, "env.json")),
                         read(os.path.join(DATA, "broken.fixed.json")))
        fixed = [l for l in r.stderr.splitlines() if ": fixed " in l]
        self.assertEqual(fixed, [
            'env.json:9:21: fixed export-name: renumber export "0" to "1"',
            'env.json:9:79: fixed unknown-type: change type "U32Vla" to "U32Val"',
            'env.json:10:11: fixed unknown-member: rename member "dcos" to "docs"',
            'env.json:11:21: fixed export-name: renumber export "1" to "2"',
            'env.json:11:68: fixed unknown-member: rename member "retrun" to "return"',
            'env.json:12:21: fixed export-name: renumber export "2" to "3"',
            'env.json:17:21: fixed export-name: renumber export "1" to "_"',
        ])
        # What it left is reported as check reports it.
        self.assertIn('warning: unknown type "X32Val"', r.stderr)
        self.assertIn('warning: unknown member "comment"', r.stderr)
        self.assertEqual(r.stdout, "")
        # Nothing left beside it, and a second run has nothing to fix.
        self.assertEqual(sorted(os.listdir(self.dir)), ["env.json"])
        again = run("check", "--fix", "env.json", cwd=self.dir)
        self.assertNotIn(": fixed ", again.stderr)
        check = run("check", "env.json", cwd=self.dir)
        self.assertEqual(check.returncode, 0, check.stderr)
        for fixed in ("export-name", '"dcos"', '"retrun"', '"U32Vla"'):
            self.assertNotIn(fixed, check.stderr)

    def test_dry_run_prints_a_diff_that_patch_applies(self):
        before = read(os.path.join(self.dir, "env.json"))
        r = run("check", "--fix", "--dry-run", "env.json", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(self.dir, "env.json")), before)
        self.assertIn('env.json:9:21: would fix export-name', r.stderr)
        expected = "".join(difflib.unified_diff(
            before.decode().splitlines(True),
            read(os.path.join(DATA, "broken.fixed.json")).decode().splitlines(True),
            "a/env.json", "b/env.json"))
        self.assertEqual(r.stdout, expected)
        p = subprocess.run(["patch", "-p1", "--quiet"], input=r.stdout, text=True,
                           cwd=self.dir, capture_output=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertEqual(read(os.path.join(self.dir, "env.json")),
                         read(os.path.join(DATA, "broken.fixed.json")))

    def test_json_format_lists_each_fix(self):
        r = run("check", "--fix", "--dry-run", "--message-format", "json", "env.json",
                cwd=self.dir)
        fixes = [json.loads(l) for l in r.stderr.splitlines()
                 if json.loads(l).get("$message_type") == "fix"]
        self.assertEqual(len(fixes), 7)
        self.assertEqual(fixes[0], {"$message_type": "fix", "file": "env.json", "line": 9,
                                    "column": 21, "code": "export-name",
                                    "fix": 'renumber export "0" to "1"', "applied": False})

    def test_errors(self):
        cases = [
            ("--dry-run alone", ["check", "--dry-run", "env.json"], 2, "--dry-run is only for --fix"),
            ("a missing file", ["check", "--fix", "none.json"], 2, "none.json"),
            ("a directory", ["check", "--fix", "."], 2, "'.'"),
        ]
        for why, args, code, text in cases:
            with self.subTest(why):
                r = run(*args, cwd=self.dir)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(text, r.stderr)
        # An error left after fixing: exit 1, the file fixed all the same.
        with open(os.path.join(self.dir, "dup.json"), "w") as f:
            f.write('{"modules": [{"name": "a", "export": "x", "functions": [\n'
                    '{"export": "_", "name": "f", "args": [], "return": "Void"}]},\n'
                    '{"name": "b", "export": "x", "functions": [\n'
                    '{"export": "9", "name": "g", "args": [], "return": "Void"}]}]}\n')
        r = run("check", "--fix", "dup.json", cwd=self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("duplicate host function export-name", r.stderr)
        self.assertIn('"export": "_", "name": "g"', read(os.path.join(self.dir, "dup.json")).decode())


if __name__ == "__main__":
    unittest.main()
