// The language server in process: its framing, its positions, and the
// handler's answers to a scripted session (the real binary under a real
// client is tested by lsp_protocol_test.py and lsp_neovim_test.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint/lint.h"
#include "lsp/cursor_context.h"
#include "lsp/framing.h"
#include "lsp/json_value.h"
#include "lsp/positions.h"
#include "lsp/server.h"

namespace hostgen::cli::lsp {
namespace {

// --- Framing -------------------------------------------------------------

// The frames read from `chunks`, given to the reader one read each:
// "M:body" for a message, "X:" for a malformed header, "L:" for one over
// the limit, "E:" for the end inside a frame.
std::vector<std::string> frames(std::vector<std::string> chunks, FrameReader::Limits limits = {}) {
  // The reader pulls its input through this callback, which uses up the by-value copy of the
  // chunks. `next` is the chunk being read. A return of 0 stands for the end of the input, so a
  // chunk must not be empty: an empty one would look like the end.
  std::size_t next = 0;
  FrameReader reader(
      [&](char* into, std::size_t capacity) -> std::size_t {
        if (next == chunks.size()) return 0;
        std::string& c = chunks[next];
        // A chunk longer than the reader's buffer is handed out over several calls, and `next`
        // moves on only once the chunk is used up. One call never joins two chunks, so the splits
        // a case asks for really reach the reader.
        const std::size_t n = std::min(capacity, c.size());
        std::copy_n(c.data(), n, into);
        c.erase(0, n);
        if (c.empty()) ++next;
        return n;
      },
      limits);
  std::vector<std::string> out;
  // Only End leaves the loop. After a malformed or oversized frame the reader is asked again, so a
  // case with such a frame also tests that the reader finds the start of the next one.
  while (true) {
    FrameReader::Frame f = reader.next();
    switch (f.status) {
      case FrameReader::Status::Message:
        out.push_back("M:" + f.body);
        continue;
      case FrameReader::Status::Malformed:
        out.push_back("X:");
        continue;
      case FrameReader::Status::TooLarge:
        out.push_back("L:");
        continue;
      case FrameReader::Status::End:
        // An end between frames carries no error and adds nothing to the list, which is why the
        // case with no input expects an empty result.
        if (!f.error.empty()) out.push_back("E:");
        return out;
    }
  }
}

// Puts each byte in a chunk of its own, so that header names, line endings and bodies are all
// split across reads.
std::vector<std::string> bytewise(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

TEST(LspFraming, ReadsWhateverTheClientSends) {
  using V = std::vector<std::string>;
  const std::string two = frame("{}") + frame("[1]");
  struct Case {
    const char* why;
    V chunks;
    V expected;
    FrameReader::Limits limits{};
  };
  // Limits small enough to cross with short input: the 108 characters of the "X-Long" line exceed
  // 40 while a Content-Length line still fits, and "12345" exceeds 4 bytes while "{}" fits.
  FrameReader::Limits small;
  small.max_header_line = 40;
  small.max_body = 4;
  // In the malformed cases the lost bytes must give one "X:", not one per bad line, and the good
  // frame after them must survive. In the case without Content-Length the lost body runs straight
  // into the next header with no line break between. Thirty nines do not fit a 64-bit integer, and
  // the length is expected to count as malformed, not as too large.
  const Case cases[] = {
      {"two in one read", {two}, {"M:{}", "M:[1]"}},
      {"one byte per read", bytewise(two), {"M:{}", "M:[1]"}},
      {"headers in any case, others ignored, LF endings",
       {"content-type: x\ncontent-LENGTH:  2 \n\n{}"},
       {"M:{}"}},
      {"no Content-Length: skipped to the next frame",
       {"Content-Type: a\r\n\r\n{\"x\":1}" + frame("{}")},
       {"X:", "M:{}"}},
      {"a length that is no number",
       {"Content-Length: -1\r\n\r\n{}\n" + frame("{}")},
       {"X:", "M:{}"}},
      {"a line that is no header", {"hello\r\n\r\n" + frame("{}")}, {"X:", "M:{}"}},
      {"a header line over the limit",
       {"X-Long: " + std::string(100, 'a') + "\r\n\r\n\n" + frame("{}")},
       {"X:", "M:{}"},
       small},
      {"a body over the limit is skipped", {frame("12345") + frame("{}")}, {"L:", "M:{}"}, small},
      {"a length with 30 digits",
       {"Content-Length: " + std::string(30, '9') + "\r\n\r\n" + frame("{}")},
       {"X:", "M:{}"}},
      {"blank lines between frames", {"\r\n\r\n" + two}, {"M:{}", "M:[1]"}},
      {"the end inside a body", {"Content-Length: 10\r\n\r\n{}"}, {"E:"}},
      {"the end inside a header", {"Content-Length: 10\r\n"}, {"E:"}},
      {"nothing at all", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames(c.chunks, c.limits), c.expected) << c.why;
}

// --- Positions -----------------------------------------------------------

TEST(LspPositions, CountUtf16UnitsOnLinesOfEveryEnding) {
  // "é" is 2 bytes and 1 unit, "😀" 4 bytes and 2 units.
  const std::string text =
      "a\xc3\xa9"
      "b\r\n\xf0\x9f\x98\x80x\ry\nlast";
  // The literal is split before "b" because a hex escape takes in all the hex digits that follow
  // it, and "b" is one. The lines start at bytes 0, 6, 12 and 14 of 18: "\r\n" ends one line, not
  // two, and a lone "\r" ends one as well.
  const LineMap map(text);
  EXPECT_EQ(map.line_count(), 4u);
  struct Case {
    Position at;
    std::size_t offset;
  };
  const Case cases[] = {
      {{0, 0}, 0},  {{0, 1}, 1},  {{0, 2}, 3},
      {{0, 3}, 4},  {{0, 99}, 4},  // past the line's end: its end, before "\r\n"
      {{1, 0}, 6},  {{1, 1}, 6},   // inside the surrogate pair: the character's start
      {{1, 2}, 10}, {{1, 3}, 11}, {{2, 0}, 12},
      {{2, 1}, 13}, {{3, 4}, 18}, {{9, 0}, 18},  // past the last line: the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.offset(c.at), c.offset) << c.at.line << ":" << c.at.character;
  }
  // The way back, from byte to position. Offset 7 lies inside the emoji's four bytes and gives the
  // emoji's start, character 0. Clamped positions such as {0, 99} are left out because they have
  // no way back.
  const Case back[] = {{{0, 2}, 3}, {{1, 2}, 10}, {{1, 0}, 7}, {{2, 1}, 13}, {{3, 4}, 18}};
  for (const Case& c : back) {
    const Position p = map.position(c.offset);
    EXPECT_EQ(p.line, c.at.line) << c.offset;
    EXPECT_EQ(p.character, c.at.character) << c.offset;
  }
}

TEST(LspCursorContext, FindsTheRecordAndRoleInHalfTypedText) {
  struct Case {
    const char* text;  // the cursor is at its end
    // Empty when the path of keys down to the cursor leads to no known record, as under "other",
    // or when there is no object at all.
    std::string_view record;
    CursorContext::Role role;
    const char* key;
    bool in_string;
  };
  using R = CursorContext::Role;
  // The texts stop mid-document, so none of them is complete JSON and the context has to come from
  // what stands before the cursor. The "docs" case puts a comma, escaped quotes and open brackets
  // inside a string: if they counted as structure, the record found after them would be wrong.
  const Case cases[] = {
      {R"({"mod)", "Root", R::Key, "", true},
      {R"({"modules": [{"name": "m", )", "Module", R::Key, "", false},
      {R"({"modules": [{"functions": [{"args": [{"name": "a", "type": "U3)", "Arg", R::Value,
       "type", true},
      {R"({"modules": [{"functions": [{"args": [], "return": )", "Function", R::Value, "return",
       false},
      {R"({"modules": [{"functions": [{"docs": "a, \"b\" {[", "ret)", "Function", R::Key, "", true},
      {R"({"other": [{"x": )", "", R::Value, "x", false},
      {R"([1, 2)", "", R::None, "", false},
  };
  for (const Case& c : cases) {
    const CursorContext got = cursor_context(c.text, std::string_view(c.text).size());
    EXPECT_EQ(got.record, c.record) << c.text;
    EXPECT_EQ(got.role, c.role) << c.text;
    EXPECT_EQ(got.key, c.key) << c.text;
    EXPECT_EQ(got.in_string, c.in_string) << c.text;
  }
}

TEST(LspUris, PathsAndPatterns) {
  // Percent escapes are decoded, the slash before a drive letter is dropped, and a URI of another
  // scheme comes back unchanged, so an unsaved buffer still has a name.
  EXPECT_EQ(path_of_uri("file:///a/b%20c.json"), "/a/b c.json");
  EXPECT_EQ(path_of_uri("file:///C:/x/env.json"), "C:/x/env.json");
  EXPECT_EQ(path_of_uri("untitled:1"), "untitled:1");
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  // A pattern without a slash is held against the file name at any depth, and against the whole of
  // it, so "env.json" does not match "env.json.bak". A single star stops at a slash, while a
  // double star crosses directories. The last case has many stars and no "b" to find, which makes
  // a matcher that tries every split do a great deal of work.
  const Case cases[] = {
      {"env.json", "/w/env.json", true},
      {"*.json", "/w/a/x.json", true},
      {"env.json", "/w/env.json.bak", false},
      {"**/interface/*.json", "/w/interface/a.json", true},
      {"/w/*/env.json", "/w/a/b/env.json", false},
      {"/w/**/env.json", "/w/a/b/env.json", true},
      {"e?v.json", "/w/env.json", true},
      {"*a*a*a*a*b", "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_glob(c.pattern, c.path), c.match) << c.pattern;
}

// --- The handler -----------------------------------------------------------

class Session {
 public:
  // The callback captures `this`, so a Session has to stay where it was built: the server of a
  // copied or moved one would still write to the first one's `sent_`.
  Session() : server_([this](std::string body) { sent_.push_back(parse_json(body)); }) {}

  // Sends one message and gives what the server sent back.
  std::vector<Value> send(const std::string& body) {
    // Clearing drops what an earlier message left and also puts the vector, moved from by the last
    // call, back into a known state. The tests rely on the server having sent its answers by the
    // time `handle` returns.
    sent_.clear();
    server_.handle(body);
    return std::move(sent_);
  }
  // The method and the parameters are spliced in as they stand, so `params` must already be JSON
  // text. Text that needs escaping goes through `write_json` first, as in `open_params`.
  std::vector<Value> request(int id, const std::string& method, const std::string& params = "{}") {
    return send(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
                R"(","params":)" + params + "}");
  }
  // Without an id the message is a notification and gets no answer, but the server may still send
  // something of its own, such as published diagnostics.
  std::vector<Value> notify(const std::string& method, const std::string& params = "{}") {
    return send(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}");
  }
  // The pattern makes every .json file that a test opens a description. Without one, a file such
  // as package.json is not checked, as OnlyDescriptionsAreChecked shows.
  void initialize() {
    request(0, "initialize",
            R"({"capabilities":{},"initializationOptions":{"descriptions":["*.json"]}})");
    notify("initialized");
  }
  Server& server() { return server_; }

 private:
  // Declared before `server_`, so it is built first and destroyed last, and the callback has a
  // live vector for as long as the server exists.
  std::vector<Value> sent_;
  Server server_;
};

// The error code of the one answer, or 0 for a result; -1 when the server
// sent no single message.
int answer_code(const std::vector<Value>& sent) {
  // The check is on the count alone: a single notification from the server has no "error" and
  // would give 0 too. Callers therefore use this where an answer or silence is expected.
  if (sent.size() != 1) return -1;
  const Value* error = sent[0].find("error");
  if (error == nullptr) return 0;
  // A code that is no integer becomes 1, which can be mistaken neither for a result nor for
  // silence.
  return static_cast<int>(error->find("code")->as_int().value_or(1));
}

TEST(LspServer, LifecycleAndMalformedMessages) {
  Session s;
  struct Case {
    const char* why;
    std::string body;
    int code;  // -1: no answer at all
  };
  // These run in order on one session that is not yet initialized. The 5000 brackets are balanced,
  // so that only their depth can be the reason for the parse error.
  const Case before[] = {
      {"a request before initialize",
       R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})",
       kServerNotInitialized},
      {"a notification before initialize", R"({"jsonrpc":"2.0","method":"initialized"})", -1},
      {"no JSON", "{\"jsonrpc\":", kParseError},
      {"nested past the reader's limit", std::string(5000, '[') + std::string(5000, ']'),
       kParseError},
      {"not an object", "[1,2]", kInvalidRequest},
      {"an id that is an object", R"({"jsonrpc":"2.0","id":{},"method":"initialize"})",
       kInvalidRequest},
      {"no jsonrpc", R"({"id":1,"method":"initialize"})", kInvalidRequest},
      {"no method", R"({"jsonrpc":"2.0","id":1})", kInvalidRequest},
      {"a response to the server", R"({"jsonrpc":"2.0","id":1,"result":null})", -1},
      {"params neither object nor array",
       R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":3})", kInvalidParams},
  };
  for (const Case& c : before) EXPECT_EQ(answer_code(s.send(c.body)), c.code) << c.why;
  // Succeeds only if none of the rejected initialize messages above, such as the one with params
  // 3, has already counted as the first.
  EXPECT_EQ(answer_code(s.request(1, "initialize")), 0);
  EXPECT_EQ(answer_code(s.request(2, "initialize")), kInvalidRequest);
  EXPECT_EQ(answer_code(s.request(3, "no/such/method")), kMethodNotFound);
  // A request has an id and so must be answered even under the "$/" prefix, whereas the unknown
  // notification below is dropped in silence.
  EXPECT_EQ(answer_code(s.request(4, "$/unknown")), kMethodNotFound);
  EXPECT_EQ(answer_code(s.notify("no/such/notification")), -1);
  EXPECT_EQ(answer_code(s.request(5, "textDocument/hover", "{}")), kInvalidParams);
  // A document nobody opened: nothing to say, no error.
  EXPECT_EQ(
      answer_code(s.request(
          6, "textDocument/hover",
          R"({"textDocument":{"uri":"file:///none.json"},"position":{"line":0,"character":0}})")),
      0);
  // The id comes back as it was sent.
  std::vector<Value> sent = s.send(R"({"jsonrpc":"2.0","id":"s-1","method":"shutdown"})");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].find("id")->as_string(), "s-1");
  // The same call gave kInvalidParams before the shutdown, so the server's state is checked before
  // the parameters.
  EXPECT_EQ(answer_code(s.request(7, "textDocument/hover", "{}")), kInvalidRequest);
  // Shutdown only prepares the end. The process is done at "exit", with code 0 after a shutdown
  // and, as the second session shows, 1 without one.
  EXPECT_FALSE(s.server().exited());
  s.notify("exit");
  EXPECT_TRUE(s.server().exited());
  EXPECT_EQ(s.server().exit_code(), 0);

  Session t;
  t.initialize();
  t.notify("exit");
  EXPECT_EQ(t.server().exit_code(), 1);
}

// Function "a" is exported as "_" and takes no number, so "b" should be "0" and "c" should be "1";
// they carry "1" and "2". The emoji stands before the export of "b" so that its column differs
// between bytes and UTF-16 units.
const char* const kBroken =
    "{\n"
    "  \"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n"
    "    {\"export\": \"_\", \"name\": \"a\", \"args\": [], \"return\": \"Void\"},\n"
    "    {\"docs\": \"\xf0\x9f\x98\x80\", \"export\": \"1\", \"name\": \"b\", \"args\": [], "
    "\"return\": "
    "\"Void\"},\n"
    "    {\"export\": \"2\", \"name\": \"c\", \"args\": [], \"return\": \"Void\"}\n"
    "  ]}]\n"
    "}\n";

// The text is written as a JSON string, which escapes its quotes and line breaks. The URI is not
// escaped.
std::string open_params(const std::string& text, const char* uri = "file:///w/env.json") {
  return R"({"textDocument":{"uri":")" + std::string(uri) +
         R"(","languageId":"json","version":1,"text":)" + write_json(Value(text)) + "}}";
}

