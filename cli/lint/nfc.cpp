/*
 * Normalizes UTF-8 text with sorted tables and Hangul arithmetic. to_nfc decodes the text and
 * hands each character to decompose, which appends to a run; at an invalid byte or the end of the
 * text the run is sorted by combining class, recombined through compose and encoded into the
 * result. The lookups bisect their tables, so ranges must be ordered by lo, decompositions by
 * code_point and compositions by first.
 */
#include "lint/nfc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tokens/utf8.h"

namespace hostgen::cli::lint {
namespace {

struct CombiningClassRange {
  char32_t lo;
  char32_t hi;
  std::uint8_t combining_class;
};
struct Decomposition {
  char32_t code_point;
  std::uint16_t offset;  // into kDecomposed
  std::uint8_t length;
};
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

#include "lint/nfc_tables.inc"

// Hangul syllables decompose and compose by arithmetic.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

std::uint8_t combining_class(char32_t c) {
  if (c < 0x300) return 0;
  // Finds the first range that starts after c; only the one before it can hold c, and c may still
  // lie beyond that range's hi.
  auto it = std::upper_bound(std::begin(kCombiningClasses), std::end(kCombiningClasses), c,
                             [](char32_t v, const CombiningClassRange& r) { return v < r.lo; });
  if (it == std::begin(kCombiningClasses)) return 0;
  --it;
  return c <= it->hi ? it->combining_class : 0;
}

void decompose(char32_t c, std::vector<char32_t>& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    // U+AC01 has s = 1, which gives U+1100, U+1161 and, as 1 % 28 is not 0, U+11A8.
    char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  auto it = std::lower_bound(std::begin(kDecompositions), std::end(kDecompositions), c,
                             [](const Decomposition& d, char32_t v) { return d.code_point < v; });
  if (it == std::end(kDecompositions) || it->code_point != c) {
    out.push_back(c);
    return;
  }
  // The entry is copied without another lookup, so kDecomposed must already hold full
  // decompositions.
  out.insert(out.end(), kDecomposed + it->offset, kDecomposed + it->offset + it->length);
}

// The primary composite of the pair, or 0.
char32_t compose(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase &&
      second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  // Index 0 stands for no trailing consonant, hence the strict test against kTBase. U+AC00 and
  // U+11A8 give U+AC01.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
      second > kTBase && second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  auto it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), first,
                             [](const Composition& c, char32_t v) { return c.first < v; });
  for (; it != std::end(kCompositions) && it->first == first; ++it) {
    if (it->second == second) return it->composite;
  }
  return 0;
}

}  // namespace

std::string to_nfc(std::string_view text) {
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  std::string out;
  std::vector<char32_t> run;  // the characters since the last invalid byte
  auto flush = [&] {
    // Canonical ordering: a stable sort of every stretch of non-starters.
    for (std::size_t i = 0; i < run.size();) {
      if (combining_class(run[i]) == 0) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < run.size() && combining_class(run[j]) != 0) ++j;
      // Marks of equal class must keep their order, which is significant in canonical equivalence.
      std::stable_sort(run.begin() + static_cast<std::ptrdiff_t>(i),
                       run.begin() + static_cast<std::ptrdiff_t>(j), [](char32_t a, char32_t b) {
                         return combining_class(a) < combining_class(b);
                       });
      i = j;
    }
    // Canonical composition: each character joins the last starter unless
    // a character between them has a class that blocks it.
    std::vector<char32_t> composed;
    std::size_t starter = SIZE_MAX;
    int last_class = -1;
    for (char32_t c : run) {
      int cc = combining_class(c);
      // A mark joins only if its class exceeds that of the last kept character, a second starter
      // only if it directly follows the first. After a kept mark of class 230, another of class
      // 230 is blocked.
      if (starter != SIZE_MAX &&
          (last_class < cc || (last_class == 0 && composed.size() == starter + 1))) {
        if (char32_t p = compose(composed[starter], c); p != 0) {
          // last_class stays as it was, since the absorbed character no longer stands between the
          // starter and what follows.
          composed[starter] = p;
          continue;
        }
      }
      if (cc == 0) starter = composed.size();
      last_class = cc;
      composed.push_back(c);
    }
    for (char32_t c : composed) append_utf8(out, c);
    run.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::int32_t c = decode_utf8(text, i);
    if (c < 0) {
      // Flushing first keeps the output in order and stops marks from combining across the invalid
      // byte.
      flush();
      out.push_back(text[i++]);
      continue;
    }
    decompose(static_cast<char32_t>(c), run);
  }
  flush();
  return out;
}

}  // namespace hostgen::cli::lint
