#!/usr/bin/env python3
"""`hostgen doc` run as a process: the markdown reference of the example
description rendered by python3-markdown, hostile texts kept as text, the
failures and usage errors. The HTML page is tested in a browser by
doc_browser_test.py.

    cli_doc_test.py HOSTGEN [unittest options]
"""

import html.parser
import json
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

import markdown

HOSTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/hostgen"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(ROOT, "examples", "env.json")
HOSTILE = os.path.join(ROOT, "tests", "data", "doc", "hostile.json")


def errors_of(report):
    """The error diagnostics of a human-format report: what diff and doc, which
    run only the rules that make a description unusable, report of it."""
    blocks = re.split(r"(?m)^(?=error|warning|note)", report)
    return "".join(b for b in blocks if b.startswith("error"))


def run(*args, cwd=ROOT, preexec_fn=None):
    env = {k: v for k, v in os.environ.items() if k != "CARGO_MANIFEST_DIR"}
    return subprocess.run([HOSTGEN, *args], cwd=cwd, env=env, capture_output=True, text=True,
                          check=False, preexec_fn=preexec_fn)


def limit_file_size(size):
    """A preexec_fn under which a write past `size` bytes fails with EFBIG
    (SIGXFSZ ignored), as a full disk fails it."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


class Page(html.parser.HTMLParser):
    """Elements in document order: (tag, attributes, text)."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.open = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        element = [tag, dict(attrs), ""]
        self.elements.append(element)
        if tag not in ("img", "br", "hr", "input", "meta"):
            self.open.append(element)

    def handle_endtag(self, tag):
        while self.open and self.open.pop()[0] != tag:
            pass

    def handle_data(self, data):
        for element in self.open:
            element[2] += data

    def all(self, tag):
        return [e for e in self.elements if e[0] == tag]


def functions_of(path):
    with open(path, encoding="utf-8") as f:
        d = json.load(f)
    return [(m, f) for m in d["modules"] for f in m["functions"]]


class MarkdownReference(unittest.TestCase):
    def test_example_lists_every_module_and_function_with_anchor_and_signature(self):
        r = run("doc", "--format", "markdown", "examples/env.json")
        self.assertEqual(r.returncode, 0, r.stderr)
        page = Page(markdown.markdown(r.stdout))
        functions = functions_of(EXAMPLE)
        headings = [e[2] for e in page.all("h3")]
        self.assertEqual(headings, ["%s.%s %s" % (m["export"], f["export"], f["name"])
                                    for m, f in functions])
        anchors = [e[1]["id"] for e in page.all("a") if "id" in e[1]]
        with open(EXAMPLE, encoding="utf-8") as f:
            modules = json.load(f)["modules"]
        self.assertEqual(anchors.count("module-x"), 1)
        self.assertEqual(len(anchors), len(modules) + len(functions))
        for m, f in functions:
            self.assertIn("%s.%s" % (m["export"], f["export"]), anchors)
        # The index links every module to its anchor.
        links = [e[1]["href"] for e in page.all("a") if "href" in e[1]]
        self.assertEqual(links, ["#module-" + m["export"] for m in modules])
        # Signatures and docs, in order.
        codes = [e[2] for e in page.all("code")]
        for m, f in functions:
            sig = "fn %s(%s) -> %s" % (f["name"], ", ".join(
                "%s: %s" % (a["name"], a["type"]) for a in f["args"]), f["return"])
            self.assertIn(sig, codes)
        paragraphs = [e[2] for e in page.all("p")]
        for m, f in functions:
            if f.get("docs"):
                self.assertIn(f["docs"], paragraphs)

    def test_value_types_are_counted_once_per_function(self):
        r = run("doc", "--format", "markdown", "examples/env.json")
        uses = {}
        for m, f in functions_of(EXAMPLE):
            for t in {a["type"] for a in f["args"]} | {f["return"]}:
                uses[t] = uses.get(t, 0) + 1
        expected = sorted(uses.items(), key=lambda kv: (-kv[1], kv[0].encode()))
        section = r.stdout.split("## Value types\n\n")[1].split("\n\n")[0]
        self.assertEqual(section.split("\n"), ["- `%s`: %d function%s" % (t, n, "" if n == 1 else "s")
                                               for t, n in expected])

    def test_hostile_texts_render_as_text(self):
        r = run("doc", "--format", "markdown", HOSTILE)
        self.assertEqual(r.returncode, 0, r.stderr)
        page = Page(markdown.markdown(r.stdout))
        self.assertEqual({e[0] for e in page.elements} - {"h1", "h2", "h3", "p", "ul", "li", "a",
                                                        "code"}, set())
        self.assertEqual([e[1] for e in page.all("a") if "href" in e[1] and
                          not e[1]["href"].startswith("#")], [])
        text = [e[2] for e in page.elements]
        headings = [e[2] for e in page.all("h3")]
        for m, f in functions_of(HOSTILE):
            self.assertIn("%s.%s %s" % (m["export"], f["export"], f["name"]), headings)
        docs = [f["docs"] for _, f in functions_of(HOSTILE)]
        self.assertIn(docs[0], text)
        self.assertIn("access \\u{202e}evil\\u{202c} ok \\u{2066}isolated\\u{2069} end", text)
        self.assertIn("line one line two <b>tab</b>", text)


