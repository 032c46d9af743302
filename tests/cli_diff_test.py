#!/usr/bin/env python3
"""`hostgen diff` run as a process over pairs of small descriptions
(tests/data/diff): the exact report and exit status of each class of change,
a run of shifted exports explained as one change, the JSON form parsed and
the markdown form rendered by python3-markdown, and the failures.

    cli_diff_test.py HOSTGEN [unittest options]
"""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import markdown

HOSTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/hostgen"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "diff")
ALPHABET = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def errors_of(report):
    """The error diagnostics of a human-format report: what diff and doc, which
    run only the rules that make a description unusable, report of it."""
    blocks = re.split(r"(?m)^(?=error|warning|note)", report)
    return "".join(b for b in blocks if b.startswith("error"))


def run(*args, cwd=DATA, extra_env=None):
    env = {k: v for k, v in os.environ.items() if k != "CARGO_MANIFEST_DIR"}
    env.update(extra_env or {})
    return subprocess.run([HOSTGEN, *args], cwd=cwd, env=env, capture_output=True, text=True,
                          check=False)


def export_name(position):
    if position < 63:
        return ALPHABET[position]
    rest = position - 63
    return ALPHABET[rest // 63] + ALPHABET[rest % 63]


def write_description(directory, file_name, modules):
    """modules: [(name, export, [function dict without export])]; exports are
    given positionally, one function per line."""
    lines = ['{"modules": [']
    for k, (name, export, functions) in enumerate(modules):
        lines.append('  {"name": %s, "export": %s, "functions": [' %
                     (json.dumps(name), json.dumps(export)))
        for i, f in enumerate(functions):
            record = {"export": export_name(i), "args": [], "return": "Void", **f}
            lines.append("    " + json.dumps(record) + ("," if i + 1 < len(functions) else ""))
        lines.append("  ]}" + ("," if k + 1 < len(modules) else ""))
    lines.append("]}")
    path = os.path.join(directory, file_name)
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return path


# NEW file (against base.json) -> exit status and the whole text report.
TEXT_CASES = {
    "base.json": (0, "0 breaking, 0 warnings, 0 compatible\n"),
    "removed_last.json": (1, """\
breaking[function-removed]: `delta` removed from position 3 of module `m`: its export `x.2` is gone
  old: base.json:6:5
  new: removed_last.json{removed_last_module}

1 breaking, 0 warnings, 0 compatible
"""),
    "removed_middle.json": (1, """\
breaking[function-removed]: `beta` removed from position 1 of module `m` shifts the exports of 2 functions
  old: base.json:4:5
  new: removed_middle.json:4:5
    `m.gamma`: `x.1` -> `x.0` (base.json:5:5, removed_middle.json:4:5)
    `m.delta`: `x.2` -> `x.1` (base.json:6:5, removed_middle.json:5:5)

1 breaking, 0 warnings, 0 compatible
"""),
    "inserted_middle.json": (1, """\
breaking[function-inserted]: `eps` inserted at position 1 of module `m` shifts the exports of 3 functions
  old: base.json:4:5
  new: inserted_middle.json:4:5
    `m.beta`: `x.0` -> `x.1` (base.json:4:5, inserted_middle.json:5:5)
    `m.gamma`: `x.1` -> `x.2` (base.json:5:5, inserted_middle.json:6:5)
    `m.delta`: `x.2` -> `x.3` (base.json:6:5, inserted_middle.json:7:5)
warning[new-function-without-min-protocol]: `m.eps` (`x.0`) is new and has no `min_supported_protocol`: it becomes callable on every protocol
  old: base.json:4:5
  new: inserted_middle.json:4:5

1 breaking, 1 warning, 0 compatible
"""),
    "moved.json": (1, """\
breaking[function-moved]: `delta` moved from position 3 to position 0 of module `m` shifts the exports of 3 functions
  old: base.json:6:5
  new: moved.json:3:5
    `m.alpha`: `x._` -> `x.0` (base.json:3:5, moved.json:4:5)
    `m.beta`: `x.0` -> `x.1` (base.json:4:5, moved.json:5:5)
    `m.gamma`: `x.1` -> `x.2` (base.json:5:5, moved.json:6:5)

1 breaking, 0 warnings, 0 compatible
"""),
    "signature.json": (1, """\
breaking[arg-type-changed]: `m.alpha` (`x._`) argument 1 `a` changed type from `U32Val` to `I64Val`
  old: base.json:3:5
  new: signature.json:3:5
breaking[arg-count-changed]: `m.beta` (`x.0`) takes 1 argument instead of 2
  old: base.json:4:5
  new: signature.json:4:5
breaking[return-type-changed]: `m.gamma` (`x.1`) returns `U64Val` instead of `U32Val`
  old: base.json:5:5
  new: signature.json:5:5

3 breaking, 0 warnings, 0 compatible
"""),
    # Renamed in place with another signature: the pair's signature changed.
    "replaced.json": (1, """\
breaking[arg-count-changed]: `m.omega` (`x.0`, formerly `beta`) takes 1 argument instead of 2
  old: base.json:4:5
  new: replaced.json:4:5
breaking[return-type-changed]: `m.omega` (`x.0`, formerly `beta`) returns `Void` instead of `i64`
  old: base.json:4:5
  new: replaced.json:4:5

2 breaking, 0 warnings, 0 compatible
"""),
    "protocol.json": (1, """\
breaking[min-protocol-raised]: `m.alpha` (`x._`) `min_supported_protocol` raised from 20 to 21: not callable before protocol 21
  old: base.json:3:5
  new: protocol.json:3:5
breaking[max-protocol-lowered]: `m.gamma` (`x.1`) `max_supported_protocol` lowered from 25 to 23: gone from protocol 24
  old: base.json:5:5
  new: protocol.json:5:5
breaking[min-protocol-added]: `m.delta` (`x.2`) gets `min_supported_protocol` 22: not callable before protocol 22
  old: base.json:6:5
  new: protocol.json:6:5
breaking[max-protocol-added]: `n.solo` (`y._`) gets `max_supported_protocol` 22: gone from protocol 23
  old: base.json:9:5
  new: protocol.json:9:5
compatible[min-protocol-lowered]: `m.beta` (`x.0`) drops `min_supported_protocol` 20: callable from the first protocol
  old: base.json:4:5
  new: protocol.json:4:5

4 breaking, 0 warnings, 1 compatible
"""),
    "protocol_widened.json": (0, """\
compatible[max-protocol-raised]: `m.gamma` (`x.1`) `max_supported_protocol` raised from 25 to 26
  old: base.json:5:5
  new: protocol_widened.json:5:5

0 breaking, 0 warnings, 1 compatible
"""),
    "module_export.json": (1, """\
breaking[module-export-changed]: module `n` changed its export from `y` to `z`, which breaks the imports of 1 function
  old: base.json{base_n}
  new: module_export.json{module_export_n}

1 breaking, 0 warnings, 0 compatible
"""),
    "module_removed.json": (1, """\
breaking[module-removed]: module `n` (export `y`) removed with 1 function
  old: base.json{base_n}
  new: module_removed.json

1 breaking, 0 warnings, 0 compatible
"""),
    "compatible.json": (0, """\
compatible[arg-renamed]: `m.alpha` (`x._`) argument 1 `a` renamed to `amount`
  old: base.json:3:5
  new: compatible.json:3:5
compatible[docs-changed]: `m.beta` (`x.0`) docs changed
  old: base.json:4:5
  new: compatible.json:4:5
compatible[function-renamed]: `m.gamma` (`x.1`) renamed to `gamma_count`, signature unchanged
  old: base.json:5:5
  new: compatible.json:5:5
compatible[function-appended]: `m.zeta` appended at position 4 of module `m` with the fresh export `x.3`
  old: base.json{base_m}
  new: compatible.json:7:5
compatible[module-renamed]: module `n` (export `y`) renamed to `single`
  old: base.json{base_n}
  new: compatible.json{compatible_n}
compatible[module-added]: module `fresh` added with export `f` and 1 function
  old: base.json
  new: compatible.json{compatible_fresh}

0 breaking, 0 warnings, 6 compatible
"""),
    "unbounded.json": (0, """\
warning[new-function-without-min-protocol]: `m.zeta` (`x.3`) is new and has no `min_supported_protocol`: it becomes callable on every protocol
  old: base.json{base_m}
  new: unbounded.json:7:5
warning[new-function-without-min-protocol]: `fresh.new_one` (`f._`) is new and has no `min_supported_protocol`: it becomes callable on every protocol
  old: base.json
  new: unbounded.json:13:5
compatible[function-appended]: `m.zeta` appended at position 4 of module `m` with the fresh export `x.3`
  old: base.json{base_m}
  new: unbounded.json:7:5
compatible[module-added]: module `fresh` added with export `f` and 1 function
  old: base.json
  new: unbounded.json{unbounded_fresh}

0 breaking, 2 warnings, 2 compatible
"""),
}

# Where modules start in the fixtures (":LINE:COLUMN" of the module's "{"),
# filled into the reports above.
MODULE_PLACES = {
    "base_m": ":2:3", "base_n": ":8:3", "removed_last_module": ":2:3",
    "module_export_n": ":8:3", "compatible_n": ":9:3", "compatible_fresh": ":12:3",
    "unbounded_fresh": ":12:3",
}


class DiffReports(unittest.TestCase):
    def test_each_class_of_change_reports_exactly(self):
        for new, (status, report) in TEXT_CASES.items():
            with self.subTest(new=new):
                r = run("diff", "base.json", new)
                self.assertEqual(r.stderr, "")
                self.assertEqual(r.stdout, report.format(**MODULE_PLACES))
                self.assertEqual(r.returncode, status)

    def test_an_insertion_in_a_long_module_is_one_change(self):
        # 41 functions; f_new at position 4 shifts f4..f40. A second module
        # keeps its exports and must not be mentioned.
        old = [{"name": "f%d" % i, "min_supported_protocol": 20} for i in range(41)]
        new = old[:4] + [{"name": "f_new", "min_supported_protocol": 21}] + old[4:]
        other = [{"name": "keep", "min_supported_protocol": 20}]
        with tempfile.TemporaryDirectory() as tmp:
            write_description(tmp, "old.json", [("m", "x", old), ("o", "y", other)])
            write_description(tmp, "new.json", [("m", "x", new), ("o", "y", other)])
            r = run("diff", "--format", "json", "old.json", "new.json", cwd=tmp)
        self.assertEqual(r.returncode, 1, r.stderr)
        report = json.loads(r.stdout)
        self.assertEqual((report["breaking"], report["warnings"], report["compatible"]), (1, 0, 0))
        [change] = report["changes"]
        self.assertEqual(change["message"],
                         "`f_new` inserted at position 4 of module `m` shifts the exports of 37 functions")
        self.assertEqual(change["code"], "function-inserted")
        # Line 1 is '{"modules": [', line 2 the module, functions from line 3.
        self.assertEqual(change["new"], {"file": "new.json", "line": 3 + 4, "column": 5})
        self.assertEqual(change["old"], {"file": "old.json", "line": 3 + 4, "column": 5})
        shifted = change["details"]
        self.assertEqual(len(shifted), 37)
        for k, d in enumerate(shifted):
            i = 4 + k
            self.assertEqual(d["message"], "`m.f%d`: `x.%s` -> `x.%s`" %
                             (i, export_name(i), export_name(i + 1)))
            self.assertEqual((d["old"]["line"], d["new"]["line"]), (3 + i, 3 + i + 1))

    def test_a_run_of_changes_is_one_change_and_later_shifts_are_its_own(self):
        # Two insertions side by side are one change, with the functions
        # they shift up to the next change (a removal, which names the one
        # function it shifts on its own).
        names = ["a", "b", "c", "d", "e", "f"]
        old = [{"name": n, "min_supported_protocol": 20} for n in names]
        new = ([old[0], {"name": "n1", "min_supported_protocol": 21},
                {"name": "n2", "min_supported_protocol": 21}] + old[1:3] + old[4:5])
        # new: a n1 n2 b c e   (d and f removed)
        with tempfile.TemporaryDirectory() as tmp:
            write_description(tmp, "old.json", [("m", "x", old)])
            write_description(tmp, "new.json", [("m", "x", new)])
            r = run("diff", "old.json", "new.json", cwd=tmp)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, """\
breaking[function-inserted]: `n1` inserted at position 1 and `n2` inserted at position 2 of module `m` shift the exports of 2 functions
  old: old.json:4:5
  new: new.json:4:5
    `m.b`: `x.0` -> `x.2` (old.json:4:5, new.json:6:5)
    `m.c`: `x.1` -> `x.3` (old.json:5:5, new.json:7:5)
breaking[function-removed]: `d` removed from position 3 of module `m` shifts the exports of 1 function
  old: old.json:6:5
  new: new.json:6:5
    `m.e`: `x.3` -> `x.4` (old.json:7:5, new.json:8:5)
breaking[function-removed]: `f` removed from position 5 of module `m`: its export `x.4` is gone
  old: old.json:8:5
  new: new.json:8:5

3 breaking, 0 warnings, 0 compatible
""")


