// Identifiers made once per text and then shared: a generator that names
// the same types or functions many times validates and stores each text once,
// and every copy shares the one text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "tokens/token.h"

namespace hostgen {

class IdentCache {
 public:
  // The identifier for `text` (validated on first use, panicking like
  // Ident::make on an invalid text), with the call-site span.
  const Ident& get(std::string_view text) {
    auto it = cache_.find(text);
    if (it == cache_.end()) it = cache_.emplace(std::string(text), Ident::make(text)).first;
    return it->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Ident, Hash, std::equal_to<>> cache_;
};

}  // namespace hostgen
