// Must compile: the control case for the other files of this directory.
#include <vector>

#include "tokens/template.h"

using hostgen::operator""_h;

hostgen::TokenStream f(const std::vector<hostgen::Ident>& names) {
  return hostgen::quote<
      R"(#[test] fn #name(#(#arg: u32),*) { let s = "a } ("; r#"x"#; 'c'; #body })">(
      "name"_h = hostgen::Ident::make("n"), "arg"_h = hostgen::each(names),
      "body"_h = hostgen::TokenStream());
}