class Formats(unittest.TestCase):
    def test_json_holds_the_text_report(self):
        for new, (status, _) in TEXT_CASES.items():
            with self.subTest(new=new):
                text = run("diff", "base.json", new).stdout
                r = run("diff", "--format=json", "base.json", new)
                self.assertEqual(r.returncode, status)
                report = json.loads(r.stdout)
                self.assertEqual((report["old"], report["new"]), ("base.json", new))
                # The text report, rebuilt from the JSON: messages and places.
                def where(place):
                    line = ":%d:%d" % (place["line"], place["column"]) if place["line"] else ""
                    return place["file"] + line
                rebuilt = ""
                for c in report["changes"]:
                    rebuilt += "%s[%s]: %s\n  old: %s\n  new: %s\n" % (
                        c["severity"], c["code"], c["message"], where(c["old"]), where(c["new"]))
                    for d in c["details"]:
                        rebuilt += "    %s (%s, %s)\n" % (d["message"], where(d["old"]),
                                                           where(d["new"]))
                self.assertEqual(rebuilt, text[:text.rindex("\n\n") + 1] if rebuilt else "")
                counts = {s: sum(c["severity"] == s for c in report["changes"])
                          for s in ("breaking", "warning", "compatible")}
                self.assertEqual((report["breaking"], report["warnings"], report["compatible"]),
                                 (counts["breaking"], counts["warning"], counts["compatible"]))

    def test_diagnostics_are_the_changes_in_rustcs_shape(self):
        """--format diagnostics: each change a diagnostic whose level is its
        severity, at its place in the new file with the old one as a label; in
        rustc's JSON shape with --message-format json."""
        levels = {"breaking": "error", "warning": "warning", "compatible": "note"}
        for new in TEXT_CASES:
            with self.subTest(new=new):
                report = json.loads(run("diff", "--format=json", "base.json", new).stdout)
                r = run("diff", "--format", "diagnostics", "--message-format", "json",
                        "base.json", new)
                self.assertEqual(r.returncode, 1 if report["breaking"] else 0, r.stderr)
                lines = r.stdout.splitlines()
                self.assertEqual(len(lines), len(report["changes"]))
                for line, change in zip(lines, report["changes"]):
                    d = json.loads(line)
                    self.assertEqual(d["level"], levels[change["severity"]])
                    self.assertEqual(d["code"]["code"], change["code"])
                    self.assertEqual(d["message"], change["message"])
                    primary = [s for s in d["spans"] if s["is_primary"]]
                    place = change["new"] if change["new"]["line"] else change["old"]
                    self.assertEqual(
                        [(s["file_name"], s["line_start"], s["column_start"]) for s in primary],
                        [(place["file"], place["line"], place["column"])])
                    self.assertEqual([c["message"] for c in d["children"]],
                                     [x["message"] for x in change["details"]])
                    self.assertTrue(d["rendered"].startswith(d["level"] + ": "))
                text = run("diff", "--format", "diagnostics", "base.json", new).stdout
                self.assertEqual(text, "".join(json.loads(l)["rendered"] for l in lines))

    def test_markdown_renders_one_item_per_change_under_its_heading(self):
        for new in ("inserted_middle.json", "compatible.json", "protocol.json", "base.json"):
            with self.subTest(new=new):
                report = json.loads(run("diff", "--format", "json", "base.json", new).stdout)
                r = run("diff", "--format", "markdown", "base.json", new)
                page = Html.of(markdown.markdown(r.stdout))
                self.assertEqual(page.tags - {"h3", "h4", "p", "ul", "li", "code"}, set())
                self.assertEqual(page.text_of("h3"), [
                    "hostgen diff: %d breaking, %d warning%s, %d compatible" %
                    (report["breaking"], report["warnings"],
                     "" if report["warnings"] == 1 else "s", report["compatible"])])
                expected_headings = [h for h, n in (("Breaking", report["breaking"]),
                                                    ("Warnings", report["warnings"]),
                                                    ("Compatible", report["compatible"])) if n]
                self.assertEqual(page.text_of("h4"), expected_headings)
                # Top-level items: the changes, their messages as in JSON.
                items = page.items(depth=1)
                self.assertEqual(len(items), len(report["changes"]))
                for item, change in zip(items, report["changes"]):
                    self.assertTrue(item.startswith(change["message"].replace("`", "")), item)
                    self.assertIn(change["code"], item)
                self.assertEqual(len(page.items(depth=2)),
                                 sum(len(c["details"]) for c in report["changes"]))

    def test_hostile_names_stay_text_in_every_format(self):
        hostile = ["<script>alert(1)</script>", "a`b``c", "*em* _u_ [l](x)", "\u202eevil\u202c",
                   "# heading", "x | y", "&amp;", "1. list"]
        with tempfile.TemporaryDirectory() as tmp:
            write_description(tmp, "old.json", [("m", "x", [{"name": "keep"}])])
            write_description(tmp, "new.json", [
                ("m", "x", [{"name": "keep"}] + [{"name": n} for n in hostile])])
            md = run("diff", "--format", "markdown", "old.json", "new.json", cwd=tmp)
            js = run("diff", "--format", "json", "old.json", "new.json", cwd=tmp)
            text = run("diff", "old.json", "new.json", cwd=tmp)
        self.assertEqual(md.returncode, 0, md.stderr)
        page = Html.of(markdown.markdown(md.stdout))
        self.assertEqual(page.tags - {"h3", "h4", "p", "ul", "li", "code"}, set())
        codes = page.text_of("code")
        report = json.loads(js.stdout)
        for n in hostile:
            shown = n.replace("\u202e", "\\u{202e}").replace("\u202c", "\\u{202c}")
            self.assertIn("m." + shown, codes)
            self.assertTrue(any("`m.%s`" % shown in c["message"] for c in report["changes"]))
        self.assertIn("`m.\\u{202e}evil\\u{202c}`", text.stdout)
        self.assertNotIn("\u202e", md.stdout + js.stdout + text.stdout)


