#include "fix/unified_diff.h"

#include <algorithm>
#include <vector>

namespace hostgen::cli::fix {
namespace {

constexpr std::size_t kContext = 3;

struct Lines {
  std::vector<std::string_view> lines;  // without their "\n"
  bool final_newline = true;            // the last line ends with "\n"

  explicit Lines(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t newline = text.find('\n', start);
      if (newline == std::string_view::npos) {
        lines.push_back(text.substr(start));
        final_newline = false;
        break;
      }
      lines.push_back(text.substr(start, newline - start));
      start = newline + 1;
    }
  }
  std::size_t size() const { return lines.size(); }
};

void put_line(std::string& out, char mark, const Lines& from, std::size_t i) {
  out.push_back(mark);
  out.append(from.lines[i]);
  out.push_back('\n');
  if (i + 1 == from.size() && !from.final_newline) out += "\\ No newline at end of file\n";
}

// "-START,COUNT" as diff writes it: a range of no lines starts at the line
// before it, and a range of one line is its number alone.
std::string range(char sign, std::size_t start, std::size_t count) {
  const std::size_t shown = count == 0 ? start : start + 1;
  if (count == 1) return std::string(1, sign) + std::to_string(shown);
  return std::string(1, sign) + std::to_string(shown) + "," + std::to_string(count);
}

// One hunk: old lines [ob, oe) become new lines [nb, ne), where the first
// `lead` and last `trail` lines of both are unchanged context and the lines
// of `same` (old index = new index) in between too.
void hunk(std::string& out, const Lines& a, const Lines& b, std::size_t ob, std::size_t oe,
          std::size_t nb, std::size_t ne, const std::vector<bool>* same) {
  out += "@@ " + range('-', ob, oe - ob) + " " + range('+', nb, ne - nb) + " @@\n";
  if (same != nullptr) {
    // Equal line counts: old line i stands against new line i.
    for (std::size_t i = ob; i < oe;) {
      if ((*same)[i]) {
        put_line(out, ' ', a, i++);
        continue;
      }
      std::size_t run = i;
      while (run < oe && !(*same)[run]) ++run;
      for (std::size_t j = i; j < run; ++j) put_line(out, '-', a, j);
      for (std::size_t j = i; j < run; ++j) put_line(out, '+', b, j);
      i = run;
    }
    return;
  }
  std::size_t lead = 0;
  while (ob + lead < oe && nb + lead < ne && a.lines[ob + lead] == b.lines[nb + lead] &&
         lead < kContext) {
    ++lead;
  }
  for (std::size_t i = 0; i < lead; ++i) put_line(out, ' ', a, ob + i);
  std::size_t trail = 0;
  while (trail < kContext && oe - trail > ob + lead && ne - trail > nb + lead &&
         a.lines[oe - trail - 1] == b.lines[ne - trail - 1]) {
    ++trail;
  }
  for (std::size_t i = ob + lead; i < oe - trail; ++i) put_line(out, '-', a, i);
  for (std::size_t i = nb + lead; i < ne - trail; ++i) put_line(out, '+', b, i);
  for (std::size_t i = oe - trail; i < oe; ++i) put_line(out, ' ', a, i);
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const Lines a(before), b(after);
  // git's a/ and b/ for a relative name (`git apply`, `patch -p1`); an
  // absolute one as it is.
  const bool absolute = !name.empty() && (name.front() == '/' || name.find(':') == 1);
  const std::string prefix_a = absolute ? "" : "a/", prefix_b = absolute ? "" : "b/";
  std::string out =
      "--- " + prefix_a + std::string(name) + "\n+++ " + prefix_b + std::string(name) + "\n";
  if (a.size() == b.size()) {
    std::vector<bool> same(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The last line's missing newline is a difference too.
      const bool last = i + 1 == a.size();
      same[i] = a.lines[i] == b.lines[i] && (!last || a.final_newline == b.final_newline);
    }
    std::size_t i = 0;
    while (i < a.size()) {
      if (same[i]) {
        ++i;
        continue;
      }
      const std::size_t begin = i > kContext ? i - kContext : 0;
      std::size_t end = i;  // one past the last changed line of the hunk
      while (true) {
        std::size_t j = end;
        while (j < a.size() && !same[j]) ++j;
        end = j;
        std::size_t next = end;
        while (next < a.size() && same[next] && next - end < 2 * kContext) ++next;
        if (next < a.size() && !same[next]) {
          end = next;
          continue;
        }
        break;
      }
      const std::size_t stop = std::min(a.size(), end + kContext);
      hunk(out, a, b, begin, stop, begin, stop, &same);
      i = stop;
    }
    return out;
  }
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a.lines[prefix] == b.lines[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a.lines[a.size() - 1 - suffix] == b.lines[b.size() - 1 - suffix]) {
    ++suffix;
  }
  // The last lines differ in their final newline: not common.
  if (suffix > 0 && a.final_newline != b.final_newline) suffix = 0;
  const std::size_t begin = prefix > kContext ? prefix - kContext : 0;
  const std::size_t tail = suffix > kContext ? suffix - kContext : 0;
  hunk(out, a, b, begin, a.size() - tail, begin, b.size() - tail, nullptr);
  return out;
}

}  // namespace hostgen::cli::fix
