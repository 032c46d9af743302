/*
 * Turns each JSON-RPC message into state changes and outgoing messages. The body is parsed, its
 * envelope checked, and requests are split from notifications; a state of uninitialized, running
 * or shut down decides what is let through. Open, change and close notifications maintain a map of
 * documents keyed by URI. Each document holds its text plus a line index and an analysis, both
 * built on demand, and both must be dropped when the text changes. Opening or changing a
 * description publishes its diagnostics, and feature requests are passed the stored document.
 */
#include "lsp/server.h"

#include <algorithm>
#include <exception>
#include <new>

#include "hostgen.h"

namespace hostgen::cli::lsp {
namespace {

// The schema the shipped descriptions name in "$schema".
constexpr std::string_view kSchemaName = "host-interface.schema.json";

// Gives -1 for a character that is no hex digit, which the URI decoder uses to tell a real escape
// from a plain '%'.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null and fractional ids are refused, so an id that passes can be echoed in the reply unchanged.
bool is_id(const Value& v) {
  return v.is_string() || (v.is_number() && v.as_int().has_value());
}

// A member that must be an object; nullptr when absent or not one.
const Value* object_at(const Value* v, std::string_view key) {
  // Accepting nullptr lets lookups be chained, as for settings.hostgen, with a single check at the
  // end.
  if (v == nullptr) return nullptr;
  const Value* m = v->find(key);
  return m != nullptr && m->is_object() ? m : nullptr;
}

struct Range {
  Position start, end;
};
// Gives a range only when both ends are valid, so a change with a malformed range is skipped
// instead of being applied at a guessed place.
std::optional<Range> range_at(const Value* v) {
  if (v == nullptr || !v->is_object()) return std::nullopt;
  auto start = position_at(v->find("start"));
  auto end = position_at(v->find("end"));
  if (!start || !end) return std::nullopt;
  return Range{*start, *end};
}

Value position_value(Position p) {
  // The casts pick the 64-bit unsigned constructor explicitly, since std::size_t may be a
  // different type from std::uint64_t and the overload would then be ambiguous.
  return Value::object({{"line", Value(static_cast<std::uint64_t>(p.line))},
                        {"character", Value(static_cast<std::uint64_t>(p.character))}});
}

}  // namespace

std::optional<Position> position_at(const Value* v) {
  if (v == nullptr || !v->is_object()) return std::nullopt;
  const Value* line = v->find("line");
  const Value* character = v->find("character");
  if (line == nullptr || character == nullptr) return std::nullopt;
  auto l = line->as_int();
  auto c = character->as_int();
  // Negative numbers are refused before the casts below, which would turn -1 into a huge unsigned
  // line or character.
  if (!l || !c || *l < 0 || *c < 0) return std::nullopt;
  return Position{static_cast<std::size_t>(*l), static_cast<std::size_t>(*c)};
}

std::string path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::string(uri);
  std::string_view rest = uri.substr(kScheme.size());
  // "file://host/path": the host part is dropped, as for "localhost".
  const std::size_t slash = rest.find('/');
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits after the '%': "%20" gives 2 * 16 + 0 = 32, a space. A '%'
    // without them is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 &&
        hex_digit(rest[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2])));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  // "/C:/x" is the Windows path "C:/x".
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return path;
}

