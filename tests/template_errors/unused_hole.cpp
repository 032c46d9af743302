// Must not compile: a fill names a hole that the template does not have.
#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(f(#a))">(out, "a"_h = hostgen::Ident::make("x"),
                            "zz"_h = hostgen::Ident::make("y"));
}
