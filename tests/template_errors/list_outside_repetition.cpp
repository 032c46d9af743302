// Must not compile: a list fills a hole that no repetition holds.
#include <vector>

#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f(const std::vector<hostgen::Ident>& names) {
  return hostgen::quote<R"(f(#names))">("names"_h = hostgen::each(names));
}
