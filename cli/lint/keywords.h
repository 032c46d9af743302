// Rust's keywords by edition, and `_`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hostgen::cli::lint {

struct Keyword {
  enum class Kind { Strict, Reserved, Weak, Wildcard } kind;
  int since;  // the first edition in which it is one: 2015, 2018 or 2024
};

// The keyword that `text` is in some edition, or nothing. `dyn`, weak in
// 2015, counts as strict from 2018.
// Example: "fn" gives {Strict, 2015}, "gen" {Reserved, 2024}, "union" {Weak, 2015}.
std::optional<Keyword> keyword_of(std::string_view text);

// "a keyword in every edition", "a reserved keyword from edition 2018 on",
// "a weak keyword (a keyword in some positions)", "the wildcard pattern, not a name".
std::string describe(const Keyword& keyword);

}  // namespace hostgen::cli::lint
