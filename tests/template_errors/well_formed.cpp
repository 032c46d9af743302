// Must compile: the control case for the other files of this directory.
#include <vector>

#include "tokens/template.h"

using hostgen::operator""_h;

void f(hostgen::RustWriter& out, const std::vector<hostgen::Ident>& names) {
  hostgen::emit<R"(#[test] fn #name(#(#arg: u32),*) { let s = "a } ("; r#"x"#; 'c'; #body })">(
      out, "name"_h = hostgen::Ident::make("n"), "arg"_h = hostgen::each(names),
      "body"_h = hostgen::TokenStream());
}
