// The language server's message handling over arbitrary bytes, two ways:
// as the byte stream a client writes (frames read in reads of a size the
// input picks), and as a document opened, edited and asked about.
//
// Invariants: nothing crashes or hangs; everything the server sends is a
// JSON-RPC 2.0 object; every request gets exactly one answer with its id
// and a notification none; a position the server gives maps back to a
// character boundary of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "lsp/framing.h"
#include "lsp/json_value.h"
#include "lsp/positions.h"
#include "lsp/server.h"

namespace {

using namespace hostgen::cli::lsp;

struct Session {
  std::vector<Value> sent;
  Server server{[this](std::string body) {
    Value v;
    try {
      v = parse_json(body);
    } catch (const hostgen::json::Error& e) {
      hostgen::fuzz::fail("the server sent no JSON", body);
    }
    hostgen::fuzz::check(
        v.is_object() && v.string_at("jsonrpc") == std::optional<std::string_view>("2.0"),
        "the server sent no JSON-RPC 2.0 object", body);
    sent.push_back(std::move(v));
  }};

  // Handles one body and checks the answers to it.
  void handle(const std::string& body) {
    sent.clear();
    server.handle(body);
    // The id of a well-formed request, if the body is one.
    const Value* id = nullptr;
    Value message;
    try {
      message = parse_json(body);
      if (message.is_object()) id = message.find("id");
    } catch (const hostgen::json::Error&) {
    }
    std::size_t answers = 0;
    for (const Value& m : sent) answers += m.find("method") == nullptr;
    const bool request = id != nullptr && message.find("method") != nullptr &&
                         (id->is_string() || id->as_int().has_value());
    if (request) hostgen::fuzz::check(answers == 1, "a request not answered exactly once", body);
    const bool notification =
        message.is_object() && id == nullptr && message.find("method") != nullptr &&
        message.string_at("jsonrpc") == std::optional<std::string_view>("2.0");
    if (notification) hostgen::fuzz::check(answers == 0, "a notification answered", body);
  }
};

std::string request(int id, const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
         R"(","params":)" + params + "}";
}

std::string position(const LineMap& map, std::size_t offset) {
  const Position p = map.position(offset);
  return R"({"line":)" + std::to_string(p.line) + R"(,"character":)" + std::to_string(p.character) +
         "}";
}

void as_stream(std::string_view data) {
  Session s;
  const std::size_t chunk = data.empty() ? 1 : 1 + static_cast<unsigned char>(data[0]) % 13;
  std::string_view rest = data;
  FrameReader::Limits limits;
  limits.max_header_line = 256;
  limits.max_body = 1 << 16;
  FrameReader reader(
      [&](char* into, std::size_t capacity) {
        const std::size_t n = std::min({chunk, capacity, rest.size()});
        std::copy_n(rest.data(), n, into);
        rest.remove_prefix(n);
        return n;
      },
      limits);
  // Initialized first, so that the input reaches the documents.
  s.handle(request(0, "initialize", R"({"initializationOptions":{"descriptions":["*"]}})"));
  for (int frames = 0; frames < 10000; ++frames) {
    FrameReader::Frame f = reader.next();
    if (f.status == FrameReader::Status::End) break;
    if (f.status == FrameReader::Status::Message) {
      s.handle(f.body);
    } else {
      s.sent.clear();
      s.server.frame_error(f.error);
      hostgen::fuzz::check(s.sent.size() == 1, "a bad frame not answered once");
    }
    if (s.server.exited()) break;
  }
}

void as_document(std::string_view data) {
  Session s;
  const std::string text(data);
  const LineMap map(text);
  s.handle(request(0, "initialize", R"({"initializationOptions":{"descriptions":["*.json"]}})"));
  const std::string uri = R"({"uri":"file:///f.json"})";
  s.handle(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///f.json","version":1,"text":)" +
      write_json(Value(text)) + "}}}");
  // Diagnostics' ranges lie in the text, at character boundaries.
  for (const Value& m : s.sent) {
    const Value* params = m.find("params");
    const Value* list = params != nullptr ? params->find("diagnostics") : nullptr;
    if (list == nullptr) continue;
    for (const Value& d : list->items()) {
      const Value& start = *d.find("range")->find("start");
      const std::size_t at =
          map.offset(Position{static_cast<std::size_t>(*start.find("line")->as_int()),
                              static_cast<std::size_t>(*start.find("character")->as_int())});
      hostgen::fuzz::check(at <= text.size(), "a diagnostic past the text");
      const Position back = map.position(at);
      hostgen::fuzz::check(map.offset(back) == at, "a position that does not map back");
    }
  }
  int id = 1;
  for (std::size_t k = 0; k <= 4; ++k) {
    const std::size_t offset = text.size() * k / 4;
    const std::string at = position(map, offset);
    const std::string doc = R"({"textDocument":)" + uri + R"(,"position":)" + at + "}";
    s.handle(request(id++, "textDocument/hover", doc));
    s.handle(request(id++, "textDocument/completion", doc));
    s.handle(request(id++, "textDocument/codeAction",
                     R"({"textDocument":)" + uri + R"(,"range":{"start":)" + at + R"(,"end":)" +
                         position(map, text.size()) + R"(},"context":{"diagnostics":[]}})"));
  }
  // An incremental edit that moves the middle third to the front.
  const std::size_t third = text.size() / 3;
  s.handle(
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///f.json","version":2},"contentChanges":[{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"text":)" +
      write_json(Value(text.substr(third, third))) + R"(},{"range":{"start":)" +
      position(map, third) + R"(,"end":)" + position(map, 2 * third) + R"(},"text":""}]}})");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  as_stream(input);
  as_document(input);
  return 0;
}
