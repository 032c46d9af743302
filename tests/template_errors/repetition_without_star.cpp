// Must not compile: a repetition must end in `*` (after an optional separator).
#include "tokens/template.h"

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(f(#(a),))">(out);
}
