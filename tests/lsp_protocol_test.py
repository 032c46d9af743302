#!/usr/bin/env python3
"""`hostgen lsp` as a process, driven by a scripted JSON-RPC client over
pipes: the protocol's edge cases (frames broken in every way, reads that
stop anywhere, requests out of order, a huge document, the end of input)
are answered without a crash or a hang, and stdout carries nothing but
well-formed frames.

    lsp_protocol_test.py HOSTGEN [unittest options]
"""

import json
import os
import selectors
import subprocess
import sys
import time
import unittest

HOSTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "build/hostgen"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Generous: the sanitizer build is slow, and a hang must still end the test.
TIMEOUT = 60

SERVER_NOT_INITIALIZED = -32002
PARSE_ERROR = -32700
INVALID_REQUEST = -32600
METHOD_NOT_FOUND = -32601


def frame(message):
    body = message if isinstance(message, bytes) else json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def request(id, method, params=None):
    m = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        m["params"] = params
    return m


def notification(method, params=None):
    m = {"jsonrpc": "2.0", "method": method}
    if params is not None:
        m["params"] = params
    return m


INITIALIZE = request(0, "initialize", {"capabilities": {},
                                       "initializationOptions": {"descriptions": ["*.json"]}})


class Server:
    """The server with a strict reader of what it writes."""

    def __init__(self):
        env = {k: v for k, v in os.environ.items() if k != "CARGO_MANIFEST_DIR"}
        self.proc = subprocess.Popen([HOSTGEN, "lsp"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.buffer = b""
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.proc.stdout, selectors.EVENT_READ)
        os.set_blocking(self.proc.stdout.fileno(), False)

    def send(self, data, pieces=1, pause=0.0):
        """Writes `data` in `pieces` writes, `pause` seconds apart."""
        step = max(1, len(data) // pieces)
        for i in range(0, len(data), step):
            self.proc.stdin.write(data[i:i + step])
            self.proc.stdin.flush()
            if pause:
                time.sleep(pause)

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0 or not self.selector.select(left):
            return False
        chunk = self.proc.stdout.read(1 << 20)
        if not chunk:
            return False
        self.buffer += chunk
        return True

    def read(self, timeout=TIMEOUT):
        """The next message, or None when nothing came or the output ended."""
        deadline = time.monotonic() + timeout
        while b"\r\n\r\n" not in self.buffer:
            if not self._fill(deadline):
                return None
        header, _, rest = self.buffer.partition(b"\r\n\r\n")
        lines = header.split(b"\r\n")
        # Exactly one header, as the server writes it.
        assert len(lines) == 1 and lines[0].startswith(b"Content-Length: "), header
        length = int(lines[0][len(b"Content-Length: "):])
        while len(rest) < length:
            self.buffer = header + b"\r\n\r\n" + rest
            if not self._fill(deadline):
                raise AssertionError("the output ended inside a message")
            header, _, rest = self.buffer.partition(b"\r\n\r\n")
        self.buffer = rest[length:]
        message = json.loads(rest[:length].decode("utf-8"))
        assert message.get("jsonrpc") == "2.0", message
        return message

    def answer(self, id, timeout=TIMEOUT):
        """Reads up to the response to `id`; gives it and the notifications before it."""
        seen = []
        while True:
            m = self.read(timeout)
            if m is None:
                raise AssertionError("no answer to %r; got %r" % (id, seen))
            if "id" in m and "method" not in m and m["id"] == id:
                return m, seen
            seen.append(m)

    def silent(self, timeout=0.5):
        """Nothing is written within `timeout` seconds."""
        m = self.read(timeout)
        return m is None

    def finish(self, timeout=TIMEOUT):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        code = self.proc.wait(timeout)
        rest = self.proc.stdout.read() or b""
        self.buffer += rest
        err = self.proc.stderr.read().decode("utf-8", "replace")
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.selector.close()
        # Whatever is left is whole frames.
        while self.buffer:
            assert self.read(0) is not None
        return code, err


def error_code(message):
    return message.get("error", {}).get("code")


class Lifecycle(unittest.TestCase):
    def test_requests_before_initialize_then_a_whole_session(self):
        s = Server()
        s.send(frame(request(1, "textDocument/hover", {})))
        m, _ = s.answer(1)
        self.assertEqual(error_code(m), SERVER_NOT_INITIALIZED)
        s.send(frame(notification("initialized")))
        self.assertTrue(s.silent())
        s.send(frame(INITIALIZE))
        m, _ = s.answer(0)
        caps = m["result"]["capabilities"]
        self.assertEqual(caps["positionEncoding"], "utf-16")
        self.assertEqual(caps["textDocumentSync"]["change"], 2)
        s.send(frame(request(2, "initialize", {})))
        self.assertEqual(error_code(s.answer(2)[0]), INVALID_REQUEST)
        s.send(frame(request(3, "workspace/symbol", {"query": ""})))
        self.assertEqual(error_code(s.answer(3)[0]), METHOD_NOT_FOUND)
        s.send(frame(notification("$/cancelRequest", {"id": 3})))
        s.send(frame(notification("no/such/notification", {})))
        self.assertTrue(s.silent())
        s.send(frame(request(4, "shutdown")))
        self.assertIsNone(s.answer(4)[0]["result"])
        s.send(frame(request(5, "textDocument/hover", {})))
        self.assertEqual(error_code(s.answer(5)[0]), INVALID_REQUEST)
        s.send(frame(notification("exit")))
        code, err = s.finish()
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")

    def test_exit_without_shutdown_and_the_end_of_input(self):
        s = Server()
        s.send(frame(INITIALIZE) + frame(notification("exit")))
        s.answer(0)
        self.assertEqual(s.finish()[0], 1)
        # Input that ends, anywhere: the server ends too, with status 1.
        for tail in (b"", b"Content-Length: 40\r\n\r\n{\"jsonrpc\"", b"Content-Len"):
            s = Server()
            s.send(frame(INITIALIZE) + tail)
            s.answer(0)
            code, err = s.finish()
            self.assertEqual(code, 1, (tail, err))


class MalformedInput(unittest.TestCase):
    def test_each_bad_frame_is_answered_and_the_session_goes_on(self):
        cases = [
            ("no Content-Length", b"Content-Type: x\r\n\r\n{\"a\":1}", PARSE_ERROR),
            ("a length that is no number", b"Content-Length: twelve\r\n\r\n{}", PARSE_ERROR),
            ("a header line of 100 KB", b"X-Padding: " + b"a" * 100000 + b"\r\n\r\n", PARSE_ERROR),
            ("a body that is no JSON", frame(b"{\"jsonrpc\": \"2.0\", "), PARSE_ERROR),
            ("invalid UTF-8", frame(b"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"\xff\"}"),
             PARSE_ERROR),
            ("nested 100000 deep", frame(b"[" * 100000 + b"]" * 100000), PARSE_ERROR),
            ("an array", frame(b"[]"), INVALID_REQUEST),
            ("a request without jsonrpc", frame({"id": 8, "method": "shutdown"}), INVALID_REQUEST),
        ]
        s = Server()
        s.send(frame(INITIALIZE))
        s.answer(0)
        for i, (why, data, code) in enumerate(cases):
            with self.subTest(why):
                # Each written a few bytes at a time, then a good request.
                s.send(data + frame(request(100 + i, "no/such")), pieces=7, pause=0.01)
                m = s.read()
                self.assertIsNotNone(m, why)
                self.assertEqual(error_code(m), code, (why, m))
                m, seen = s.answer(100 + i)
                self.assertEqual(error_code(m), METHOD_NOT_FOUND, why)
                self.assertEqual(seen, [], why)
        s.send(frame(request(1, "shutdown")) + frame(notification("exit")))
        s.answer(1)
        code, err = s.finish()
        self.assertEqual(code, 0, err)

    def test_a_body_over_the_limit_is_skipped_unread(self):
        s = Server()
        s.send(frame(INITIALIZE))
        s.answer(0)
        big = 64 * 1024 * 1024 + 1
        s.send(b"Content-Length: %d\r\n\r\n" % big)
        chunk = b" " * (1 << 20)
        for _ in range(big // len(chunk)):
            s.send(chunk)
        s.send(b" " * (big % len(chunk)) + frame(request(7, "shutdown")))
        m = s.read()
        self.assertEqual(error_code(m), PARSE_ERROR)
        self.assertIn("over the limit", m["error"]["message"])
        self.assertIsNone(s.answer(7)[0]["result"])
        s.send(frame(notification("exit")))
        self.assertEqual(s.finish()[0], 0)


def description(modules, functions):
    """Modules whose functions all have the export "x" but the first."""
    return {"modules": [{"name": "m%d" % m, "export": "m%d" % m, "functions": [
        {"export": "_" if i == 0 else "x", "name": "f%d_%d" % (m, i),
         "args": [{"name": "a", "type": "U32Val"}], "return": "Void"}
        for i in range(functions)]} for m in range(modules)]}


class Documents(unittest.TestCase):
    def open(self, s, text, uri="file:///w/env.json"):
        s.send(frame(notification("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "json", "version": 1, "text": text}})))

    def diagnostics(self, s):
        while True:
            m = s.read()
            self.assertIsNotNone(m, "no diagnostics")
            if m.get("method") == "textDocument/publishDiagnostics":
                # Those of the functions the test macros call, which these
                # small descriptions all lack, are not what these tests are about.
                return [d for d in m["params"]["diagnostics"] if d.get("code") != "missing-function"]

    def test_a_huge_document(self):
        # 20,000 functions (4 MB), all but the first of each module misnumbered.
        text = json.dumps(description(5, 4000), indent=1)
        s = Server()
        s.send(frame(INITIALIZE))
        s.answer(0)
        self.open(s, text)
        d = self.diagnostics(s)
        # "x" is right at position 34 of each module.
        self.assertEqual(len([x for x in d if x["code"] == "export-name"]), 5 * 3998)
        self.assertEqual(len([x for x in d if x["code"] == "module-size"]), 0)
        s.send(frame(request(2, "textDocument/hover", {
            "textDocument": {"uri": "file:///w/env.json"}, "position": {"line": 5, "character": 4}})))
        self.assertIn("result", s.answer(2)[0])
        s.send(frame(request(3, "shutdown")) + frame(notification("exit")))
        s.answer(3)
        self.assertEqual(s.finish()[0], 0)

    def test_incremental_changes_in_utf16_positions(self):
        text = ('{"modules": [{"name": "m", "export": "m", "functions": [\n'
                '  {"docs": "\U0001F600\u00e9", "export": "1", "name": "f", "args": [], '
                '"return": "Void"}\n]}]}\n')
        s = Server()
        s.send(frame(INITIALIZE))
        s.answer(0)
        self.open(s, text)
        [d] = self.diagnostics(s)
        # `  {"docs": "😀é", "export": ` is 28 UTF-16 units (31 bytes).
        self.assertEqual(d["range"], {"start": {"line": 1, "character": 28},
                                      "end": {"line": 1, "character": 31}})
        s.send(frame(notification("textDocument/didChange", {
            "textDocument": {"uri": "file:///w/env.json", "version": 2},
            "contentChanges": [{"range": d["range"], "text": '"_"'}]})))
        self.assertEqual(self.diagnostics(s), [])
        # A range past the end of its line and past the last line: clamped.
        s.send(frame(notification("textDocument/didChange", {
            "textDocument": {"uri": "file:///w/env.json", "version": 3},
            "contentChanges": [{"range": {"start": {"line": 99, "character": 0},
                                          "end": {"line": 120, "character": 5}}, "text": "x"}]})))
        [d] = self.diagnostics(s)
        self.assertEqual(d["code"], "parse")
        s.send(frame(request(4, "shutdown")) + frame(notification("exit")))
        s.answer(4)
        self.assertEqual(s.finish()[0], 0)


if __name__ == "__main__":
    unittest.main()
