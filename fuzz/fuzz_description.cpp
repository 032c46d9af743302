// The description reader over arbitrary bytes.
//
// Invariants: every input is either accepted or rejected with a message that
// ends in " at line L column C"; an accepted document, written back out by
// the small writer below (in object form and in array form) and read again,
// gives equal records, and every function read from a file has a position.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "description.h"
#include "fuzz_support.h"

namespace {

using namespace hostgen;

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b < 0x20) {
      out += "\\u00";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

template <class T>
void write_optional(std::string& out, const std::optional<T>& v) {
  if (!v) {
    out += "null";
  } else if constexpr (std::is_same_v<T, std::string>) {
    write_string(out, *v);
  } else {
    out += std::to_string(*v);
  }
}

// Writes the records back as JSON. `arrays` picks the array form of every
// record (all fields, in declaration order) instead of the object form.
std::string write_root(const Root& root, bool arrays) {
  std::string out;
  auto open = [&] { out.push_back(arrays ? '[' : '{'); };
  auto close = [&] { out.push_back(arrays ? ']' : '}'); };
  auto key = [&](std::string_view k, bool first) {
    if (!first) out.push_back(',');
    if (!arrays) {
      write_string(out, k);
      out.push_back(':');
    }
  };
  open();
  key("modules", true);
  out.push_back('[');
  for (std::size_t m = 0; m < root.modules.size(); ++m) {
    const Module& mod = root.modules[m];
    if (m) out.push_back(',');
    open();
    key("name", true), write_string(out, mod.name);
    key("export", false), write_string(out, mod.export_);
    key("functions", false);
    out.push_back('[');
    for (std::size_t f = 0; f < mod.functions.size(); ++f) {
      const Function& fn = mod.functions[f];
      if (f) out.push_back(',');
      // Spread functions over lines so that positions are not all equal.
      out.push_back('\n');
      open();
      key("export", true), write_string(out, fn.export_);
      key("name", false), write_string(out, fn.name);
      key("args", false);
      out.push_back('[');
      for (std::size_t a = 0; a < fn.args.size(); ++a) {
        if (a) out.push_back(',');
        open();
        key("name", true), write_string(out, fn.args[a].name);
        key("type", false), write_string(out, fn.args[a].type);
        close();
      }
      out.push_back(']');
      key("return", false), write_string(out, fn.return_);
      // The object form leaves absent optionals out; the array form must
      // give every field.
      if (arrays || fn.docs) key("docs", false), write_optional(out, fn.docs);
      if (arrays || fn.min_supported_protocol) {
        key("min_supported_protocol", false), write_optional(out, fn.min_supported_protocol);
      }
      if (arrays || fn.max_supported_protocol) {
        key("max_supported_protocol", false), write_optional(out, fn.max_supported_protocol);
      }
      close();
    }
    out.push_back(']');
    close();
  }
  out.push_back(']');
  close();
  return out;
}

bool same_records(const Root& a, const Root& b) {
  if (a.modules.size() != b.modules.size()) return false;
  for (std::size_t m = 0; m < a.modules.size(); ++m) {
    const Module& x = a.modules[m];
    const Module& y = b.modules[m];
    if (x.name != y.name || x.export_ != y.export_ || x.functions.size() != y.functions.size()) {
      return false;
    }
    for (std::size_t f = 0; f < x.functions.size(); ++f) {
      const Function& p = x.functions[f];
      const Function& q = y.functions[f];
      if (p.export_ != q.export_ || p.name != q.name || p.return_ != q.return_ ||
          p.docs != q.docs || p.min_supported_protocol != q.min_supported_protocol ||
          p.max_supported_protocol != q.max_supported_protocol || p.args.size() != q.args.size()) {
        return false;
      }
      for (std::size_t i = 0; i < p.args.size(); ++i) {
        if (p.args[i].name != q.args[i].name || p.args[i].type != q.args[i].type) return false;
      }
    }
  }
  return true;
}

bool has_position_suffix(std::string_view message) {
  // "... at line L column C"
  std::size_t at = message.rfind(" at line ");
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view rest = message.substr(at + 9);
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (rest.substr(i, 8) != " column ") return false;
  i += 8;
  return digits() && i == rest.size();
}

// Every record starts at its '{' or '[' and every text member at its '"',
// and the line index puts it at the line and column a plain count gives.
void check_positions(std::string_view text, const Root& root) {
  const LineIndex lines(text);
  auto at = [&](const SourcePosition& p, std::string_view starts, const char* what) {
    fuzz::check(p.known() && p.offset < text.size() &&
                    starts.find(text[p.offset]) != std::string_view::npos,
                what);
    std::size_t line_start = text.rfind('\n', p.offset == 0 ? 0 : p.offset - 1);
    line_start = line_start == std::string_view::npos || p.offset == 0 ? 0 : line_start + 1;
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + line_start, '\n'));
    const json::Position shown = lines.char_position(p.offset);
    fuzz::check(shown.column == p.offset - line_start + 1 && shown.line == line,
                "line index disagrees with the offset", what);
  };
  for (const Module& m : root.modules) {
    at(m.at, "{[", "module position");
    at(m.name_at, "\"", "module name position");
    at(m.export_at, "\"", "module export position");
    for (const Function& f : m.functions) {
      at(f.at, "{[", "function position");
      at(f.name_at, "\"", "function name position");
      at(f.export_at, "\"", "function export position");
      at(f.return_at, "\"", "function return position");
      for (const Arg& a : f.args) {
        at(a.at, "{[", "argument position");
        at(a.name_at, "\"", "argument name position");
        at(a.type_at, "\"", "argument type position");
      }
    }
  }
}

}  // namespace

// The mapping of `text` through a streaming reader given `chunk` bytes a read.
Result<Root, json::Error> parse_streamed(std::string_view text, std::size_t chunk) {
  json::Reader r(std::string_view(),
                 [rest = text, chunk](char* into, std::size_t capacity) mutable {
                   std::size_t n = std::min({chunk, capacity, rest.size()});
                   std::copy_n(rest.data(), n, into);
                   rest.remove_prefix(n);
                   return n;
                 });
  return parse_description(r);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = parse_description(text);
  // Held whole or streamed in small chunks, the text maps the same.
  auto streamed = parse_streamed(text, 1 + size % 7);
  fuzz::check(streamed.ok() == first.ok() &&
                  (first ? same_records(first.value(), streamed.value())
                         : streamed.error().message() == first.error().message()),
              "streamed mapping differs", text);
  if (!first) {
    const json::Error& e = first.error();
    fuzz::check(has_position_suffix(e.message()), "rejection without a positioned message",
                e.message());
    fuzz::check(e.message() == std::string(e.text()) + " at line " + std::to_string(e.line()) +
                                   " column " + std::to_string(e.column()),
                "message not rendered from the error's fields", e.message());
    return 0;
  }
  check_positions(text, first.value());
  check_positions(text, streamed.value());
  for (bool arrays : {false, true}) {
    std::string written = write_root(first.value(), arrays);
    auto again = parse_description(written);
    fuzz::check(again.ok(), "rewritten document rejected",
                (again ? std::string() : again.error().message()) + "\nwritten:\n" + written);
    fuzz::check(same_records(first.value(), again.value()), "rewritten document reads differently",
                written);
    check_positions(written, again.value());
  }
  return 0;
}
