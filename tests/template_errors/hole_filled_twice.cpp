// Must not compile: one hole is given two fills.
#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f() {
  return hostgen::quote<R"(f(#a))">("a"_h = hostgen::Ident::make("x"),
                                    "a"_h = hostgen::Ident::make("y"));
}