// The diagnostics published, without those of the functions the test macros
// call, which these small descriptions all lack.
Value diagnostics_of(const std::vector<Value>& sent) {
  // Takes the first publication among the messages. An empty array means that diagnostics were
  // published and none was kept; a default Value means that nothing was published.
  for (const Value& m : sent) {
    if (m.string_at("method") ==
        std::optional<std::string_view>("textDocument/publishDiagnostics")) {
      Value kept = Value::array();
      for (const Value& d : m.find("params")->find("diagnostics")->items()) {
        if (d.string_at("code") != std::optional<std::string_view>("missing-function")) {
          kept.items().push_back(d);
        }
      }
      return kept;
    }
  }
  return Value();
}

// check's diagnostics of a text, without those of the functions the test
// macros call.
std::vector<Diagnostic> checked_of(const std::string& file, const std::string& text) {
  std::vector<Diagnostic> kept;
  for (Diagnostic& d : lint::check_text(file, text).diagnostics) {
    if (d.code != "missing-function") kept.push_back(std::move(d));
  }
  return kept;
}

// The text with a list of LSP TextEdits applied.
std::string apply(const std::string& text, const Value& edits) {
  // The positions of all the edits refer to the text before any of them, so they are turned into
  // byte offsets first and the replacing comes after.
  const LineMap map(text);
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::vector<std::string> replacements;
  for (const Value& e : edits.items()) {
    auto pos = [&](const Value& p) {
      return map.offset(Position{static_cast<std::size_t>(*p.find("line")->as_int()),
                                 static_cast<std::size_t>(*p.find("character")->as_int())});
    };
    ranges.emplace_back(pos(*e.find("range")->find("start")), pos(*e.find("range")->find("end")));
    replacements.push_back(e.find("newText")->as_string());
  }
  std::string out = text;
  // Going from the last edit to the first keeps the earlier offsets right even when a replacement
  // changes the length. This needs the edits in ascending order and without overlap.
  for (std::size_t i = ranges.size(); i-- > 0;) {
    out.replace(ranges[i].first, ranges[i].second - ranges[i].first, replacements[i]);
  }
  return out;
}

