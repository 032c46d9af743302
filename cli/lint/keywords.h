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

// The edition by which the compiler reads every name the macros emit: that
// of hostgen's own crate, whatever the edition of the package that calls
// them. So `gen` (reserved from 2024) is a name through the macros in every
// package, and `async` (a keyword from 2018) is refused in every package.
inline constexpr int kMacroNamesEdition = 2021;

// Whether `text` can be no name in `edition` (a strict or reserved keyword
// there), while the macros' names, read as kMacroNamesEdition, may carry it:
// such a name compiles through the macros and must be written `r#text` in
// source of that edition. In 2024: `gen`. Never for a keyword that cannot
// be raw (`self`, `crate`, ...), which no edition takes as a name.
bool needs_raw_in(std::string_view text, int edition);

}  // namespace hostgen::cli::lint
