// Must not compile: the template's braces do not balance.
#include "tokens/template.h"

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(fn f() { a )">(out);
}
