// Must not compile: the fill's name is a misspelling of the template's hole.
#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out) {
  hostgen::emit<R"(fn #name() {})">(out, "nmae"_h = hostgen::Ident::make("n"));
}
