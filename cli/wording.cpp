/*
 * Words counts by adding a plain "s", and joins lists with commas up to the last item, which gets
 * the conjunction instead.
 */
#include "wording.h"

namespace hostgen::cli {

std::string counted(std::size_t n, std::string_view noun) {
  std::string s = std::to_string(n) + " " + std::string(noun);
  if (n != 1) s += "s";
  return s;
}

std::string listed(const std::vector<std::string>& items, std::string_view conjunction) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With two items the second is also the last, so no comma appears; an empty list gives an
    // empty text.
    if (i > 0) out += i + 1 == items.size() ? " " + std::string(conjunction) + " " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace hostgen::cli
