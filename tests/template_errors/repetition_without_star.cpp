// Must not compile: a repetition must end in `*` (after an optional separator).
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(f(#(a),))">();
}
