// String and u32 literals made once per value and then shared: a generator
// that writes the same export names or arities for thousands of functions
// encodes and stores each value once, and every copy shares the one text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tokens/token.h"

namespace hostgen {

class LiteralCache {
 public:
  // Literal::string(value), with the call-site span.
  const Literal& string(std::string_view value) {
    auto it = strings_.find(value);
    if (it == strings_.end())
      it = strings_.emplace(std::string(value), Literal::string(value)).first;
    return it->second;
  }
  // Literal::u32_suffixed(value), with the call-site span.
  const Literal& u32(std::uint32_t value) {
    auto it = u32s_.find(value);
    if (it == u32s_.end()) it = u32s_.emplace(value, Literal::u32_suffixed(value)).first;
    return it->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Literal, Hash, std::equal_to<>> strings_;
  std::unordered_map<std::uint32_t, Literal> u32s_;
};

}  // namespace hostgen
