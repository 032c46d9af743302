// Must not compile: repetitions do not nest.
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(#(#(a)*)*)">();
}