bool matches_glob(std::string_view pattern, std::string_view path) {
  if (pattern.find('/') == std::string_view::npos) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  // Iterative matching with one backtrack point per kind of star, as
  // shells do it: no recursion, at most pattern x path steps.
  std::size_t p = 0, s = 0;
  std::size_t star_p = std::string_view::npos, star_s = 0;
  bool star_crosses = false;
  while (s < path.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_crosses = p + 1 < pattern.size() && pattern[p + 1] == '*';
      p += star_crosses ? 2 : 1;
      if (star_crosses && p < pattern.size() && pattern[p] == '/') ++p;
      star_p = p;
      star_s = s;
      continue;
    }
    // A '?' refuses '/', so it cannot reach across a directory boundary.
    if (p < pattern.size() && (pattern[p] == path[s] || (pattern[p] == '?' && path[s] != '/'))) {
      ++p;
      ++s;
      continue;
    }
    if (star_p != std::string_view::npos && (star_crosses || path[star_s] != '/')) {
      p = star_p;
      s = ++star_s;
      continue;
    }
    return false;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Server::Server(Send send, std::string version)
    : send_(std::move(send)), version_(std::move(version)) {}

// A body that does not parse has no id to quote, so its error carries a null id. Dispatch runs
// outside the try, which keeps ParseError for faults in reading the text.
void Server::handle(std::string_view body) {
  Value message;
  try {
    message = parse_json(body);
  } catch (const json::Error& e) {
    respond_error(Value(), kParseError, "the message is no JSON: " + e.message());
    return;
  }
  dispatch(message);
}

void Server::frame_error(const std::string& why) {
  respond_error(Value(), kParseError, "unreadable message: " + why);
}

void Server::respond(const Value& id, Value result) {
  Value m = Value::object({{"jsonrpc", "2.0"}, {"id", id}});
  m.add("result", std::move(result));
  send_(write_json(m));
}

void Server::respond_error(const Value& id, int code, std::string message) {
  Value m = Value::object({{"jsonrpc", "2.0"}, {"id", id}});
  m.add("error", Value::object({{"code", code}, {"message", std::move(message)}}));
  send_(write_json(m));
}

// The message carries no id, which is what marks it as a notification that the client does not
// answer.
void Server::notify(std::string method, Value params) {
  Value m = Value::object({{"jsonrpc", "2.0"}, {"method", std::move(method)}});
  m.add("params", std::move(params));
  send_(write_json(m));
}

void Server::dispatch(const Value& message) {
  if (!message.is_object()) {
    respond_error(Value(), kInvalidRequest, "a message must be a JSON object");
    return;
  }
  const Value* id = message.find("id");
  // The id is checked before the other members, so that every later error can name the request it
  // belongs to.
  if (id != nullptr && !is_id(*id)) {
    respond_error(Value(), kInvalidRequest, "a request's id must be an integer or a string");
    return;
  }
  // This null value must live as long as the reference below, which is bound to it when the
  // message has no id.
  const Value none;
  const Value& reply_id = id != nullptr ? *id : none;
  if (message.string_at("jsonrpc") != std::optional<std::string_view>("2.0")) {
    // From here on a fault in a message without an id is mostly met with silence, because it may
    // be a notification, and those get no reply.
    if (id != nullptr) respond_error(reply_id, kInvalidRequest, "jsonrpc must be \"2.0\"");
    return;
  }
  const Value* method = message.find("method");
  if (method == nullptr) {
    // A response to a request of ours: the server sends none, so it has
    // nothing to do with one.
    if (id != nullptr && (message.find("result") != nullptr || message.find("error") != nullptr)) {
      return;
    }
    respond_error(reply_id, kInvalidRequest, "a request needs a method");
    return;
  }
  if (!method->is_string()) {
    if (id != nullptr) respond_error(reply_id, kInvalidRequest, "a method must be a string");
    return;
  }
  const Value* params = message.find("params");
  if (params != nullptr && !params->is_object() && !params->is_array()) {
    if (id != nullptr) respond_error(reply_id, kInvalidParams, "params must be an object or array");
    return;
  }
  try {
    if (id != nullptr) {
      request(*id, method->as_string(), params);
    } else {
      notification(method->as_string(), params);
    }
  } catch (const std::bad_alloc&) {
    if (id != nullptr) respond_error(*id, kInternalError, "out of memory");
  } catch (const std::exception& e) {
    // The engine's Panic, among others: the session goes on.
    if (id != nullptr)
      respond_error(*id, kInternalError, std::string("internal error: ") + e.what());
  }
}

// Checks the state first, then the method, then the params. An unknown method is therefore
// reported as such even when its params are also wrong, and after shutdown even `initialize` is
// refused.
void Server::request(const Value& id, const std::string& method, const Value* params) {
  if (state_ == State::Uninitialized && method != "initialize") {
    respond_error(id, kServerNotInitialized, "the server is not initialized yet");
    return;
  }
  if (state_ == State::ShutDown) {
    respond_error(id, kInvalidRequest, "the server is shut down");
    return;
  }
  if (method == "initialize") {
    if (state_ != State::Uninitialized) {
      respond_error(id, kInvalidRequest, "the server is initialized already");
      return;
    }
    // The state moves on before the reply is built, so a second `initialize` takes the error path
    // above.
    state_ = State::Running;
    respond(id, initialize(params));
    return;
  }
  if (method == "shutdown") {
    state_ = State::ShutDown;
    respond(id, Value());
    return;
  }
  using Feature = Value (Server::*)(Document&, const Value&);
  // The handlers share one signature, so the params check, the document lookup and the reply are
  // written once below. A new feature needs an entry here and a capability in initialize.
  Feature feature = method == "textDocument/codeAction"   ? &Server::code_actions
                    : method == "textDocument/hover"      ? &Server::hover
                    : method == "textDocument/completion" ? &Server::completion
                                                          : nullptr;
  if (feature == nullptr) {
    respond_error(id, kMethodNotFound, "unknown method `" + method + "`");
    return;
  }
  if (params == nullptr || !params->is_object() || object_at(params, "textDocument") == nullptr) {
    respond_error(id, kInvalidParams, "`" + method + "` needs params.textDocument");
    return;
  }
  Document* doc = document(params);
  if (doc == nullptr || !doc->description) {
    // Not a document the server was given, or not a description: nothing
    // to offer.
    respond(id, method == "textDocument/hover" ? Value() : Value::array());
    return;
  }
  respond(id, (this->*feature)(*doc, *params));
}

void Server::notification(const std::string& method, const Value* params) {
  if (method == "exit") {
    // `exit` is handled before the state check below, so it ends the session in any state: status
    // 0 after `shutdown`, otherwise 1.
    exit_code_ = state_ == State::ShutDown ? 0 : 1;
    return;
  }
  // Document notifications that arrive before `initialize` or after `shutdown` are dropped without
  // a reply.
  if (state_ != State::Running || params == nullptr || !params->is_object()) return;
  if (method == "textDocument/didOpen") {
    did_open(*params);
  } else if (method == "textDocument/didChange") {
    did_change(*params);
  } else if (method == "textDocument/didClose") {
    did_close(*params);
  } else if (method == "workspace/didChangeConfiguration") {
    // {"settings": {"hostgen": {"descriptions": [...]}}}: new patterns, and
    // the open documents they name are checked from now on.
    const Value* settings = object_at(object_at(params, "settings"), "hostgen");
    if (settings != nullptr && read_patterns(*settings)) {
      for (auto& [uri, doc] : documents_) {
        // Documents already being checked are passed over: new patterns can add descriptions but
        // do not take the mark away from an open one.
        if (doc.description || !is_description(doc.path, doc.text)) continue;
        doc.description = true;
        publish(doc);
      }
    }
  }
  // Anything else ("initialized", "$/cancelRequest", saves, settings) asks
  // nothing of this server.
}

// Replaces the whole list and skips entries that are not strings. An empty array therefore clears
// the patterns, while a missing or wrongly typed member leaves them alone and gives false.
bool Server::read_patterns(const Value& options) {
  const Value* list = options.find("descriptions");
  if (list == nullptr || !list->is_array()) return false;
  patterns_.clear();
  for (const Value& p : list->items()) {
    if (p.is_string()) patterns_.push_back(p.as_string());
  }
  return true;
}

Value Server::initialize(const Value* params) {
  if (const Value* options = object_at(params, "initializationOptions")) read_patterns(*options);
  // In the protocol, change kind 2 is incremental sync: the client may send ranges, which
  // did_change applies.
  Value sync = Value::object({{"openClose", true}, {"change", 2}});
  Value actions = Value::object({{"codeActionKinds", Value::array({"quickfix", "source.fixAll"})}});
  Value completion = Value::object({{"triggerCharacters", Value::array({"\""})}});
  // The announced encoding must agree with LineMap, which counts UTF-16 units; changing one alone
  // would misplace ranges on lines with non-ASCII text.
  Value capabilities = Value::object({{"positionEncoding", "utf-16"}});
  capabilities.add("textDocumentSync", std::move(sync));
  capabilities.add("codeActionProvider", std::move(actions));
  capabilities.add("hoverProvider", true);
  capabilities.add("completionProvider", std::move(completion));
  // Value::add appends a member without setting the type, so the value has to start out as an
  // object.
  Value result = Value::object();
  result.add("capabilities", std::move(capabilities));
  result.add("serverInfo", Value::object({{"name", "hostgen"}, {"version", version_}}));
  return result;
}

bool Server::is_description(const std::string& path, std::string_view text) const {
  for (const std::string& p : patterns_) {
    if (matches_glob(p, path)) return true;
  }
  // A "$schema" naming the description schema, among the first bytes.
  std::string_view head = text.substr(0, 64 * 1024);
  const std::size_t key = head.find("\"$schema\"");
  if (key == std::string_view::npos) return false;
  const std::size_t line_end = head.find('\n', key);
  // The schema name must follow on the same line as the first "$schema" key; a mention elsewhere
  // in the text does not count.
  return head.substr(key, line_end == std::string_view::npos ? line_end : line_end - key)
             .find(kSchemaName) != std::string_view::npos;
}

Document* Server::document(const Value* params) {
  const Value* doc = object_at(params, "textDocument");
  if (doc == nullptr) return nullptr;
  std::optional<std::string_view> uri = doc->string_at("uri");
  if (!uri) return nullptr;
  // URIs are compared as exact text, so two spellings of one file are two documents. The pointer
  // given back stays valid while other documents come and go, as std::map does not move its
  // elements, but closing this one ends it.
  auto it = documents_.find(std::string(*uri));
  return it == documents_.end() ? nullptr : &it->second;
}

// Builds the check result, fixes and syntax tree together from one text, so that their offsets
// agree. The reference is good until the next change resets the analysis.
Document::Analysis& Server::analysis(Document& doc) {
  if (!doc.analysis) {
    auto a = std::make_unique<Document::Analysis>();
    a->check = lint::check_text(doc.path, doc.text);
    a->fixes = fix::find_fixes(doc.text, a->check);
    a->tree = fix::JsonTree::parse(doc.text);
    // Without a loaded root the old type names are kept, so they are cleared only inside this
    // branch.
    if (a->check.root) {
      doc.known_types.clear();
      for (const Module& m : a->check.root->modules) {
        for (const Function& f : m.functions) {
          doc.known_types.push_back(f.return_);
          for (const Arg& arg : f.args) doc.known_types.push_back(arg.type);
        }
      }
      // std::unique removes only neighbouring duplicates, so the names must be sorted first.
      std::sort(doc.known_types.begin(), doc.known_types.end());
      doc.known_types.erase(std::unique(doc.known_types.begin(), doc.known_types.end()),
                            doc.known_types.end());
    }
    doc.analysis = std::move(a);
  }
  return *doc.analysis;
}

LineMap& Server::lines(Document& doc) {
  // The map views doc.text, so it must be built on the document where it is stored and reset after
  // each edit.
  if (!doc.lines) doc.lines = std::make_unique<LineMap>(doc.text);
  return *doc.lines;
}

void Server::did_open(const Value& params) {
  const Value* item = object_at(&params, "textDocument");
  if (item == nullptr) return;
  auto uri = item->string_at("uri");
  auto text = item->string_at("text");
  if (!uri || !text) return;
  Document doc;
  doc.uri = std::string(*uri);
  doc.path = path_of_uri(*uri);
  if (const Value* v = item->find("version")) doc.version = v->as_int().value_or(0);
  doc.text = std::string(*text);
  doc.description = is_description(doc.path, doc.text);
  // Publishing comes after the move into the map, because it builds a line index that points into
  // the stored text. Opening a URI again replaces the whole entry, its caches and known types
  // included.
  publish(documents_.insert_or_assign(doc.uri, std::move(doc)).first->second);
}

void Server::did_change(const Value& params) {
  Document* doc = document(&params);
  const Value* changes = params.find("contentChanges");
  if (doc == nullptr || changes == nullptr || !changes->is_array()) return;
  if (const Value* item = object_at(&params, "textDocument")) {
    if (const Value* v = item->find("version")) doc->version = v->as_int().value_or(doc->version);
  }
  for (const Value& change : changes->items()) {
    std::optional<std::string_view> text = change.string_at("text");
    if (!text) continue;
    const Value* range = change.find("range");
    if (range == nullptr) {
      doc->text = std::string(*text);
    } else if (auto r = range_at(range)) {
      LineMap& map = lines(*doc);
      std::size_t begin = map.offset(r->start), end = map.offset(r->end);
      // Reversed ends are swapped, since the length computed below would otherwise wrap around.
      if (end < begin) std::swap(begin, end);
      doc->text.replace(begin, end - begin, *text);
    } else {
      continue;
    }
    // The index must go after every edit, not just after the last: its starts are stale, and the
    // replacement may have moved the text it views.
    doc->lines.reset();
  }
  // One reset after the loop is enough, as nothing reads the analysis between edits.
  doc->analysis.reset();
  // A document becomes a description when it says so, and stays one.
  if (!doc->description) doc->description = is_description(doc->path, doc->text);
  publish(*doc);
}

void Server::did_close(const Value& params) {
  Document* doc = document(&params);
  if (doc == nullptr) return;
  if (doc->description) {
    // An empty list makes the client drop the diagnostics it still shows. It is sent before the
    // erase, which destroys the URI read here.
    Value p = Value::object({{"uri", doc->uri}});
    p.add("diagnostics", Value::array());
    notify("textDocument/publishDiagnostics", std::move(p));
  }
  documents_.erase(doc->uri);
}

Value Server::range(Document& doc, std::size_t begin, std::size_t end) {
  LineMap& map = lines(doc);
  return Value::object(
      {{"start", position_value(map.position(begin))}, {"end", position_value(map.position(end))}});
}

Value Server::text_edit(Document& doc, const fix::Edit& edit) {
  return Value::object(
      {{"range", range(doc, edit.begin, edit.end)}, {"newText", edit.replacement}});
}

Value Server::lsp_diagnostic(Document& doc, const Diagnostic& d) {
  std::size_t begin = 0, end = 0;
  if (d.primary) {
    // Offsets are clamped to the text and the end is kept at or after the begin. A diagnostic
    // without a primary place gets the empty range at the start of the file.
    begin = std::min(d.primary->at.begin, doc.text.size());
    end = std::min(std::max(d.primary->at.end, begin), doc.text.size());
  }
  std::string message = d.message;
  for (const Note& n : d.notes) {
    message += (n.kind == NoteKind::Help ? "\nhelp: " : "\nnote: ") + n.message;
  }
  // The protocol numbers severities from 1 for error through 2 for warning and 3 for information
  // to 4 for hint.
  const int severity = d.level == Level::Error     ? 1
                       : d.level == Level::Warning ? 2
                       : d.level == Level::Note    ? 3
                                                   : 4;
  Value out = Value::object({{"range", range(doc, begin, end)},
                             {"severity", severity},
                             {"code", d.code},
                             {"source", "hostgen"},
                             {"message", std::move(message)}});
  // The other places it names (the first of two duplicates), in this file.
  Value related = Value::array();
  for (const Label& l : d.secondary) {
    // A label in another file is left out, because its offsets mean nothing in this text and the
    // location below uses this document's URI.
    if (l.at.file != doc.path) continue;
    Value location = Value::object({{"uri", doc.uri}, {"range", range(doc, l.at.begin, l.at.end)}});
    related.push(Value::object({{"location", std::move(location)},
                                {"message", l.text.empty() ? std::string("here") : l.text}}));
  }
  if (!related.items().empty()) out.add("relatedInformation", std::move(related));
  return out;
}

// Sends the full list each time, even when empty, since each publication replaces the one before
// and an empty one clears fixed problems. The version tells the client which text the ranges
// belong to.
void Server::publish(Document& doc) {
  if (!doc.description) return;
  Value list = Value::array();
  for (const Diagnostic& d : analysis(doc).check.diagnostics) list.push(lsp_diagnostic(doc, d));
  Value p = Value::object({{"uri", doc.uri}, {"version", Value(doc.version)}});
  p.add("diagnostics", std::move(list));
  notify("textDocument/publishDiagnostics", std::move(p));
}

}  // namespace hostgen::cli::lsp
