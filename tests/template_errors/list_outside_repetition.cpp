// Must not compile: a list fills a hole that no repetition holds.
#include <vector>

#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out, const std::vector<hostgen::Ident>& names) {
  hostgen::emit<R"(f(#names))">(out, "names"_h = hostgen::each(names));
}
