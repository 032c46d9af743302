// Must not compile: the template's hole `#b` is given no fill.
#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(f(#a, #b))">(out, "a"_h = hostgen::Ident::make("x"));
}