TEST(LspServer, DiagnosticsAndTheRenumberingAction) {
  Session s;
  s.initialize();
  std::vector<Value> sent = s.notify("textDocument/didOpen", open_params(kBroken));
  const Value diagnostics = diagnostics_of(sent);
  // One for "b" and one for "c".
  ASSERT_EQ(diagnostics.items().size(), 2u);
  const Value first = diagnostics.items()[0];
  EXPECT_EQ(first.string_at("code"), std::optional<std::string_view>("export-name"));
  // The same message as check's.
  const std::vector<Diagnostic> checked = checked_of("/w/env.json", kBroken);
  EXPECT_EQ(first.find("message")->as_string(),
            checked[0].message + "\nhelp: its position makes it \"0\"");
  // Line 3, after the emoji's two UTF-16 units: `    {"docs": "😀", "export": ` is 29
  // units (31 bytes).
  const Value& start = *first.find("range")->find("start");
  EXPECT_EQ(start.find("line")->as_int(), 3);
  EXPECT_EQ(start.find("character")->as_int(), 29);
  // The range takes in the quotes: 29 plus the three characters of "1" is 32. A text that replaces
  // it must bring its own quotes.
  EXPECT_EQ(first.find("range")->find("end")->find("character")->as_int(), 32);
  EXPECT_EQ(first.find("severity")->as_int(), 1);

  // The context lists no diagnostics, so the server has to find the actions from the range and its
  // own copy of the document.
  sent = s.request(2, "textDocument/codeAction",
                   R"({"textDocument":{"uri":"file:///w/env.json"},"range":)" +
                       write_json(*first.find("range")) + R"(,"context":{"diagnostics":[]}})");
  ASSERT_EQ(answer_code(sent), 0);
  const Value actions = *sent[0].find("result");
  ASSERT_EQ(actions.items().size(), 2u);
  // The range touches only the export of "b", yet the action changes "c" too: with "b" alone set
  // to "0", "c" would still be "2" in position 1.
  const Value& renumber = actions.items()[0];
  EXPECT_EQ(renumber.string_at("kind"), std::optional<std::string_view>("quickfix"));
  EXPECT_EQ(renumber.string_at("title"),
            std::optional<std::string_view>(
                R"(Renumber the exports of module "m" by position (2 changes))"));
  const Value& edits = *renumber.find("edit")->find("changes")->find("file:///w/env.json");
  const std::string fixed = apply(kBroken, edits);
  EXPECT_TRUE(checked_of("f.json", fixed).empty());
  // Only the two export values changed.
  EXPECT_EQ(fixed.size(), std::string(kBroken).size());
  EXPECT_EQ(actions.items()[1].string_at("kind"), std::optional<std::string_view>("source.fixAll"));
  // context.only filters the kinds.
  sent = s.request(3, "textDocument/codeAction",
                   R"({"textDocument":{"uri":"file:///w/env.json"},"range":)" +
                       write_json(*first.find("range")) +
                       R"(,"context":{"diagnostics":[],"only":["source"]}})");
  // Kinds are hierarchical, so "source" lets through "source.fixAll" and drops the quick fix.
  ASSERT_EQ(sent[0].find("result")->items().size(), 1u);

  // An incremental change that writes the fix: no diagnostics left.
  const Value change = Value::object({{"range", *first.find("range")}, {"text", "\"0\""}});
  Value params = Value::object(
      {{"textDocument", Value::object({{"uri", "file:///w/env.json"}, {"version", 2}})}});
  // Changes in one notification apply in turn, each to the text the one before it left. This range
  // still holds after the first change because that one is on another line and adds no line break.
  const Value second_range = *diagnostics.items()[1].find("range");
  params.add("contentChanges",
             Value::array({change, Value::object({{"range", second_range}, {"text", "\"1\""}})}));
  sent = s.notify("textDocument/didChange", write_json(params));
  EXPECT_TRUE(diagnostics_of(sent).items().empty()) << write_json(diagnostics_of(sent));
  // A full replacement brings one back.
  sent = s.notify(
      "textDocument/didChange",
      R"({"textDocument":{"uri":"file:///w/env.json","version":3},"contentChanges":[{"text":"{}"}]})");
  // An empty object is valid JSON but no description, and that is reported under the code "parse"
  // too.
  ASSERT_EQ(diagnostics_of(sent).items().size(), 1u);
  EXPECT_EQ(diagnostics_of(sent).items()[0].string_at("code"),
            std::optional<std::string_view>("parse"));
  // Closing clears them.
  sent = s.notify("textDocument/didClose", R"({"textDocument":{"uri":"file:///w/env.json"}})");
  // Closing must send an empty list. Sending nothing would leave the old diagnostics showing in
  // the client.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(diagnostics_of(sent).items().empty());
}

// A misspelt member's quick fix renames just its key; an uncertain type
// gets no action.
TEST(LspServer, QuickFixesAreTheCertainSuggestions) {
  Session s;
  s.initialize();
  const std::string text =
      "{\"modules\": [{\"name\": \"m\", \"export\": \"m\", \"functions\": [\n"
      "  {\"export\": \"_\", \"name\": \"f\", \"args\": [{\"name\": \"a\", \"type\": "
      "\"X32Val\"}],\n"
      "   \"return\": \"Void\", \"dcos\": \"d\"}]}]}\n";
  s.notify("textDocument/didOpen", open_params(text));
  // The range runs from the start of the text to the empty line after its last line break, so the
  // unknown type "X32Val" is inside it and its missing action is not a matter of range.
  std::vector<Value> sent = s.request(
      2, "textDocument/codeAction",
      R"({"textDocument":{"uri":"file:///w/env.json"},"range":{"start":{"line":0,"character":0},)"
      R"("end":{"line":3,"character":0}},"context":{"diagnostics":[],"only":["quickfix"]}})");
  ASSERT_EQ(answer_code(sent), 0);
  const Value actions = *sent[0].find("result");
  ASSERT_EQ(actions.items().size(), 1u) << write_json(actions);
  EXPECT_EQ(actions.items()[0].string_at("title"),
            std::optional<std::string_view>(R"(Rename member "dcos" to "docs")"));
  const Value& edits =
      *actions.items()[0].find("edit")->find("changes")->find("file:///w/env.json");
  // Built without the server's edit. The six characters are the key with its quotes; its value "d"
  // has to stay as it is.
  std::string expected = text;
  expected.replace(expected.find("\"dcos\""), 6, "\"docs\"");
  EXPECT_EQ(apply(text, edits), expected);
}

TEST(LspServer, OnlyDescriptionsAreChecked) {
  Session s;
  // Not the `initialize` helper, whose "*.json" pattern would match package.json.
  s.request(1, "initialize", R"({"capabilities":{}})");
  // No pattern names it and it declares no schema.
  EXPECT_TRUE(
      s.notify("textDocument/didOpen", open_params("{}", "file:///w/package.json")).empty());
  // A setting that names it: checked from then on.
  const std::vector<Value> named =
      s.notify("workspace/didChangeConfiguration",
               R"({"settings":{"hostgen":{"descriptions":["package.json"]}}})");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].find("params")->string_at("uri"),
            std::optional<std::string_view>("file:///w/package.json"));
  const std::string declared =
      R"({"$schema": "../schema/host-interface.schema.json", "modules": 1})";
  // This opens env.json while the setting names just package.json, so it is the "$schema" member
  // that gets it checked.
  const Value d = diagnostics_of(s.notify("textDocument/didOpen", open_params(declared)));
  ASSERT_EQ(d.items().size(), 1u);  // modules is no list; "$schema" is no unknown member
  EXPECT_EQ(d.items()[0].string_at("code"), std::optional<std::string_view>("parse"));
}

