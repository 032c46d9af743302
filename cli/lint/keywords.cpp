/*
 * Looks up a text in one fixed table of Rust keywords and derives two answers from the row found:
 * how a message words it, and whether source of a given edition must write it raw. Both rest on
 * the kind and first edition stored in the row. The raw test applies one predicate twice, to the
 * caller's edition and to kMacroNamesEdition, so editing a row can move either side.
 */
#include "lint/keywords.h"

#include <algorithm>
#include <array>

#include "tokens/ident.h"

namespace hostgen::cli::lint {
namespace {

struct Entry {
  std::string_view text;
  Keyword keyword;
};

using K = Keyword::Kind;
// Each text has one row, because the lookup stops at the first match and a second row would have
// no effect. Case counts: `self` and `Self` are separate rows.
constexpr std::array kKeywords = {
    // Strict keywords of every edition.
    Entry{"as", {K::Strict, 2015}},
    Entry{"break", {K::Strict, 2015}},
    Entry{"const", {K::Strict, 2015}},
    Entry{"continue", {K::Strict, 2015}},
    Entry{"crate", {K::Strict, 2015}},
    Entry{"else", {K::Strict, 2015}},
    Entry{"enum", {K::Strict, 2015}},
    Entry{"extern", {K::Strict, 2015}},
    Entry{"false", {K::Strict, 2015}},
    Entry{"fn", {K::Strict, 2015}},
    Entry{"for", {K::Strict, 2015}},
    Entry{"if", {K::Strict, 2015}},
    Entry{"impl", {K::Strict, 2015}},
    Entry{"in", {K::Strict, 2015}},
    Entry{"let", {K::Strict, 2015}},
    Entry{"loop", {K::Strict, 2015}},
    Entry{"match", {K::Strict, 2015}},
    Entry{"mod", {K::Strict, 2015}},
    Entry{"move", {K::Strict, 2015}},
    Entry{"mut", {K::Strict, 2015}},
    Entry{"pub", {K::Strict, 2015}},
    Entry{"ref", {K::Strict, 2015}},
    Entry{"return", {K::Strict, 2015}},
    Entry{"self", {K::Strict, 2015}},
    Entry{"Self", {K::Strict, 2015}},
    Entry{"static", {K::Strict, 2015}},
    Entry{"struct", {K::Strict, 2015}},
    Entry{"super", {K::Strict, 2015}},
    Entry{"trait", {K::Strict, 2015}},
    Entry{"true", {K::Strict, 2015}},
    Entry{"type", {K::Strict, 2015}},
    Entry{"unsafe", {K::Strict, 2015}},
    Entry{"use", {K::Strict, 2015}},
    Entry{"where", {K::Strict, 2015}},
    Entry{"while", {K::Strict, 2015}},
    // Strict from 2018.
    Entry{"async", {K::Strict, 2018}},
    Entry{"await", {K::Strict, 2018}},
    Entry{"dyn", {K::Strict, 2018}},
    // Reserved for future use.
    Entry{"abstract", {K::Reserved, 2015}},
    Entry{"become", {K::Reserved, 2015}},
    Entry{"box", {K::Reserved, 2015}},
    Entry{"do", {K::Reserved, 2015}},
    Entry{"final", {K::Reserved, 2015}},
    Entry{"macro", {K::Reserved, 2015}},
    Entry{"override", {K::Reserved, 2015}},
    Entry{"priv", {K::Reserved, 2015}},
    Entry{"typeof", {K::Reserved, 2015}},
    Entry{"unsized", {K::Reserved, 2015}},
    Entry{"virtual", {K::Reserved, 2015}},
    Entry{"yield", {K::Reserved, 2015}},
    Entry{"try", {K::Reserved, 2018}},
    Entry{"gen", {K::Reserved, 2024}},
    // Weak: keywords only in some positions.
    Entry{"macro_rules", {K::Weak, 2015}},
    Entry{"union", {K::Weak, 2015}},
    Entry{"raw", {K::Weak, 2015}},
    Entry{"safe", {K::Weak, 2024}},
    Entry{"_", {K::Wildcard, 2015}},
};

}  // namespace

std::optional<Keyword> keyword_of(std::string_view text) {
  const auto e = std::find_if(kKeywords.begin(), kKeywords.end(),
                              [&](const Entry& k) { return k.text == text; });
  if (e == kKeywords.end()) return std::nullopt;
  return e->keyword;
}

// 2015 is the earliest edition in the table, hence "in every edition"; `gen` gives "a reserved
// keyword from edition 2024 on".
std::string describe(const Keyword& keyword) {
  const std::string editions = keyword.since == 2015
                                   ? "in every edition"
                                   : "from edition " + std::to_string(keyword.since) + " on";
  switch (keyword.kind) {
    case Keyword::Kind::Strict:
      return "a keyword " + editions;
    case Keyword::Kind::Reserved:
      return "a reserved keyword " + editions;
    case Keyword::Kind::Weak:
      return "a weak keyword " + editions + " (a keyword in some positions)";
    case Keyword::Kind::Wildcard:
      return "the wildcard pattern, not a name";
  }
  // Reached only by a kind outside the four enumerators.
  return {};
}

namespace {

// Weak keywords and `_` give false whatever the edition, so `safe` is not refused even in 2024.
bool refused_in(const Keyword& k, int edition) {
  return (k.kind == Keyword::Kind::Strict || k.kind == Keyword::Kind::Reserved) &&
         k.since <= edition;
}

}  // namespace

// `gen` in 2024 is refused there (2024 <= 2024) but not in 2021, so it can need the raw form;
// `async` is refused in both and gives false. For editions up to 2021 the result is false for
// every text, since what they refuse 2021 refuses too.
bool needs_raw_in(std::string_view text, int edition) {
  std::optional<Keyword> k = keyword_of(text);
  return k && refused_in(*k, edition) && !refused_in(*k, kMacroNamesEdition) && can_be_raw(text);
}

}  // namespace hostgen::cli::lint
