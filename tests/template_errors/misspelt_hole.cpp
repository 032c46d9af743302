// Must not compile: the fill's name is a misspelling of the template's hole.
#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f() {
  return hostgen::quote<R"(fn #name() {})">("nmae"_h = hostgen::Ident::make("n"));
}
