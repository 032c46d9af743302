// The server's answers about a description: code actions (check --fix's
// fixes), hovers and completion.
#include <algorithm>
#include <set>

#include "doc/reference.h"
#include "fix/json_text.h"
#include "hostgen.h"
#include "lint/rules.h"
#include "lsp/cursor_context.h"
#include "lsp/server.h"
#include "text_escape.h"
#include "tokens/ident.h"
#include "wording.h"

namespace hostgen::cli::lsp {
namespace {

// Whether the code actions asked for (context.only) include `kind`: a kind
// includes those below it, "source" includes "source.fixAll".
bool wanted(const Value& params, std::string_view kind) {
  const Value* context = params.find("context");
  const Value* only = context != nullptr ? context->find("only") : nullptr;
  // Without a filter list the client accepts every kind.
  if (only == nullptr || !only->is_array()) return true;
  for (const Value& k : only->items()) {
    if (!k.is_string()) continue;
    // The added dot makes the match respect whole segments: "source" takes in "source.fixAll", but
    // "quick" does not take in "quickfix".
    if (kind == k.as_string() || kind.starts_with(k.as_string() + '.')) return true;
  }
  return false;
}

std::string capitalised(std::string s) {
  // Changes a first letter from a to z only; an empty text or another first character stays as it
  // is.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

std::string code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

// The protocol versions a function is for, as a sentence's end.
std::string protocol_range(const Function& f) {
  // The bounds are independent: 21 and 23 give "21 to 23", 21 alone gives "21 and later", 23 alone
  // gives "up to 23".
  const auto& min = f.min_supported_protocol;
  const auto& max = f.max_supported_protocol;
  if (min && max) return std::to_string(*min) + " to " + std::to_string(*max);
  if (min) return std::to_string(*min) + " and later";
  if (max) return "up to " + std::to_string(*max);
  return "every version";
}

// The function item as the enumeration macro hands it to its callback.
std::string enumeration_item(const Function& f) {
  std::string item = "{ " + rust_debug_string(f.export_) + ", ";
  // A missing bound leaves its slot empty but keeps the comma, so the signature is always the
  // fourth part. With a minimum of 20 and no maximum the middle reads ", 20u32, , ".
  if (f.min_supported_protocol) item += std::to_string(*f.min_supported_protocol) + "u32";
  item += ", ";
  if (f.max_supported_protocol) item += std::to_string(*f.max_supported_protocol) + "u32";
  return item + ", " + doc::signature(f) + " }";
}

bool holds(std::string_view text, const SourcePosition& at, std::size_t offset) {
  // The token's range is half open: a cursor on its first byte is held, one just past its last
  // byte is not. An unknown position holds nothing.
  return at.known() && at.offset <= offset && offset < fix::token_end(text, at.offset);
}

}  // namespace

// Builds up to two sorts of action from the fixes of the analysis: quick fixes for the problems
// touching the range, and one action that fixes the whole text. A request without a readable range
// gets an empty array.
Value Server::code_actions(Document& doc, const Value& params) {
  Document::Analysis& a = analysis(doc);
  Value actions = Value::array();
  auto r = params.find("range");
  auto start = position_at(r != nullptr ? r->find("start") : nullptr);
  auto end = position_at(r != nullptr ? r->find("end") : nullptr);
  if (!start || !end) return actions;
  std::size_t begin = lines(doc).offset(*start), stop = lines(doc).offset(*end);
  // A range given backwards is turned round, since the overlap test below needs begin <= stop.
  if (stop < begin) std::swap(begin, stop);
  const std::string uri = doc.uri;
  // Wraps a list of edits in the protocol's workspace edit, where "changes" maps the document's
  // address to its edits.
  auto workspace_edit = [&](Value edits) {
    Value changes = Value::object();
    changes.add(uri, std::move(edits));
    Value edit = Value::object();
    edit.add("changes", std::move(changes));
    return edit;
  };
  if (wanted(params, "quickfix")) {
    // Modules that already have their renumbering action. Several fixes of one module may touch
    // the range, and only the first of them makes the action.
    std::set<std::size_t> modules_done;
    for (const fix::Fix& f : a.fixes) {
      // The fix's diagnostic must touch the range asked about.
      const std::size_t diag_end = fix::token_end(doc.text, f.at);
      // Both ends count as touching. For a token from 10 to 15, an empty selection at 15 still
      // gets the action, and one at 16 does not.
      if (diag_end < begin || f.at > stop) continue;
      Value edits = Value::array();
      std::string title = capitalised(f.title);
      if (f.module != fix::Fix::kNone) {
        // One action renumbers the whole module: fixing one export of a
        // shifted run alone would leave the rest wrong.
        if (!modules_done.insert(f.module).second) continue;
        std::size_t count = 0;
        // Takes the module's fixes from the whole list, including those outside the range asked
        // about, and counts them for the title.
        for (const fix::Fix& g : a.fixes) {
          if (g.module != f.module) continue;
          edits.push(text_edit(doc, g.edit));
          ++count;
        }
        title = "Renumber the exports of module " +
                lint::quoted(a.check.root->modules[f.module].name) + " by position (" +
                counted(count, "change") + ")";
      } else {
        edits.push(text_edit(doc, f.edit));
      }
      Value fixed = Value::array();
      // Finds the diagnostics this fix answers by start offset and code together, as several
      // diagnostics may begin at the same place. The client uses them to tie the action to the
      // problem it shows. For a renumbering they are those of the fix that triggered it.
      for (const Diagnostic& d : a.check.diagnostics) {
        if (d.primary && d.primary->at.begin == f.at && d.code == f.code) {
          fixed.push(lsp_diagnostic(doc, d));
        }
      }
      Value action = Value::object({{"title", std::move(title)}, {"kind", "quickfix"}});
      action.add("diagnostics", std::move(fixed));
      action.add("isPreferred", true);
      action.add("edit", workspace_edit(std::move(edits)));
      actions.push(std::move(action));
    }
  }
  // This action ignores the range: it is offered whenever the analysis has a fix anywhere.
  if (wanted(params, "source.fixAll") && !a.fixes.empty()) {
    // Every round of check --fix, as line edits: fixes keep the lines.
    std::string fixed = doc.text;
    // The fixes are applied to a copy. The document's own text must stay as it is, because the
    // edits below are offsets into it and the client is the one to apply them.
    const std::size_t count = fix::fix_all(doc.path, fixed).size();
    const LineMap after(fixed);
    LineMap& before = lines(doc);
    Value edits = Value::array();
    // Comparing line by line makes sense only while line i means the same line in both texts. If
    // the counts differ, one edit replaces everything instead.
    if (after.line_count() == before.line_count()) {
      for (std::size_t i = 0; i < before.line_count(); ++i) {
        // Unchanged lines get no edit, which keeps the change small in the editor.
        if (before.line_text(i) == after.line_text(i)) continue;
        const std::size_t line_begin = before.offset(Position{i, 0});
        const std::size_t line_end = line_begin + before.line_text(i).size();
        edits.push(
            text_edit(doc, fix::Edit{line_begin, line_end, std::string(after.line_text(i))}));
      }
    } else {
      edits.push(text_edit(doc, fix::Edit{0, doc.text.size(), fixed}));
    }
    Value action = Value::object({{"title", "Fix all certain problems (" + std::to_string(count) +
                                                (count == 1 ? " fix)" : " fixes)")},
                                  {"kind", "source.fixAll"}});
    action.add("edit", workspace_edit(std::move(edits)));
    actions.push(std::move(action));
  }
  return actions;
}

// Answers for a type name first and for the enclosing function only when the cursor is on no type.
// It needs both the loaded description and the syntax tree, and gives a null value when either is
// missing.
Value Server::hover(Document& doc, const Value& params) {
  Document::Analysis& a = analysis(doc);
  auto at = position_at(params.find("position"));
  if (!at || !a.check.root || !a.tree) return Value();
  const std::size_t offset = lines(doc).offset(*at);
  const Root& root = *a.check.root;
  std::string markdown;
  std::size_t begin = 0, end = 0;
  // A type name under the cursor: where it is used.
  std::string type;
  for (const Module& m : root.modules) {
    for (const Function& f : m.functions) {
      for (const Arg& arg : f.args) {
        // The comma joins both assignments under the one condition, so the type and its offset are
        // set together.
        if (holds(doc.text, arg.type_at, offset)) type = arg.type, begin = arg.type_at.offset;
      }
      if (holds(doc.text, f.return_at, offset)) type = f.return_, begin = f.return_at.offset;
    }
  }
  if (!type.empty()) {
    end = fix::token_end(doc.text, begin);
    std::vector<std::string> uses;
    std::size_t count = 0;
    for (const Module& m : root.modules) {
      for (const Function& f : m.functions) {
        const std::string path = code(m.name + "." + f.name);
        for (const Arg& arg : f.args) {
          if (arg.type != type) continue;
          ++count;
          // The list stops at 50 entries while the count goes on, and the difference becomes the
          // last line: 53 uses list 50 and end with "and 3 more".
          if (uses.size() < 50) uses.push_back("- argument " + code(arg.name) + " of " + path);
        }
        if (f.return_ == type) {
          ++count;
          if (uses.size() < 50) uses.push_back("- returned by " + path);
        }
      }
    }
    markdown = "**" + code(type) + "**";
    // Only names that have a wrong-type count get this remark; others show their uses alone.
    if (auto wrong = plan::wrong_type_count(type)) {
      markdown += ": a value type of the host (" + std::to_string(*wrong) +
                  " wrong types in its wrong-type test)";
    }
    markdown += "\n\nUsed " + counted(count, "time") + ":\n\n";
    for (const std::string& u : uses) markdown += u + "\n";
    if (count > uses.size()) markdown += "- and " + std::to_string(count - uses.size()) + " more\n";
  } else {
    // The innermost function whose value holds the cursor.
    for (const Module& m : root.modules) {
      for (const Function& f : m.functions) {
        const fix::JsonNode* node = f.at.known() ? a.tree->value_at(f.at.offset) : nullptr;
        // A function without a known position or a tree node is passed over. The end is exclusive,
        // so a cursor right after the closing brace is outside.
        if (node == nullptr || offset < node->begin || offset >= node->end) continue;
        begin = node->begin;
        end = node->end;
        markdown = "**" + code(m.name + "." + f.name) + "**, export " +
                   code(m.export_ + "." + f.export_) + " (module " + code(m.export_) +
                   ", function " + code(f.export_) + ")\n\n```rust\n" + enumeration_item(f) +
                   "\n```\n\nProtocol: " + protocol_range(f);
        if (f.docs && !f.docs->empty()) markdown += "\n\n" + *f.docs;
      }
    }
  }
  // Neither a type nor a function was found, and the null result tells the client that there is
  // nothing to show.
  if (markdown.empty()) return Value();
  Value contents = Value::object({{"kind", "markdown"}, {"value", std::move(markdown)}});
  Value result = Value::object();
  result.add("contents", std::move(contents));
  // The span the hover is about: the type's token, or the function's whole object.
  result.add("range", range(doc, begin, end));
  return result;
}

// Offers member names where a key is expected and type names where an argument's type or a
// function's return is the value. Any other place gets an empty list.
Value Server::completion(Document& doc, const Value& params) {
  Value items = Value::array();
  auto at = position_at(params.find("position"));
  if (!at) return items;
  analysis(doc);  // refreshes the known types when the text loads
  const std::size_t offset = lines(doc).offset(*at);
  // Works on the raw text rather than the analysis, so it also answers while the text does not
  // parse.
  const CursorContext context = cursor_context(doc.text, offset);
  std::vector<std::string> names;
  std::string detail;
  int kind = 0;
  if (context.role == CursorContext::Role::Key && !context.record.empty()) {
    for (std::string_view key : record_keys(context.record)) {
      const auto& seen = context.keys_before;
      // Keys already written before the cursor are left out, since a second one would be a
      // duplicate.
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) names.emplace_back(key);
    }
    detail = "member of " + std::string(context.record);
    kind = 10;  // Property
  } else if (context.role == CursorContext::Role::Value &&
             ((context.record == "Arg" && context.key == "type") ||
              (context.record == "Function" && context.key == "return"))) {
    // The set merges the document's types with the host's own, dropping duplicates and leaving the
    // names sorted.
    std::set<std::string> types(doc.known_types.begin(), doc.known_types.end());
    for (std::string& t : plan::known_value_types()) types.insert(std::move(t));
    names.assign(types.begin(), types.end());
    detail = "value type";
    kind = 22;  // Struct
  } else {
    return items;
  }
  for (const std::string& name : names) {
    Value item = Value::object({{"label", name}, {"kind", kind}, {"detail", detail}});
    // The opening quote is already there, so the bare name replaces the bytes after it. With the
    // quote at 10 and "U3" typed, the cursor is at 13 and the edit covers 11 to 13.
    if (context.in_string) {
      // Replaces what was typed since the opening quote.
      item.add("textEdit", text_edit(doc, fix::Edit{context.string_begin + 1, offset, name}));
    } else {
      // No string has been started, so the inserted text brings its own quotes and escapes.
      std::string quoted;
      append_json_string(quoted, name);
      item.add("insertText", std::move(quoted));
    }
    items.push(std::move(item));
  }
  return items;
}

}  // namespace hostgen::cli::lsp
