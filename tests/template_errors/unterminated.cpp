// Must not compile: the template's string literal is not closed.
#include "tokens/template.h"

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(let s = "abc;)">(out);
}