TEST(LspServer, HoverAndCompletion) {
  Session s;
  s.initialize();
  const std::string text =
      "{\"modules\": [{\"name\": \"ctx\", \"export\": \"x\", \"functions\": [\n"
      "  {\"export\": \"_\", \"name\": \"put\", \"args\": [{\"name\": \"v\", \"type\": "
      "\"U32Val\"}],\n"
      "   \"return\": \"Void\", \"docs\": \"Puts it.\", \"min_supported_protocol\": 20},\n"
      "  {\"export\": \"0\", \"name\": \"get\", \"args\": [], \"return\": \"U32Val\"}\n"
      "]}]}\n";
  s.notify("textDocument/didOpen", open_params(text));
  auto hover = [&](int line, int character) {
    std::vector<Value> sent =
        s.request(9, "textDocument/hover",
                  R"({"textDocument":{"uri":"file:///w/env.json"},"position":{"line":)" +
                      std::to_string(line) + R"(,"character":)" + std::to_string(character) + "}}");
    // A null result means that there is nothing to show and becomes an empty string, which differs
    // from any real hover text.
    const Value* result = sent.at(0).find("result");
    return result->is_null() ? std::string() : result->find("contents")->find("value")->as_string();
  };
  const std::string on_function = hover(1, 20);
  EXPECT_NE(on_function.find("`ctx.put`"), std::string::npos) << on_function;
  EXPECT_NE(on_function.find("export `x._`"), std::string::npos) << on_function;
  // The empty place between the commas is the maximum protocol, which this function does not set;
  // for the same reason the text below says "20 and later".
  EXPECT_NE(on_function.find(R"({ "_", 20u32, , fn put(v: U32Val) -> Void })"), std::string::npos)
      << on_function;
  EXPECT_NE(on_function.find("Protocol: 20 and later"), std::string::npos);
  EXPECT_NE(on_function.find("Puts it."), std::string::npos);
  // The opening quote of "U32Val" is character 64, so this is its first letter. The two uses are
  // the argument of put and the return of get.
  const std::string on_type = hover(1, 65);
  EXPECT_NE(on_type.find("Used 2 times"), std::string::npos) << on_type;
  EXPECT_NE(on_type.find("argument `v` of `ctx.put`"), std::string::npos);
  EXPECT_NE(on_type.find("returned by `ctx.get`"), std::string::npos);
  EXPECT_EQ(hover(0, 1), "");  // the root object is no function

  // Replaces the whole document with the half-typed text and asks for completion at its end. What
  // the change itself publishes is thrown away when `sent` is assigned again.
  auto labels = [&](const std::string& typed) {
    std::vector<Value> sent = s.notify(
        "textDocument/didChange",
        R"({"textDocument":{"uri":"file:///w/env.json","version":5},"contentChanges":[{"text":)" +
            write_json(Value(typed)) + "}]}");
    // The end is converted to a line and a UTF-16 character, as the protocol counts them, so that
    // the typed text may hold line breaks or wider characters.
    const LineMap map(typed);
    const Position end = map.position(typed.size());
    sent = s.request(10, "textDocument/completion",
                     R"({"textDocument":{"uri":"file:///w/env.json"},"position":{"line":)" +
                         std::to_string(end.line) + R"(,"character":)" +
                         std::to_string(end.character) + "}}");
    std::vector<std::string> out;
    for (const Value& item : sent.at(0).find("result")->items())
      out.push_back(item.find("label")->as_string());
    return out;
  };
  const std::vector<std::string> keys = labels(R"({"modules": [{"functions": [{"name": "f", ")");
  // "name" is not offered because the object already has it. The comparison also fixes the order
  // of the rest.
  EXPECT_EQ(keys, (std::vector<std::string>{"export", "args", "return", "docs",
                                            "min_supported_protocol", "max_supported_protocol"}));
  const std::vector<std::string> types =
      labels(R"({"modules": [{"functions": [{"args": [{"name": "a", "type": "U)");
  EXPECT_NE(std::find(types.begin(), types.end(), "U32Val"), types.end());
  // Offered although "U" has been typed: the list is not narrowed to that prefix.
  EXPECT_NE(std::find(types.begin(), types.end(), "I64Val"), types.end());
  // A module's name is free text, so there is nothing to suggest.
  EXPECT_TRUE(labels(R"({"modules": [{"name": ")").empty());
}

}  // namespace
}  // namespace hostgen::cli::lsp
