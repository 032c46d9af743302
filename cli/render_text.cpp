// Diagnostics as rustc prints them for people.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hidden_characters.h"
#include "render.h"
#include "tokens/utf8.h"

namespace hostgen::cli {
namespace {

// The excerpt shows at most this many bytes of the line on each side of the
// label, so that a minified description on one line stays readable and
// costs the same per diagnostic whatever its length.
constexpr std::size_t kBytesBefore = 60;
constexpr std::size_t kBytesAfter = 80;

constexpr const char* kReset = "\x1b[0m";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kBlue = "\x1b[1;34m";

const char* colour_of(Level level) {
  switch (level) {
    case Level::Error:
      return "\x1b[1;31m";
    case Level::Warning:
      return "\x1b[1;33m";
    case Level::Note:
      return "\x1b[1;32m";
    case Level::Help:
      break;
  }
  return "\x1b[1;36m";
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

// Appends `text` for a terminal: hidden characters as \u{...} (keeping line
// breaks when `keep_newlines`), tabs as four spaces, invalid UTF-8 as `\x..`.
// Returns the display width appended.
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

std::size_t printed_width(std::string_view text) {
  std::string scratch;
  return append_printable(scratch, text, false);
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends text in a style when colours are on.
struct Painter {
  bool colour;
  void operator()(std::string& out, const char* style, std::string_view text) const {
    if (colour) out += style;
    out += text;
    if (colour) out += kReset;
  }
};

// A label placed in its file.
struct Placed {
  const Label* label;
  bool primary;
  SourceLine line;
};

// One line of the excerpt with the labels on it, drawn as
//   6 |     "name": "put",
//     |             ^^^^^ label
void draw_line(std::string& out, std::string_view text, std::vector<Placed> on_line,
               const std::string& pad, const Painter& paint, Level level) {
  std::stable_sort(on_line.begin(), on_line.end(), [](const Placed& x, const Placed& y) {
    return x.label->at.begin < y.label->at.begin;
  });
  const SourceLine& line = on_line.front().line;
  // The window around the leftmost label's start.
  const std::size_t anchor = std::clamp(on_line.front().label->at.begin, line.begin, line.end);
  std::size_t begin = anchor - std::min(anchor - line.begin, kBytesBefore);
  const bool cut_before = begin > line.begin;
  if (cut_before) {
    while (begin < anchor && is_continuation(text[begin])) ++begin;
  }
  std::size_t end = anchor + std::min(line.end - anchor, kBytesAfter);
  const bool cut_after = end < line.end;
  if (cut_after) {
    while (end > anchor && is_continuation(text[end])) --end;
  }
  std::string shown_line;
  const std::size_t lead = cut_before ? append_printable(shown_line, "...", false) : 0;
  append_printable(shown_line, text.substr(begin, end - begin), false);
  if (cut_after) shown_line += "...";

  paint(out, kBlue, std::to_string(line.number));
  out.append(pad.size() - std::to_string(line.number).size(), ' ');
  paint(out, kBlue, " |");
  out += " " + shown_line + "\n";
  for (const Placed& p : on_line) {
    const std::size_t from = std::clamp(p.label->at.begin, begin, end);
    const std::size_t to = std::clamp(std::max(p.label->at.end, p.label->at.begin), from, end);
    const std::size_t column = lead + printed_width(text.substr(begin, from - begin));
    const std::size_t width = std::max<std::size_t>(1, printed_width(text.substr(from, to - from)));
    paint(out, kBlue, pad + " |");
    out += " " + std::string(column, ' ');
    std::string marks(width, p.primary ? '^' : '-');
    if (!p.label->text.empty()) marks += " " + p.label->text;
    paint(out, p.primary ? colour_of(level) : kBlue, marks);
    out.push_back('\n');
  }
}

// The excerpt of the labels of one file, in line order, with "..." where
// lines are left out between them.
void draw_excerpt(std::string& out, std::string_view text, std::vector<Placed> labels,
                  const std::string& pad, const Painter& paint, Level level) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const Placed& a, const Placed& b) { return a.line.number < b.line.number; });
  paint(out, kBlue, pad + " |");
  out.push_back('\n');
  std::size_t previous = 0;
  for (std::size_t i = 0; i < labels.size();) {
    std::size_t j = i;
    std::vector<Placed> on_line;
    while (j < labels.size() && labels[j].line.number == labels[i].line.number) {
      on_line.push_back(labels[j++]);
    }
    if (previous != 0 && labels[i].line.number > previous + 1) paint(out, kBlue, "...\n");
    draw_line(out, text, on_line, pad, paint, level);
    previous = labels[i].line.number;
    i = j;
  }
}

}  // namespace

std::string render_text(const Diagnostic& d, const Sources& sources, bool colour) {
  const Painter paint{colour};
  std::string out;
  paint(out, colour_of(d.level), level_name(d.level));
  if (colour) out += kBold;
  out += ": ";
  append_printable(out, d.message, true);
  if (colour) out += kReset;
  out.push_back('\n');

  // The labels by file, the primary's file first; and the widest line
  // number, which sets the gutter's width as rustc draws it.
  struct File {
    std::string_view name;
    const SourceText* text;
    std::vector<Placed> labels;
  };
  std::vector<File> files;
  std::size_t widest = 0;
  const auto place = [&](const Label& label, bool primary) {
    auto file = std::find_if(files.begin(), files.end(),
                             [&](const File& f) { return f.name == label.at.file; });
    if (file == files.end()) {
      files.push_back(File{label.at.file, sources.find(label.at.file), {}});
      file = files.end() - 1;
    }
    SourceLine line;
    if (file->text != nullptr) {
      line = file->text->line_of(label.at.begin);
      widest = std::max(widest, std::to_string(line.number).size());
    }
    file->labels.push_back(Placed{&label, primary, line});
  };
  if (d.primary) {
    place(*d.primary, true);
    for (const Label& l : d.secondary) place(l, false);
  }
  const std::string pad(std::max<std::size_t>(widest, 1), ' ');
  for (std::size_t k = 0; k < files.size(); ++k) {
    const File& f = files[k];
    out += pad;
    paint(out, kBlue, k == 0 ? "--> " : " ::: ");
    append_printable(out, f.name, false);
    if (f.text != nullptr) {
      const Location at = f.text->locate(f.labels.front().label->at.begin);
      out += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    out.push_back('\n');
    if (f.text != nullptr) draw_excerpt(out, f.text->text(), f.labels, pad, paint, d.level);
  }
  for (const Note& n : d.notes) {
    out += pad;
    paint(out, kBlue, " =");
    out.push_back(' ');
    // "help: text": the label in bold, as rustc shows it.
    paint(out, kBold, n.kind == NoteKind::Help ? "help:" : "note:");
    out.push_back(' ');
    append_printable(out, n.message, true);
    out.push_back('\n');
  }
  return out;
}

}  // namespace hostgen::cli
