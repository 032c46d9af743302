/*
 * Writes a generator error as compile-error tokens and recovers such errors from an expansion by
 * matching identifier, exclamation mark and group, whatever path stands before them.
 */
#include "error.h"

#include <utility>

#include "tokens/literal.h"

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

std::vector<GeneratorError> find_compile_errors(const TokenStream& expansion) {
  std::vector<GeneratorError> found;
  // Iterative: an explicit stack of (stream, next index) pairs.
  std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&expansion, 0}};
  while (!stack.empty()) {
    auto& [s, i] = stack.back();
    if (i == s->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before a group is entered, so the parent resumes after it. Pushing may
    // reallocate the stack and leave s and i dangling, hence the immediate continue.
    const TokenTree& t = (*s)[i++];
    if (t.is_group()) {
      stack.emplace_back(&t.group().stream(), 0);
      continue;
    }
    if (!t.is_ident() || t.ident().is_raw() || t.ident().text() != "compile_error") continue;
    // i already stands on the token after the identifier, so both i and i + 1 must exist.
    if (i + 1 >= s->size() || !(*s)[i].is_punct() || (*s)[i].punct().ch() != '!' ||
        !(*s)[i + 1].is_group()) {
      continue;
    }
    const TokenStream& argument = (*s)[i + 1].group().stream();
    // Steps past the exclamation mark and the group, so the argument is not searched for nested
    // invocations.
    i += 2;
    GeneratorError e{{}, t.span()};
    if (argument.size() == 1 && argument[0].is_literal()) {
      if (std::optional<std::string> v = string_value(argument[0].literal().text())) {
        e = GeneratorError{std::move(*v), argument[0].span()};
      }
    }
    found.push_back(std::move(e));
  }
  return found;
}

}  // namespace hostgen
