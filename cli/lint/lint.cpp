/*
 * Runs the rule table over one description, read from a path or held in memory, and returns the
 * diagnostics with the text and records they refer to. Both entry points reduce their input to a
 * loaded root or a failure, the skipped members and a line index, and pass these to run_rules,
 * which picks rules by stage and sorts what they report. The helpers before it build the spans,
 * quotes and positions that rules put in their messages.
 */
#include "lint/lint.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "fix/json_text.h"
#include "hidden_characters.h"
#include "hostgen.h"
#include "lint/rules.h"
#include "sources.h"
#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {

// An offset past the end of the text is clamped to its end, so the span still begins inside the
// text.
Span value_span(const Input& in, const SourcePosition& at) {
  const std::string_view text = in.lines.text();
  const std::size_t begin = std::min(at.offset, text.size());
  return Span{in.file, begin, fix::token_end(text, begin)};
}

// Level and code come from the rule's table row, so a rule cannot disagree with it. An unknown
// position leaves primary unset, which sorts the diagnostic last.
Diagnostic diagnostic_at(const Input& in, RuleRef rule, std::string message,
                         const SourcePosition& at) {
  Diagnostic d;
  d.level = (*rule).level;
  d.code = std::string((*rule).code);
  d.message = std::move(message);
  if (at.known()) d.primary = Label{value_span(in, at), ""};
  return d;
}

std::string quoted(std::string_view text) {
  const std::string debug = rust_debug_string(text);
  std::string out;
  for (std::size_t i = 0; i < debug.size();) {
    const std::size_t start = i;
    const std::int32_t c = decode_utf8(debug, i);
    if (c < 0) {
      // Bytes that do not decode are copied one at a time, which also keeps the loop moving.
      out += debug[i++];
    } else if (is_hidden_character(static_cast<char32_t>(c))) {
      append_unicode_escape(out, static_cast<char32_t>(c));
    } else {
      out.append(debug, start, i - start);
    }
  }
  return out;
}

// Does not test at.known(), so callers must have a known position.
std::string where(const Input& in, const SourcePosition& at) {
  const Location l = in.positions.locate(at.offset);
  return "line " + std::to_string(l.line) + " column " + std::to_string(l.column);
}

namespace {

// File order; rules keep their order at one position, and diagnostics
// without a position come last.
void sort_by_position(Diagnostics& out) {
  // A missing span gets the largest key: begins 40, none, 12 sort as 12, 40, none.
  auto key = [](const Diagnostic& d) {
    return d.primary ? d.primary->at.begin : std::numeric_limits<std::size_t>::max();
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
}

// The rules over one load: its records or its failure, and what it skipped.
CheckResult run_rules(const std::string& path, Result<Root, LoadFailure> loaded,
                      const std::vector<SkippedMember>& skipped, LineIndex lines, Rules rules) {
  CheckResult result;
  // The lines move into the result first, because positions and the rules' input refer to them
  // there.
  result.lines = std::move(lines);
  const Root none;
  if (loaded) result.root = std::move(loaded).value();
  const SourceText positions(result.lines);
  const Input in{path, result.root ? *result.root : none, skipped, result.lines, positions};
  Diagnostics& out = result.diagnostics;
  if (!result.root) out.push_back(load_error(path, loaded.error(), result.lines));
  for (std::size_t i = 0; i < std::size(kRules); ++i) {
    const Rule& r = kRules[i];
    // Adjacent rows with one function run it once, at the first row's stage: `export-name` and
    // `module-size` share a single call. Separating such rows would report their findings twice.
    if (r.run == nullptr || (i > 0 && kRules[i - 1].run == r.run)) continue;
    // Members skipped before a failure are reported too: a misspelt
    // required member is both missing and unknown.
    const bool runs = r.stage == Stage::Structure ? result.root.has_value()
                      : r.stage == Stage::Text    ? rules == Rules::All
                      : r.stage == Stage::Names   ? rules == Rules::All && result.root.has_value()
                                                  : false;
    if (runs) r.run(in, out);
  }
  sort_by_position(out);
  return result;
}

}  // namespace

CheckResult check_description(const std::string& path, Rules rules) {
  LoadedDescription load = load_env_file(PathLiteral{path, hostgen::Span::call_site()},
                                         LoadOptions{.keep_text = true, .note_skipped = true});
  LineIndex lines;
  // Without a kept text the index stays empty, and spans clamp to offset 0.
  if (load.text) lines = std::move(*load.text);
  return run_rules(path, std::move(load.root), load.skipped, std::move(lines), rules);
}

CheckResult check_text(const std::string& file, std::string_view text, Rules rules) {
  std::vector<SkippedMember> skipped;
  Result<Root, json::Error> parsed = parse_description(text, &skipped);
  if (parsed) return run_rules(file, std::move(parsed).value(), skipped, LineIndex(text), rules);
  const json::Error& e = parsed.error();
  // Wraps the parse error as a load failure, so that run_rules handles both entry points alike;
  // the reader's error goes along because it carries the offset to point at.
  LoadFailure failure{Failure::Parse,
                      GeneratorError{"error parsing file '" + file + "': " + e.message(),
                                     hostgen::Span::call_site()},
                      e};
  return run_rules(file, std::move(failure), skipped, LineIndex(text), rules);
}

}  // namespace hostgen::cli::lint
