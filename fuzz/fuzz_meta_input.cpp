// The input parser of the metadata-constants macro over lexed bytes.
//
// Invariants: every lexable input gives a value, a GeneratorError with a
// message, or a Panic with a message, never another exception; a value has
// the supported protocol in its upper half, and renders to tokens that print
// and lex back; an error renders to one compile-error invocation carrying
// the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "error.h"
#include "fuzz_support.h"
#include "hostgen.h"
#include "macros.h"
#include "meta_consts.h"
#include "tokens/lexer.h"
#include "tokens/rust_writer.h"

using namespace hostgen;

namespace {

// Every span the input carries, at any depth.
void collect_spans(const TokenStream& s, std::vector<std::uint32_t>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t.span().id);
    if (t.is_group()) collect_spans(t.group().stream(), out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Result<TokenStream, LexError> lexed = lex(text, LexOptions{true});
  if (!lexed) return 0;
  const TokenStream& input = lexed.value();
  try {
    Result<MetaInput> parsed = MetaInput::parse(input);
    if (parsed) {
      std::uint64_t v = parsed.value().interface_version;
      fuzz::check(v >> 32 == kSupportedProtocolVersion, "accepted an unsupported protocol", text);
      std::string text_out;
      RustWriter writer(text_out);
      MetaConstsOutput(parsed.value()).render(writer);
      writer.finish();
      Result<TokenStream, LexError> relexed = lex(text_out);
      fuzz::check(relexed.ok(), "rendered text does not lex", text_out);
      const TokenStream& out = relexed.value();
      fuzz::check(!out.empty(), "rendered nothing");
      fuzz::check_prints_back(out);
    } else {
      const GeneratorError& e = parsed.error();
      fuzz::check(!e.message.empty(), "parse error without a message", text);
      // At a token of the input, or at the call site when the input ended.
      std::vector<std::uint32_t> spans;
      collect_spans(input, spans);
      bool at_input = e.span == Span::call_site();
      for (std::uint32_t id : spans) at_input = at_input || e.span.id == id;
      fuzz::check(at_input, "parse error at a span the input does not have", text);
      TokenStream rendered = e.to_compile_error();
      std::vector<GeneratorError> found = find_compile_errors(rendered);
      fuzz::check(found.size() == 1 && found[0].message == e.message,
                  "error does not render as its compile error", text);
      fuzz::check_prints_back(rendered);
    }
    // The macro entry point must agree with the parser.
    TokenStream expanded = expand(MacroId::generate_env_meta_consts, input).output;
    std::vector<GeneratorError> errors = find_compile_errors(expanded);
    fuzz::check(errors.empty() == parsed.ok(), "macro and parser disagree", text);
  } catch (const Panic& p) {
    fuzz::check(std::strlen(p.what()) > 0, "panic without a message", text);
  }
  return 0;
}
