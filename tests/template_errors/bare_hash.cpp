// Must not compile: a `#` that neither starts an attribute nor names a hole.
#include "tokens/template.h"

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(a # b)">(out);
}
