// Must not compile: the template's braces do not balance.
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(fn f() { a )">();
}
