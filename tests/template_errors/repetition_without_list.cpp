// Must not compile: nothing inside the repetition is a list, so it has no
// number of items.
#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f() {
  return hostgen::quote<R"(f(#(#a),*))">("a"_h = hostgen::Ident::make("x"));
}
