// Must compile: the control case for the other files of this directory.
#include "tokens/template.h"

hostgen::TokenStream f() {
  return hostgen::quote<R"(#[test] fn #name() { let s = "a } ("; r#"x"#; 'c'; #body })">(
      {{"name", hostgen::Ident::make("n")}, {"body", hostgen::TokenStream()}});
}