class Failures(unittest.TestCase):
    def test_invalid_description_is_reported_as_check_reports_it(self):
        bad = os.path.join(ROOT, "tests", "data", "diff", "misnamed.json")
        missing = os.path.join(ROOT, "tests", "data", "doc", "missing.json")
        for path in (bad, missing):
            with self.subTest(path=path):
                check = run("check", path)
                with tempfile.TemporaryDirectory() as tmp:
                    out = os.path.join(tmp, "page.html")
                    r = run("doc", path, "-o", out)
                    self.assertFalse(os.path.exists(out))
                self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", errors_of(check.stderr)))

    def test_usage_and_output_errors(self):
        cases = [
            ((), 2, "error: doc takes one description PATH"),
            (("--format", "pdf", "examples/env.json"), 2,
             "error: invalid value `pdf` for `--format` (expected html or markdown)"),
            (("examples/env.json", "extra.json"), 2, "error: doc takes one description PATH"),
            (("examples/env.json", "-o"), 2, "error: option `-o` needs a value"),
            (("examples/env.json", "-o", "/nonexistent/dir/page.html"), 2,
             "error: writing '/nonexistent/dir/page.html': No such file or directory (os error 2)"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                r = run("doc", *args)
                self.assertEqual(r.returncode, status)
                self.assertIn(message, r.stderr)

    def test_writes_the_same_page_to_a_file_and_to_stdout(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "env.html")
            r = run("doc", "examples/env.json", "-o", out)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), run("doc", "examples/env.json").stdout)


class OutputFile(unittest.TestCase):
    """What `-o FILE` does to the file system."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        shutil.copy(EXAMPLE, os.path.join(self.dir, "self.json"))
        with open(EXAMPLE, "rb") as f:
            self.description = f.read()

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_the_description_itself_is_refused(self):
        os.symlink("self.json", self.path("link.json"))
        os.link(self.path("self.json"), self.path("hard.json"))
        os.mkdir(self.path("sub"))
        cases = [
            ("self.json", "-o", "self.json"),
            ("self.json", "-o", "./self.json"),
            ("self.json", "-o", "sub/../self.json"),
            ("self.json", "-o", "link.json"),
            ("self.json", "-o", "hard.json"),
            ("link.json", "-o", "self.json"),
            ("self.json", "--format", "markdown", "-o", "self.json"),
            ("self.json", "--output=self.json"),
            # The description is found through the manifest directory, the
            # output from the current one.
            ("--manifest-dir", "sub", "../self.json", "-o", "self.json"),
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run("doc", *args, cwd=self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertRegex(r.stderr, r"^error: refusing to write '[^']+': it is the "
                                           r"description '[^']+' being read\n$")
                self.assertEqual(r.stdout, "")
                self.assertEqual(self.read("self.json"), self.description)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["hard.json", "link.json", "self.json", "sub"])

    def assert_failed_write_keeps_the_page(self, directory, preexec_fn, error):
        page = os.path.join(directory, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write("the previous page")
        r = run("doc", self.path("self.json"), "-o", page, preexec_fn=preexec_fn)
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        self.assertEqual(r.stderr, f"error: writing '{page}': {error}\n")
        with open(page, encoding="utf-8") as f:
            self.assertEqual(f.read(), "the previous page")
        self.assertEqual(os.listdir(directory), ["page.html"])  # no temporary left

    def test_a_failed_write_leaves_the_previous_page(self):
        # A write past the process's file-size limit fails as one on a full disk.
        os.mkdir(self.path("out"))
        self.assert_failed_write_keeps_the_page(self.path("out"), limit_file_size(4096),
                                                "File too large (os error 27)")

    def test_a_full_disk_leaves_the_previous_page(self):
        full = self.path("full")
        os.mkdir(full)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here (needs root)")
        try:
            self.assert_failed_write_keeps_the_page(full, None,
                                                    "No space left on device (os error 28)")
        finally:
            subprocess.run(["umount", full], check=False)

    def test_replaces_a_file_through_a_link_and_keeps_its_mode(self):
        target = self.path("page.html")
        with open(target, "w", encoding="utf-8") as f:
            f.write("old")
        os.chmod(target, 0o640)
        os.symlink("page.html", self.path("link.html"))
        r = run("doc", "self.json", "--format", "markdown", "-o", "link.html", cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(os.path.islink(self.path("link.html")))
        self.assertEqual(self.read("page.html").decode(),
                         run("doc", "self.json", "--format", "markdown", cwd=self.dir).stdout)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["link.html", "page.html", "self.json"])

    def test_a_device_is_written_not_replaced(self):
        r = run("doc", "self.json", "-o", os.devnull, cwd=self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(stat.S_ISCHR(os.stat(os.devnull).st_mode))


if __name__ == "__main__":
    unittest.main()
