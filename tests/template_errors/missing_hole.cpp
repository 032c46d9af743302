// Must not compile: the template's hole `#b` is given no fill.
#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f() {
  return hostgen::quote<R"(f(#a, #b))">("a"_h = hostgen::Ident::make("x"));
}