class Html(html.parser.HTMLParser):
    """The tags, the text of each element, and the list items by depth."""

    @classmethod
    def of(cls, text):
        p = cls()
        p.feed(text)
        p.close()
        return p

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = set()
        self.open = []
        self.done = []  # (tag, list depth, text)
        self.depth = 0

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "ul":
            self.depth += 1
        self.open.append([tag, self.depth, ""])

    def handle_endtag(self, tag):
        if tag == "ul":
            self.depth -= 1
        while self.open:
            t = self.open.pop()
            self.done.append(tuple(t))
            if t[0] == tag:
                break

    def handle_data(self, data):
        for t in self.open:
            if not (t[0] == "li" and any(o[0] == "ul" and o[1] > t[1] for o in self.open)):
                t[2] += data

    def text_of(self, tag):
        return [t.strip() for g, _, t in self.done if g == tag]

    def items(self, depth):
        return [t.strip() for g, d, t in self.done if g == "li" and d == depth]


class Failures(unittest.TestCase):
    def test_invalid_or_unreadable_descriptions_are_reported_as_check_reports_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "syntax.json"), "w") as f:
                f.write('{"modules": [}\n')
            cases = [os.path.join(DATA, "misnamed.json"), os.path.join(tmp, "syntax.json"),
                     os.path.join(tmp, "missing.json")]
            for bad in cases:
                check = run("check", bad)
                self.assertEqual(check.returncode, 1)
                self.assertNotEqual(check.stderr, "")
                for args in (("base.json", bad), (bad, "base.json")):
                    with self.subTest(args=args):
                        r = run("diff", *args)
                        self.assertEqual((r.returncode, r.stdout, r.stderr), (2, "", errors_of(check.stderr)))

    def test_usage_errors(self):
        cases = [
            ((), "diff compares two descriptions, OLD and NEW"),
            (("base.json",), "diff compares two descriptions, OLD and NEW"),
            (("base.json", "base.json", "base.json"), "diff compares two descriptions, OLD and NEW"),
            (("--format", "xml", "base.json", "base.json"),
             "invalid value `xml` for `--format` (expected text, json, markdown or diagnostics)"),
            (("--format",), "option `--format` needs a value"),
            (("--colour", "base.json", "base.json"), "unknown option `--colour`"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run("diff", *args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, "")
                self.assertIn("error: " + message, r.stderr)
                self.assertIn("Usage: hostgen diff", r.stderr)


@unittest.skipIf(shutil.which("git") is None, "git is not installed")
class AgainstRevision(unittest.TestCase):
    """`diff --against REV PATH` on a repository made here: base.json
    committed, then removed_last.json (a breaking change) over it."""

    def setUp(self):
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top)
        self.repo = os.path.join(self.top, "repo")
        self.sub = os.path.join(self.repo, "sub")
        os.makedirs(self.sub)
        # git looks for no repository above the temporary directory.
        self.env = {"GIT_CEILING_DIRECTORIES": self.top, "GIT_CONFIG_NOSYSTEM": "1",
                    "HOME": self.top}
        self.git("init", "-q", ".")
        for name in ("base.json", "removed_last.json"):
            shutil.copy(os.path.join(DATA, name), os.path.join(self.sub, "env.json"))
            self.git("add", "sub/env.json")
            self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", name)

    def git(self, *args):
        subprocess.run(["git", *args], cwd=self.repo, env={**os.environ, **self.env},
                       check=True, capture_output=True)

    def diff(self, *args, cwd=None):
        return run("diff", *args, cwd=cwd or self.sub, extra_env=self.env)

    def test_reports_the_change_since_the_revision(self):
        files = run("diff", "base.json", "removed_last.json")
        self.assertEqual(files.returncode, 1)
        cases = [
            (("--against", "HEAD~1", "env.json"), self.sub, "env.json"),
            (("--against=HEAD~1", "sub/env.json"), self.repo, "sub/env.json"),
            (("--against", "HEAD~1", os.path.join(self.sub, "env.json")), self.top,
             os.path.join(self.sub, "env.json")),
        ]
        for args, cwd, path in cases:
            with self.subTest(args=args):
                r = self.diff(*args, cwd=cwd)
                self.assertEqual((r.returncode, r.stderr), (1, ""))
                want = files.stdout.replace("base.json", "HEAD~1:" + path)
                self.assertEqual(r.stdout, want.replace("removed_last.json", path))
        same = self.diff("--against", "HEAD", "env.json")
        self.assertEqual((same.returncode, same.stdout, same.stderr),
                         (0, "0 breaking, 0 warnings, 0 compatible\n", ""))

    def test_what_git_cannot_give_is_an_error(self):
        outside = os.path.join(self.top, "outside")
        os.mkdir(outside)
        shutil.copy(os.path.join(DATA, "base.json"), os.path.join(outside, "env.json"))
        shutil.copy(os.path.join(DATA, "base.json"), os.path.join(self.sub, "new.json"))
        cases = [
            (("--against", "HEAD", "env.json"), outside,
             "cannot read 'env.json' at revision 'HEAD' from git: not a git repository"),
            (("--against", "HEAD~1", "new.json"), self.sub,
             "cannot read 'new.json' at revision 'HEAD~1' from git: path 'sub/new.json' exists "
             "on disk, but not in 'HEAD~1'"),
            (("--against", "HEAD~1", "gone.json"), self.sub,
             "cannot read 'gone.json' at revision 'HEAD~1' from git: path 'sub/gone.json' does "
             "not exist in 'HEAD~1'"),
            (("--against", "HEAD~7", "env.json"), self.sub,
             "cannot read 'env.json' at revision 'HEAD~7' from git: invalid object name 'HEAD~7'"),
        ]
        for args, cwd, message in cases:
            with self.subTest(args=args):
                r = self.diff(*args, cwd=cwd)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertIn("error: " + message, r.stderr.splitlines()[0])

    def test_the_revision_is_never_an_option_nor_shell_text(self):
        marker = os.path.join(self.top, "ran")
        usage = [
            (("--against=--output=" + marker, "env.json"),
             "invalid revision `--output=" + marker + "` for `--against`: a revision does not "
             "begin with '-'"),
            (("--against=-p", "env.json"),
             "invalid revision `-p` for `--against`: a revision does not begin with '-'"),
            (("--against=", "env.json"),
             "invalid revision `` for `--against`: a revision is needed"),
            (("--against", "HEAD", "env.json", "env.json"),
             "diff --against REV compares one description, PATH"),
        ]
        for args, message in usage:
            with self.subTest(args=args):
                r = self.diff(*args)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertIn("error: " + message + "\n", r.stderr)
                self.assertIn("Usage: hostgen diff", r.stderr)
        for revision in ("HEAD;touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`"):
            with self.subTest(revision=revision):
                r = self.diff("--against", revision, "env.json")
                self.assertEqual(r.returncode, 2)
                self.assertIn("from git: ", r.stderr)
        self.assertFalse(os.path.exists(marker))


if __name__ == "__main__":
    unittest.main()
