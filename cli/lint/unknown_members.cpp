// Members that the loader skips because their key is none of the record's:
// a misspelt optional member silently drops what it meant to say.
#include <algorithm>
#include <cctype>
#include <vector>

#include "lint/rules.h"
#include "text_escape.h"

namespace hostgen::cli::lint {
namespace {

// Edit distance with adjacent transpositions (optimal string alignment), in
// bytes.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The known key that `key` most likely misspells: one that differs only in
// case, else the nearest within a third of the key's length (at least one
// edit), the first of equals in declaration order.
std::string_view suggestion(std::string_view key, const std::vector<std::string_view>& known) {
  for (std::string_view k : known) {
    if (same_ignoring_case(k, key)) return k;
  }
  const std::size_t limit = std::max<std::size_t>(key.size(), 3) / 3;
  std::string_view best;
  std::size_t best_distance = limit + 1;
  for (std::string_view k : known) {
    std::size_t d = edit_distance(key, k);
    if (d < best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

void check_unknown_members(const Input& in, Diagnostics& out) {
  for (const SkippedMember& m : in.skipped) {
    Diagnostic d = diagnostic_at(in, rule("unknown-member"),
                                 "unknown member " + quoted(m.key) + " in " +
                                     (m.record == "Arg" ? "an " : "a ") + std::string(m.record) +
                                     " is ignored",
                                 m.at);
    if (std::string_view s = suggestion(m.key, m.known_keys); !s.empty()) {
      // The key in its right case is what was meant; another key is a guess.
      const bool case_slip =
          std::equal(s.begin(), s.end(), m.key.begin(), m.key.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          });
      std::string key;
      append_json_string(key, s);
      d.notes.push_back(cli::suggestion(
          "did you mean " + quoted(s) + "?", value_span(in, m.at), std::move(key),
          case_slip ? Applicability::MachineApplicable : Applicability::MaybeIncorrect));
    }
    out.push_back(std::move(d));
  }
}

}  // namespace hostgen::cli::lint
