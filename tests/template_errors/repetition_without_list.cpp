// Must not compile: nothing inside the repetition is a list, so it has no
// number of items.
#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(f(#(#a),*))">(out, "a"_h = hostgen::Ident::make("x"));
}
