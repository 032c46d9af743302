// Must not compile: a fill names a hole that the template does not have.
#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f() {
  return hostgen::quote<R"(f(#a))">("a"_h = hostgen::Ident::make("x"),
                                    "zz"_h = hostgen::Ident::make("y"));
}
