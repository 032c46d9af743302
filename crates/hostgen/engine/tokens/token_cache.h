// Tokens made once per key and then shared: a generator that writes the same
// identifiers, export names or arities for thousands of functions validates
// or encodes each key once, and every copy shares the one text.
//
// TokenCache<Make> caches the results of `Token Make(Key, Span)` at the call
// site. Example: IdentCache ids; ids.get("u32") validates "u32" once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tokens/token.h"

namespace hostgen {

namespace token_cache_detail {

// How a key is stored: an integer as it is, a text as an owned string that
// is looked up by string_view without a copy.
template <class Key>
struct KeyTraits {
  using Stored = Key;
  using Hash = std::hash<Key>;
  using Equal = std::equal_to<Key>;
};

template <>
struct KeyTraits<std::string_view> {
  using Stored = std::string;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Equal = std::equal_to<>;
};

}  // namespace token_cache_detail

template <auto Make>
class TokenCache;

template <class Token, class Key, Token (*Make)(Key, Span)>
class TokenCache<Make> {
 public:
  // Make(key) with the call-site span, made on the first request for `key`
  // (so a Make that panics on a bad key panics then, as a direct call would).
  const Token& get(Key key) {
    auto it = made_.find(key);
    if (it == made_.end()) it = made_.emplace(Stored(key), Make(key, Span{})).first;
    return it->second;
  }

 private:
  using Traits = token_cache_detail::KeyTraits<Key>;
  using Stored = typename Traits::Stored;
  std::unordered_map<Stored, Token, typename Traits::Hash, typename Traits::Equal> made_;
};

using IdentCache = TokenCache<&Ident::make>;
using StringLiteralCache = TokenCache<&Literal::string>;
using U32LiteralCache = TokenCache<&Literal::u32_suffixed>;

}  // namespace hostgen
