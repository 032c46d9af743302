// Must not compile: repetitions do not nest.
#include "tokens/template.h"

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(#(#(a)*)*)">(out);
}
