#include "error.h"

namespace hostgen {

TokenStream GeneratorError::to_compile_error() const {
  TokenStream out;
  out.reserve(7);
  out.push(Punct(':', Spacing::Joint, span));
  out.push(Punct(':', Spacing::Alone, span));
  out.push(Ident::unchecked("core", false, span));
  out.push(Punct(':', Spacing::Joint, span));
  out.push(Punct(':', Spacing::Alone, span));
  out.push(Ident::unchecked("compile_error", false, span));
  out.push(Punct('!', Spacing::Alone, span));
  TokenStream body;
  body.push(Literal::string(message, span));
  out.push(Group(Delimiter::Brace, std::move(body), span));
  return out;
}

}  // namespace hostgen
