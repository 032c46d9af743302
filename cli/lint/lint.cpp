#include "lint/lint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "hostgen.h"
#include "lint/rules.h"
#include "tokens/ident.h"
#include "tokens/utf8.h"

namespace hostgen::cli::lint {

namespace {

std::uint32_t clamp_u32(std::size_t v) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(v, UINT32_MAX));
}

}  // namespace

Diagnostic diagnostic_at(const Input& in, Level level, std::string_view code, std::string message,
                         const SourcePosition& at) {
  Diagnostic d;
  d.level = level;
  d.code = std::string(code);
  d.message = std::move(message);
  d.file = in.file;
  if (at.known()) {
    json::Position p = in.lines.char_position(at.offset);
    d.line = clamp_u32(p.line);
    d.column = clamp_u32(p.column);
    d.offset = at.offset;
  }
  return d;
}

std::string quoted(std::string_view text) {
  const std::string debug = rust_debug_string(text);
  std::string out;
  for (std::size_t i = 0; i < debug.size();) {
    const std::size_t start = i;
    const std::int32_t c = decode_utf8(debug, i);
    if (c < 0) {
      out += debug[i++];
    } else if (is_invisible(static_cast<char32_t>(c))) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(debug, start, i - start);
    }
  }
  return out;
}

std::string where(const Input& in, const SourcePosition& at) {
  json::Position p = in.lines.char_position(at.offset);
  return "line " + std::to_string(clamp_u32(p.line)) + " column " +
         std::to_string(clamp_u32(p.column));
}

namespace {

// File order; rules keep their order at one position, and diagnostics
// without a position come last.
void sort_by_position(Diagnostics& out) {
  auto key = [](const Diagnostic& d) {
    return d.line == 0 ? std::numeric_limits<std::size_t>::max() : d.offset;
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
}

}  // namespace

CheckResult check_description(const std::string& path, Rules rules) {
  CheckResult result;
  LoadedDescription load = load_env_file(PathLiteral{path, Span::call_site()},
                                         LoadOptions{.keep_text = true, .note_skipped = true});
  if (load.text) result.lines = std::move(*load.text);
  Result<Root, LoadFailure>& loaded = load.root;
  // Members skipped before a failure are reported too: a misspelt required
  // member is both missing and unknown.
  const Root none;
  if (loaded) result.root = std::move(loaded).value();
  const Input in{path, result.root ? *result.root : none, load.skipped, result.lines};
  Diagnostics& out = result.diagnostics;
  if (!result.root) {
    out.push_back(load_error(path, load));
    if (rules == Rules::All) check_unknown_members(in, out);
    sort_by_position(out);
    return result;
  }
  check_export_names(in, out);
  if (rules == Rules::Structure) return result;
  check_identifiers(in, out);
  check_name_collisions(in, out);
  check_protocol_ranges(in, out);
  check_unknown_members(in, out);
  check_invisible_characters(in, out);
  check_expansion_sizes(in, out);
  sort_by_position(out);
  return result;
}

}  // namespace hostgen::cli::lint
