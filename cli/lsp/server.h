// The language server for host-interface descriptions, one JSON-RPC
// message at a time: the transport (lsp_command.cpp) hands it each frame's
// body and sends what it gives back.
//
// It answers every request exactly once and never a notification;
// requests before `initialize` get ServerNotInitialized, unknown methods
// MethodNotFound, malformed messages ParseError or InvalidRequest. For the
// documents it is told about (open, changed in full or incrementally,
// closed) that are descriptions (they declare the schema, or a pattern of
// the "descriptions" option or setting names them), it publishes `check`'s diagnostics and
// offers `check --fix`'s fixes as code actions, hovers for functions and
// type names, and completion of type and member names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fix/fixes.h"
#include "fix/json_tree.h"
#include "lint/lint.h"
#include "lsp/json_value.h"
#include "lsp/positions.h"

namespace hostgen::cli::lsp {

// JSON-RPC and LSP error codes.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
};

// What the server knows of one open document.
struct Document {
  std::string uri;
  std::string path;  // the file the URI names, as messages quote it
  std::int64_t version = 0;
  std::string text;
  bool description = false;  // checked at all
  // Of the current text, made when first asked for after a change.
  struct Analysis {
    lint::CheckResult check;
    std::vector<fix::Fix> fixes;
    std::optional<fix::JsonTree> tree;
  };
  std::unique_ptr<Analysis> analysis;
  std::unique_ptr<LineMap> lines;
  // The last description that loaded, for completing type names while
  // the text does not load.
  std::vector<std::string> known_types;
};

class Server {
 public:
  // Called with the body of each message to send.
  using Send = std::function<void(std::string)>;
  explicit Server(Send send, std::string version = "");

  // One message as a frame's body.
  void handle(std::string_view body);
  // A frame that could not be read (malformed header, oversized body).
  void frame_error(const std::string& why);

  // After `exit`: the process's status (0 when `shutdown` came first).
  bool exited() const { return exit_code_.has_value(); }
  int exit_code() const { return exit_code_.value_or(1); }

 private:
  void dispatch(const Value& message);
  void request(const Value& id, const std::string& method, const Value* params);
  void notification(const std::string& method, const Value* params);
  void respond(const Value& id, Value result);
  void respond_error(const Value& id, int code, std::string message);
  void notify(std::string method, Value params);

  Value initialize(const Value* params);
  // Takes the "descriptions" patterns of `options`, if it has them.
  bool read_patterns(const Value& options);
  void did_open(const Value& params);
  void did_change(const Value& params);
  void did_close(const Value& params);
  Value code_actions(Document& doc, const Value& params);
  Value hover(Document& doc, const Value& params);
  Value completion(Document& doc, const Value& params);

  // The document a request's textDocument.uri names, or nullptr.
  Document* document(const Value* params);
  Document::Analysis& analysis(Document& doc);
  LineMap& lines(Document& doc);
  bool is_description(const std::string& path, std::string_view text) const;
  void publish(Document& doc);
  Value range(Document& doc, std::size_t begin, std::size_t end);
  Value text_edit(Document& doc, const fix::Edit& edit);
  Value lsp_diagnostic(Document& doc, const Diagnostic& d);

  Send send_;
  std::string version_;
  enum class State { Uninitialized, Running, ShutDown } state_ = State::Uninitialized;
  std::optional<int> exit_code_;
  std::vector<std::string> patterns_;  // file names taken as descriptions
  std::map<std::string, Document> documents_;
};

// The file a `file:` URI names, percent-escapes decoded
// ("file:///a/b%20c.json" -> "/a/b c.json"; "file:///C:/x" -> "C:/x");
// any other URI as it is.
std::string path_of_uri(std::string_view uri);

// The position a protocol object `{"line": L, "character": C}` gives;
// absent when `v` is no such object (missing, negative or not integers).
std::optional<Position> position_at(const Value* v);

// Whether `path` matches `pattern`: `*` any characters but '/', `**` any
// characters, `?` one; a pattern without '/' is matched against the file's
// name alone.
bool matches_glob(std::string_view pattern, std::string_view path);

}  // namespace hostgen::cli::lsp
