#!/usr/bin/env python3
"""The page of `hostgen doc` in headless chromium, driven over the DevTools
protocol: every function of examples/env.json is rendered, typing in the
search box filters the list, no request leaves the page, and hostile texts
(markup, quotes, bidirectional controls) show as text and run nothing.

    doc_browser_test.py HOSTGEN [--screenshot FILE.png]

--screenshot also saves the example page as it first shows.
"""

import argparse
import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import websocket

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(ROOT, "examples", "env.json")
HOSTILE = os.path.join(ROOT, "tests", "data", "doc", "hostile.json")
HOSTILE_NAME = "host\u202eile.json"
HOSTGEN = None
SCREENSHOT = None


class Browser:
    """One headless chromium with a fresh profile, and one page of it."""

    def __init__(self, profile):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            raise RuntimeError("chromium is not installed (tools/install_deps.sh --browser)")
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                "--remote-debugging-port=0", "--window-size=1200,900", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        # Its own process group, so that its helper processes end with it.
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        lines = []
        while len(lines) < 2 or not lines[1]:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.kill()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split("\n")
        port, path = lines[:2]
        self.ws = websocket.create_connection("ws://127.0.0.1:%s%s" % (port, path), timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Network", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)

    def close(self):
        try:
            self.call("Browser.close")
            self.process.wait(timeout=10)
        except Exception:  # pylint: disable=broad-except
            pass
        finally:
            self.ws.close()
            self.kill()

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def page(self, method, **params):
        return self.call(method, session=True, **params)

    def open(self, url):
        """Loads `url` and forgets earlier events; returns when loaded."""
        self.events = []
        self.page("Page.navigate", url=url)
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(json.loads(self.ws.recv()))

    def js(self, expression):
        r = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def type_search(self, text):
        """Clears the search box and types `text` into it."""
        self.js("var s = document.getElementById('search'); s.value = ''; "
                "s.dispatchEvent(new Event('input')); s.focus(); true")
        if text:
            self.page("Input.insertText", text=text)

    def requests(self):
        return [e["params"]["request"]["url"] for e in self.events
                if e.get("method") == "Network.requestWillBeSent"]

    def complaints(self):
        """Console messages, exceptions and log entries (CSP violations among
        them) seen since the page was opened."""
        kinds = ("Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Log.entryAdded")
        return [e for e in self.events if e.get("method") in kinds]


VISIBLE = ("Array.from(document.querySelectorAll('article.fn'))"
           ".filter(a => a.getClientRects().length > 0).map(a => a.id)")


def search_key(m, f):
    return " ".join(["%s.%s" % (m["export"], f["export"]), f["name"], f["return"]] +
                    [a["type"] for a in f["args"]]).lower()


def matches(functions, query):
    terms = query.lower().split()
    return ["%s.%s" % (m["export"], f["export"]) for m, f in functions
            if all(t in search_key(m, f) for t in terms)]


def functions_of(path):
    with open(path, encoding="utf-8") as f:
        return [(m, fn) for m in json.load(f)["modules"] for fn in m["functions"]]


class DocPageInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        cls.pages = {}
        # The hostile description under a name with a bidirectional control.
        hostile = os.path.join(cls.tmp.name, HOSTILE_NAME)
        shutil.copyfile(HOSTILE, hostile)
        for name, source in (("env", "examples/env.json"), ("hostile", hostile)):
            out = os.path.join(cls.tmp.name, name + ".html")
            subprocess.run([HOSTGEN, "doc", source, "-o", out], cwd=ROOT, check=True)
            cls.pages[name] = "file://" + out
        cls.browser = Browser(os.path.join(cls.tmp.name, "profile"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.tmp.cleanup()

    def assert_stayed_home(self, url):
        self.assertEqual(self.browser.requests(), [url])
        self.assertEqual(self.browser.complaints(), [])

    def test_example_page_renders_every_function_and_its_search_filters(self):
        b = self.browser
        url = self.pages["env"]
        b.open(url)
        functions = functions_of(EXAMPLE)
        rendered = b.js("Array.from(document.querySelectorAll('article.fn')).map(a => "
                        "[a.id, a.querySelector('h3 .name').textContent, "
                        "a.querySelector('.sig').textContent, a.getClientRects().length > 0])")
        self.assertEqual(rendered, [
            ["%s.%s" % (m["export"], f["export"]), f["name"],
             "fn %s(%s) -> %s" % (f["name"], ", ".join("%s: %s" % (a["name"], a["type"])
                                                      for a in f["args"]), f["return"]), True]
            for m, f in functions])
        self.assertEqual(b.js("document.getElementById('shown').textContent"),
                         "%d of %d functions shown" % (len(functions), len(functions)))
        self.assertEqual(b.js("document.querySelectorAll('#index a').length"),
                         len({m["export"] for m, _ in functions}))
        if SCREENSHOT:
            shot = b.page("Page.captureScreenshot", format="png")
            with open(SCREENSHOT, "wb") as f:
                f.write(base64.b64decode(shot["data"]))

        # By name, by export pair, by type, two terms, and nothing.
        for query in ("obj_cmp", "x.0", "u256val", "BytesObject u32val", "no-such-thing", ""):
            with self.subTest(query=query):
                b.type_search(query)
                expected = matches(functions, query)
                self.assertEqual(b.js(VISIBLE), expected)
                self.assertEqual(b.js("document.getElementById('shown').textContent"),
                                 "%d of %d functions shown" % (len(expected), len(functions)))
                if query == "obj_cmp":
                    self.assertEqual(len(expected), 1)
        b.type_search("no-such-thing")
        self.assertEqual(b.js("Array.from(document.querySelectorAll('section.module'))"
                              ".filter(s => s.getClientRects().length > 0).length"), 0)
        # Following an anchor reaches its function.
        b.type_search("")
        b.js("location.hash = '#b.0'; true")
        self.assertEqual(b.js("document.querySelector(':target').id"), "b.0")
        self.assert_stayed_home(url)

    def test_hostile_texts_show_as_text_and_run_nothing(self):
        b = self.browser
        url = self.pages["hostile"]
        b.open(url)
        functions = functions_of(HOSTILE)
        self.assertIsNone(b.js("window.pwned"))
        # Only the page's own script and style; no markup from the data.
        self.assertEqual(b.js("[document.scripts.length, document.querySelectorAll('style').length,"
                              " document.querySelectorAll('img, b, [onmouseover], [onerror]')"
                              ".length]"), [1, 1, 0])
        self.assertNotEqual(b.js("getComputedStyle(document.body).display"), "none")
        hostile = os.path.join(self.tmp.name, HOSTILE_NAME)
        self.assertEqual(b.js("document.title"),
                         "Host interface " + hostile.replace("\u202e", "\\u{202e}"))
        self.assertEqual(b.js("document.querySelector('h1 code').textContent"),
                         hostile.replace("\u202e", "U+202E"))
        module = functions[0][0]
        self.assertEqual(b.js("document.querySelector('section.module h2 bdi').textContent"),
                         module["name"])
        got = b.js("Array.from(document.querySelectorAll('article.fn')).map(a => "
                   "[a.querySelector('h3 .name').textContent, a.querySelector('.pair').textContent,"
                   " a.getAttribute('data-search'), a.querySelector('.docs').textContent,"
                   " Array.from(a.querySelectorAll('.sig .type')).map(t => t.textContent)])")
        shown_docs = [f["docs"] for _, f in functions]
        for c in "\u202e\u202c\u2066\u2069":
            shown_docs[1] = shown_docs[1].replace(c, "U+%04X" % ord(c))
        self.assertEqual(got, [
            [f["name"], "%s.%s" % (m["export"], f["export"]),
             " ".join(["%s.%s" % (m["export"], f["export"]), f["name"], f["return"]] +
                      [a["type"] for a in f["args"]]),
             docs, [a["type"] for a in f["args"]] + [f["return"]]]
            for (m, f), docs in zip(functions, shown_docs)])
        # No bidirectional control reaches the rendered text.
        self.assertFalse(any(c in b.js("document.body.innerText") for c in "\u202e\u202c\u2066\u2069"))
        # The search matches the hostile name as text.
        b.type_search("<script>")
        self.assertEqual(b.js(VISIBLE.replace("a.id", "a.querySelector('.pair').textContent")),
                         [functions[0][0]["export"] + "._"])
        self.assertIsNone(b.js("window.pwned"))
        self.assert_stayed_home(url)


def main():
    global HOSTGEN, SCREENSHOT
    parser = argparse.ArgumentParser()
    parser.add_argument("hostgen")
    parser.add_argument("--screenshot")
    args, rest = parser.parse_known_args()
    HOSTGEN = os.path.abspath(args.hostgen)
    SCREENSHOT = args.screenshot and os.path.abspath(args.screenshot)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
