// Must not compile: a `#` that neither starts an attribute nor names a hole.
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(a # b)">();
}
