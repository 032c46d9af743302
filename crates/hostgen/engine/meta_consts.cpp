#include "meta_consts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tokens/ident.h"
#include "tokens/literal.h"
#include "tokens/template.h"

namespace hostgen {

namespace {

// Strict and reserved keywords, plus `_`: the macro parser refuses all of
// them where an identifier is expected (a raw identifier is fine).
constexpr std::array<std::string_view, 52> kKeywords = {
    "_",        "abstract", "as",     "async",    "await", "become", "box",    "break",  "const",
    "continue", "crate",    "do",     "dyn",      "else",  "enum",   "extern", "false",  "final",
    "fn",       "for",      "if",     "impl",     "in",    "let",    "loop",   "macro",  "match",
    "mod",      "move",     "mut",    "override", "priv",  "pub",    "ref",    "return", "Self",
    "self",     "static",   "struct", "super",    "trait", "true",   "try",    "type",   "typeof",
    "unsafe",   "unsized",  "use",    "virtual",  "where", "while",  "yield",
};

bool is_keyword(std::string_view text) {
  for (auto k : kKeywords) {
    if (k == text) return true;
  }
  return false;
}

// The input's tokens in order, with None-delimited groups replaced by their
// contents (as if written inline). Other groups stay single tokens.
class Cursor {
 public:
  explicit Cursor(const TokenStream& input) {
    // Iterative walk: nesting depth comes from the input, so no recursion.
    std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&input, 0}};
    while (!stack.empty()) {
      auto& [stream, index] = stack.back();
      if (index == stream->size()) {
        stack.pop_back();
        continue;
      }
      const TokenTree& tree = (*stream)[index++];
      if (tree.is_group() && tree.group().delimiter() == Delimiter::None) {
        stack.emplace_back(&tree.group().stream(), 0);
      } else {
        tokens_.push_back(&tree);
      }
    }
  }

  const TokenTree* peek(std::size_t ahead = 0) const {
    return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : nullptr;
  }
  void bump(std::size_t n = 1) { pos_ += n; }

  // "expected X" at the next token, or at the call site when there is none.
  GeneratorError expected(std::string_view what) const {
    if (const TokenTree* t = peek()) {
      return GeneratorError{"expected " + std::string(what), t->span()};
    }
    return GeneratorError{"unexpected end of input, expected " + std::string(what),
                          Span::call_site()};
  }

  // The identifier's text as the compiler displays it (`r#` kept).
  Result<std::string> ident() {
    const TokenTree* t = peek();
    if (t == nullptr || !t->is_ident()) return expected("identifier");
    const Ident& id = t->ident();
    if (id.is_raw()) {
      bump();
      return "r#" + id.text();
    }
    if (is_keyword(id.text())) {
      return GeneratorError{"expected identifier, found keyword `" + id.text() + "`", id.span()};
    }
    bump();
    return id.text();
  }

  // One punctuation character; its spacing does not matter (the `:` of `::`
  // counts as a `:`).
  Result<Span> punct(char ch) {
    const TokenTree* t = peek();
    if (t == nullptr || !t->is_punct() || t->punct().ch() != ch) {
      return expected(std::string("`") + ch + "`");
    }
    bump();
    return t->span();
  }

  // An integer literal's value as u64. A `-` directly before an integer
  // literal makes a negative literal, which no unsigned value holds.
  Result<std::uint64_t> integer() {
    const TokenTree* t = peek();
    if (t != nullptr && t->is_punct() && t->punct().ch() == '-') {
      const TokenTree* next = peek(1);
      if (next != nullptr && next->is_literal() &&
          literal_kind(next->literal().text()) == LiteralKind::Integer) {
        return GeneratorError{"invalid digit found in string", t->span()};
      }
    }
    if (t == nullptr || !t->is_literal() ||
        literal_kind(t->literal().text()) != LiteralKind::Integer) {
      return expected("integer literal");
    }
    IntegerValue v = integer_value(t->literal().text());
    if (!v.value) return GeneratorError{v.error, t->span()};
    bump();
    return *v.value;
  }

  // "unexpected token" at the first token left over, if any.
  std::optional<GeneratorError> leftover() const {
    if (const TokenTree* t = peek()) return GeneratorError{"unexpected token", t->span()};
    return std::nullopt;
  }

 private:
  std::vector<const TokenTree*> tokens_;
  std::size_t pos_ = 0;
};

[[noreturn]] void assert_eq_failed(const std::string& left, const std::string& right) {
  throw Panic("assertion `left == right` failed\n  left: " + left + "\n right: " + right);
}

void assert_field_name(const std::string& got, std::string_view want) {
  if (got != want) assert_eq_failed(rust_debug_string(got), rust_debug_string(want));
}

}  // namespace

Result<MetaInput> MetaInput::parse(const TokenStream& input) {
  Cursor c(input);

  auto field = [&c](std::string_view name) -> Result<std::uint64_t> {
    auto id = c.ident();
    if (!id) return std::move(id).error();
    assert_field_name(id.value(), name);
    if (auto colon = c.punct(':'); !colon) return std::move(colon).error();
    auto value = c.integer();
    if (!value) return value;
    if (auto comma = c.punct(','); !comma) return std::move(comma).error();
    return value;
  };

  auto proto = field("ledger_protocol_version");
  if (!proto) return std::move(proto).error();
  auto pre = field("pre_release_version");
  if (!pre) return std::move(pre).error();
  if (auto extra = c.leftover()) return std::move(*extra);

  constexpr std::uint64_t kMax32 = 0xffff'ffff;
  if (!(pre.value() <= kMax32)) throw Panic("assertion failed: pre <= 0xffff_ffff");
  if (!(proto.value() <= kMax32)) throw Panic("assertion failed: proto <= 0xffff_ffff");
  if (proto.value() != kSupportedProtocolVersion) {
    assert_eq_failed(std::to_string(proto.value()), std::to_string(kSupportedProtocolVersion));
  }
  return MetaInput{proto.value() << 32 | pre.value()};
}

std::vector<xdr::ScEnvMetaEntry> MetaConstsOutput::to_meta_entries() const {
  return {xdr::ScEnvMetaEntry::interface_version(interface_version)};
}

void MetaConstsOutput::render(TokenStream& out) const {
  std::string bytes;
  for (const auto& entry : to_meta_entries()) {
    auto encoded = xdr::to_xdr(entry, xdr::Limits::none());
    if (!encoded) {
      throw Panic("called `Result::unwrap()` on an `Err` value: " + encoded.error().to_string());
    }
    bytes.append(encoded.value().begin(), encoded.value().end());
  }

  emit<R"(pub const INTERFACE_VERSION: u64 = #interface_version;)">(
      out, "interface_version"_h = Literal::u64_suffixed(interface_version));
  emit<R"(pub const XDR: [u8; #len] = * #bytes;)">(out,
                                                   "len"_h = Literal::usize_suffixed(bytes.size()),
                                                   "bytes"_h = Literal::byte_string(bytes));
}

}  // namespace hostgen
