// Diagnostics in rustc's JSON diagnostic shape, one object per line.
#include <algorithm>
#include <string_view>

#include "render.h"
#include "text_escape.h"

namespace hostgen::cli {
namespace {

// A line longer than this is not quoted in a span's "text": a minified
// description is one line, and quoting it whole under each of its
// diagnostics would make the output grow as their product.
constexpr std::size_t kMaxQuotedLine = 4096;

// Writes the comma first, so it can only follow another member of the object.
void append_number(std::string& out, std::string_view name, std::size_t n) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(n);
}

void append_optional_string(std::string& out, const std::string* text) {
  if (text == nullptr) {
    out += "null";
  } else {
    append_json_string(out, *text);
  }
}

// One element of "spans". Gives false, appending nothing, when the span's
// file is unknown.
bool append_span(std::string& out, const Span& span, const Sources& sources, bool primary,
                 const std::string* label, const Suggestion* suggestion) {
  const SourceText* text = sources.find(span.file);
  if (text == nullptr) return false;
  const std::string_view all = text->text();
  // Offsets are forced into the text and into order: with 10 bytes, a span 8..20 becomes 8..10 and
  // 8..3 becomes 8..8.
  const std::size_t begin = std::min(span.begin, all.size());
  const std::size_t end = std::clamp(span.end, begin, all.size());
  const Location from = text->locate(begin), to = text->locate(end);
  out += "{\"file_name\":";
  append_json_string(out, span.file);
  append_number(out, "byte_start", begin);
  append_number(out, "byte_end", end);
  append_number(out, "line_start", from.line);
  append_number(out, "line_end", to.line);
  append_number(out, "column_start", from.column);
  append_number(out, "column_end", to.column);
  out += ",\"is_primary\":";
  out += primary ? "true" : "false";
  out += ",\"text\":[";
  bool first = true;
  // Walks the lines from the one holding `begin`; even an empty span visits that line once.
  for (std::size_t at = begin;;) {
    const SourceLine line = text->line_of(at);
    // A skipped line adds neither entry nor comma, and `first` stays as it was, so the array
    // remains valid JSON.
    if (line.end - line.begin <= kMaxQuotedLine) {
      if (!first) out.push_back(',');
      first = false;
      const std::string_view shown = all.substr(line.begin, line.end - line.begin);
      // The part of the span on this line. For an ASCII line at bytes 10..20 and a span 14..17,
      // the highlight runs from 5 to 8, the end exclusive.
      const std::size_t lo = std::max(begin, line.begin), hi = std::clamp(end, lo, line.end);
      out += "{\"text\":";
      append_json_string(out, shown);
      append_number(out, "highlight_start",
                    1 + count_characters(all.substr(line.begin, lo - line.begin)));
      append_number(out, "highlight_end",
                    1 + count_characters(all.substr(line.begin, hi - line.begin)));
      out.push_back('}');
    }
    // The next line, if the span reaches into it.
    const std::size_t next = all.find('\n', line.end);
    // A span that ends just after a line break does not take in the next line: in "ab\ncd", 0..3
    // stops here (3 >= 3), while 0..4 goes on to "cd".
    if (next == std::string_view::npos || next + 1 >= end) break;
    at = next + 1;
  }
  out += "],\"label\":";
  // An empty label becomes null, whereas an empty replacement below stays "", which keeps a
  // suggestion to delete apart from no suggestion.
  append_optional_string(out, label == nullptr || label->empty() ? nullptr : label);
  out += ",\"suggested_replacement\":";
  append_optional_string(out, suggestion == nullptr ? nullptr : &suggestion->replacement);
  out += ",\"suggestion_applicability\":";
  if (suggestion == nullptr) {
    out += "null";
  } else {
    out.push_back('"');
    out += applicability_name(suggestion->applicability);
    out.push_back('"');
  }
  out += ",\"expansion\":null}";
  return true;
}

// A note as rustc gives a child diagnostic.
void append_child(std::string& out, const Note& n, const Sources& sources) {
  out += "{\"message\":";
  append_json_string(out, n.message);
  out += ",\"code\":null,\"level\":";
  out += n.kind == NoteKind::Help ? "\"help\"" : "\"note\"";
  out += ",\"spans\":[";
  if (n.at) {
    // The result can be ignored because this is the array's only element: a span in an unknown
    // file leaves "spans" empty.
    append_span(out, *n.at, sources, true, nullptr, n.suggestion ? &*n.suggestion : nullptr);
  }
  out += "],\"children\":[],\"rendered\":null}";
}

}  // namespace

std::string render_json(const Diagnostic& d, const Sources& sources) {
  std::string out = "{\"$message_type\":\"diagnostic\",\"message\":";
  append_json_string(out, d.message);
  out += ",\"code\":";
  if (d.code.empty()) {
    out += "null";
  } else {
    out += "{\"code\":";
    append_json_string(out, d.code);
    out += ",\"explanation\":null}";
  }
  out += ",\"level\":\"";
  out += level_name(d.level);
  out += "\",\"spans\":[";
  bool any = false;
  // The comma is written before it is known whether the span can be placed, so a failure cuts
  // `out` back to `before`. `any` is set only on success, which keeps a comma from leading the
  // array when the first spans are left out.
  const auto span = [&](const Label& l, bool primary) {
    const std::size_t before = out.size();
    if (any) out.push_back(',');
    if (append_span(out, l.at, sources, primary, &l.text, nullptr)) {
      any = true;
    } else {
      out.resize(before);
    }
  };
  if (d.primary) span(*d.primary, true);
  // Secondary labels are written even without a primary one, while render_text() draws them only
  // beside a primary.
  for (const Label& l : d.secondary) span(l, false);
  out += "],\"children\":[";
  for (std::size_t i = 0; i < d.notes.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_child(out, d.notes[i], sources);
  }
  out += "],\"rendered\":";
  // The text rendering holds line breaks and quotes; escaping it as a JSON string keeps the whole
  // object on one line.
  append_json_string(out, render_text(d, sources, false));
  out += "}\n";
  return out;
}

}  // namespace hostgen::cli
