// Must not compile: the template's string literal is not closed.
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(let s = "abc;)">();
}
