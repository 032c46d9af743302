// Must not compile: one hole is given two fills.
#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(f(#a))">(out, "a"_h = hostgen::Ident::make("x"),
                            "a"_h = hostgen::Ident::make("y"));
}
