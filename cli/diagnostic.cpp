#include "diagnostic.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "text_escape.h"
#include "tokens/utf8.h"

namespace hostgen::cli {
namespace {

// The excerpt shows at most this many bytes of the line on each side of the
// position, so that a minified description on one line stays readable and
// costs the same per diagnostic whatever its length.
constexpr std::size_t kBytesBefore = 60;
constexpr std::size_t kBytesAfter = 80;

constexpr const char* kReset = "\x1b[0m";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kBlue = "\x1b[1;34m";

// Each level's name and colour, indexed by Level.
struct LevelStyle {
  std::string_view name;
  const char* colour;
};
constexpr LevelStyle kLevels[] = {
    {"error", "\x1b[1;31m"},
    {"warning", "\x1b[1;33m"},
    {"note", "\x1b[1;32m"},
};

const LevelStyle& style_of(Level level) {
  return kLevels[static_cast<std::size_t>(level)];
}

// Terminal columns a printed character takes: 0 for combining marks, 2 for
// wide (East Asian, emoji) characters, 1 otherwise. Close enough to keep the
// caret under its character for the scripts descriptions are written in.
std::size_t display_width(std::int32_t cp) {
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
      (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F)) {
    return 0;
  }
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
      (cp >= 0x20000 && cp <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

// Appends `text` for a terminal: escapes what is_hidden_character names (keeping
// line breaks when `keep_newlines`), tabs as four spaces, invalid UTF-8 as
// `\x..`. Returns the display width appended.
std::size_t append_printable(std::string& out, std::string_view text, bool keep_newlines) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    std::int32_t cp = decode_utf8(text, i);
    if (cp < 0) {
      static constexpr char kHex[] = "0123456789abcdef";
      auto b = static_cast<unsigned char>(text[start]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
      width += 4;
      i = start + 1;
    } else if (cp == '\t') {
      out += "    ";
      width += 4;
    } else if (cp == '\n' && keep_newlines) {
      out.push_back('\n');
    } else if (is_hidden_character(static_cast<char32_t>(cp))) {
      std::size_t before = out.size();
      append_unicode_escape(out, static_cast<char32_t>(cp));
      width += out.size() - before;
    } else {
      out.append(text.substr(start, i - start));
      width += display_width(cp);
    }
  }
  return width;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The part of the position's line that the excerpt shows, and whether the
// line goes on beyond it at either end.
struct Window {
  std::string_view before, after;
  bool cut_before = false, cut_after = false;
};

// `whole` tells whether `source` starts at the start of the text (and so of
// a line).
Window window_at(std::string_view source, std::size_t offset, bool whole) {
  Window w;
  std::size_t begin = offset;
  while (begin > 0 && source[begin - 1] != '\n' && offset - begin < kBytesBefore) --begin;
  if (begin > 0 ? source[begin - 1] != '\n' : !whole) {
    while (begin < offset && is_continuation(source[begin])) ++begin;
    w.cut_before = true;
  }
  std::size_t end = offset;
  while (end < source.size() && source[end] != '\n' && end - offset < kBytesAfter) ++end;
  if (end < source.size() && source[end] != '\n') {
    while (end > offset && is_continuation(source[end])) --end;
    w.cut_after = true;
  }
  std::string_view after = source.substr(offset, end - offset);
  // A carriage return ending the line is not shown.
  if (!after.empty() && after.back() == '\r' && !w.cut_after) after.remove_suffix(1);
  w.before = source.substr(begin, offset - begin);
  w.after = after;
  return w;
}

}  // namespace

std::string_view level_name(Level level) {
  return style_of(level).name;
}

std::string render_text(const Diagnostic& d, std::string_view source, bool colour,
                        std::size_t source_start) {
  const auto paint = [&](std::string& out, const char* style, std::string_view text) {
    if (colour) out += style;
    out += text;
    if (colour) out += kReset;
  };
  std::string out;
  paint(out, style_of(d.level).colour, level_name(d.level));
  if (colour) out += kBold;
  out += ": ";
  append_printable(out, d.message, true);
  if (colour) out += kReset;
  out.push_back('\n');

  // The gutter is as wide as the line number, as rustc draws it.
  std::string number = d.line == 0 ? "" : std::to_string(d.line);
  std::string pad(number.empty() ? 1 : number.size(), ' ');
  if (d.line != 0) {
    out += pad;
    paint(out, kBlue, "--> ");
    append_printable(out, d.file, false);
    out += ":" + number + ":" + std::to_string(d.column) + "\n";
    if (d.offset >= source_start && d.offset - source_start <= source.size() && !source.empty()) {
      Window w = window_at(source, d.offset - source_start, source_start == 0);
      std::string line;
      std::size_t caret = 0;
      if (w.cut_before) caret += append_printable(line, "...", false);
      caret += append_printable(line, w.before, false);
      append_printable(line, w.after, false);
      if (w.cut_after) line += "...";
      paint(out, kBlue, pad + " |");
      out.push_back('\n');
      paint(out, kBlue, number + " |");
      out += " " + line + "\n";
      paint(out, kBlue, pad + " |");
      out += " " + std::string(caret, ' ');
      paint(out, style_of(d.level).colour, "^");
      out.push_back('\n');
    }
  }
  for (const std::string& note : d.notes) {
    out += pad;
    paint(out, kBlue, " =");
    out.push_back(' ');
    // "help: text": the label in bold, as rustc shows it.
    std::size_t colon = note.find(": ");
    if (colon != std::string::npos && colon < 8) {
      paint(out, kBold, std::string_view(note).substr(0, colon + 1));
      append_printable(out, std::string_view(note).substr(colon + 1), true);
    } else {
      append_printable(out, note, true);
    }
    out.push_back('\n');
  }
  return out;
}

std::string render_json(const Diagnostic& d) {
  std::string out = "{\"level\":\"";
  out += level_name(d.level);
  out += "\",\"code\":";
  append_json_string(out, d.code);
  out += ",\"message\":";
  append_json_string(out, d.message);
  out += ",\"file\":";
  append_json_string(out, d.file);
  if (d.line == 0) {
    out += ",\"line\":null,\"column\":null,\"offset\":null";
  } else {
    out += ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
           ",\"offset\":" + std::to_string(d.offset);
  }
  out += ",\"notes\":[";
  for (std::size_t i = 0; i < d.notes.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_json_string(out, d.notes[i]);
  }
  out += "]}\n";
  return out;
}

bool use_colour(ColorChoice choice, int fd) {
  if (choice != ColorChoice::Auto) return choice == ColorChoice::Always;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(fd) == 1;
}

}  // namespace hostgen::cli
