#include "meta_consts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "test_support.h"
#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "tokens/template.h"

namespace hostgen {
namespace {

using testing_support::tokens_match;

constexpr std::string_view kValid = "ledger_protocol_version: 21, pre_release_version: 0,";
constexpr std::uint64_t kV21 = std::uint64_t{21} << 32;

// Lexes with span ids `offset + 1`, so an error's span tells which token it
// points at.
using testing_support::lex_spanned;

// The span id of the `nth` occurrence (from 0) of `token` in `text`.
Span span_of(std::string_view text, std::string_view token, std::size_t nth = 0) {
  auto at = text.find(token);
  while (nth-- > 0 && at != std::string_view::npos) at = text.find(token, at + 1);
  EXPECT_NE(at, std::string_view::npos) << token;
  return Span{static_cast<std::uint32_t>(at + 1)};
}

// The panic message of parsing `text`, or "" when it does not panic.
std::string panic_of(const TokenStream& input) {
  try {
    (void)MetaInput::parse(input);
  } catch (const Panic& p) {
    return p.what();
  }
  return "";
}

std::uint64_t parsed_version(const TokenStream& input) {
  auto r = MetaInput::parse(input);
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? r.value().interface_version : 0;
}

TEST(MetaInputParse, AcceptsAnyIntegerLiteralForm) {
  struct Case {
    std::string_view input;
    std::uint64_t want;
  };
  const Case cases[] = {
      {kValid, 90194313216},
      {"ledger_protocol_version: 21, pre_release_version: 1,", 90194313217},
      {"ledger_protocol_version: 21, pre_release_version: 4294967295,", 94489280511},
      {"ledger_protocol_version: 0x15, pre_release_version: 0,", kV21},
      {"ledger_protocol_version: 21u32, pre_release_version: 0,", kV21},
      {"ledger_protocol_version: 0o25, pre_release_version: 0b11,", kV21 | 3},
      {"ledger_protocol_version: 2_1, pre_release_version: 0xffff_ffffu64,", kV21 | 0xffff'ffff},
      // Spacing between tokens does not matter.
      {"ledger_protocol_version:21,pre_release_version:7,", kV21 | 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed_version(lex_spanned(c.input)), c.want) << c.input;
  }
}

TEST(MetaInputParse, LooksThroughNoneDelimitedGroups) {
  // A literal forwarded by a macro_rules! macro arrives wrapped in a
  // None-delimited group; so may the whole input, or an identifier.
  TokenStream tokens = lex_spanned(kValid);
  ASSERT_EQ(tokens.size(), 8u);

  auto wrap = [](TokenTree t) {
    TokenStream s;
    s.push(std::move(t));
    return Group(Delimiter::None, std::move(s));
  };
  TokenStream literal_wrapped;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i == 2 || i == 4) {
      literal_wrapped.push(wrap(tokens[i]));
    } else {
      literal_wrapped.push(tokens[i]);
    }
  }
  EXPECT_EQ(parsed_version(literal_wrapped), kV21);

  TokenStream nested;
  nested.push(Group(Delimiter::None, TokenStream(literal_wrapped)));
  nested.push(Group(Delimiter::None, TokenStream()));  // empty, ignored
  EXPECT_EQ(parsed_version(nested), kV21);

  // An error inside a None group points at the token itself.
  TokenStream bad = lex_spanned("ledger_protocol_version: 21, pre_release_version: x,");
  TokenStream bad_wrapped;
  for (std::size_t i = 0; i < bad.size(); ++i) {
    if (i == 6) {
      bad_wrapped.push(wrap(bad[i]));
    } else {
      bad_wrapped.push(bad[i]);
    }
  }
  auto r = MetaInput::parse(bad_wrapped);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "expected integer literal");
  EXPECT_EQ(r.error().span, bad[6].span());
}

TEST(MetaInputParse, ParseErrors) {
  struct Case {
    std::string_view input;
    std::string_view message;
    // The offending token's text, or empty for the call site, and which
    // occurrence of that text it is.
    std::string_view at;
    std::size_t nth = 0;
  };
  const Case cases[] = {
      {"", "unexpected end of input, expected identifier", ""},
      // The trailing comma is required. At the end of the input a missing
      // punctuation is "expected `P`"; only a missing identifier or literal
      // gets the "unexpected end of input" prefix.
      {"ledger_protocol_version: 21, pre_release_version: 0", "expected `,`", ""},
      {"ledger_protocol_version: 21", "expected `,`", ""},
      {"ledger_protocol_version: 21, pre_release_version:",
       "unexpected end of input, expected integer literal", ""},
      {"ledger_protocol_version: 21, pre_release_version", "expected `:`", ""},
      {"ledger_protocol_version: 21,", "unexpected end of input, expected identifier", ""},
      {"ledger_protocol_version", "expected `:`", ""},
      {"ledger_protocol_version = 21,", "expected `:`", "="},
      {"ledger_protocol_version: 21; pre_release_version: 0,", "expected `,`", ";"},
      {"ledger_protocol_version: 21, 0,", "expected identifier", "0"},
      {"fn: 21,", "expected identifier, found keyword `fn`", "fn"},
      {"ledger_protocol_version: 21, _: 0,", "expected identifier, found keyword `_`", "_", 2},
      {"(ledger_protocol_version: 21, pre_release_version: 0,)", "expected identifier", "("},
      {"ledger_protocol_version: twenty_one,", "expected integer literal", "twenty_one"},
      {"ledger_protocol_version: 21.0,", "expected integer literal", "21.0"},
      {"ledger_protocol_version: 2e1,", "expected integer literal", "2e1"},
      {"ledger_protocol_version: \"21\",", "expected integer literal", "\"21\""},
      {"ledger_protocol_version: b'x',", "expected integer literal", "b'x'"},
      {"ledger_protocol_version: 18446744073709551616,", "number too large to fit in target type",
       "18446744073709551616"},
      {"ledger_protocol_version: -21,", "invalid digit found in string", "-"},
      // A token too many, checked before any value is.
      {"ledger_protocol_version: 21, pre_release_version: 0,,", "unexpected token", ",", 2},
      {"ledger_protocol_version: 20, pre_release_version: 0, x", "unexpected token", "x"},
      {"ledger_protocol_version: 21, pre_release_version: 0, {}", "unexpected token", "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto r = MetaInput::parse(lex_spanned(c.input));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    Span want = c.at.empty() ? Span::call_site() : span_of(c.input, c.at, c.nth);
    EXPECT_EQ(r.error().span.id, want.id);
  }
}

TEST(MetaInputParse, AssertionPanics) {
  struct Case {
    std::string_view input;
    std::string_view message;
  };
  const Case cases[] = {
      // Fields in the other order: the first identifier is compared before
      // the colon is read.
      {"pre_release_version: 0, ledger_protocol_version: 21,",
       "assertion `left == right` failed\n  left: \"pre_release_version\"\n right: "
       "\"ledger_protocol_version\""},
      // The comparison happens before the next token is looked at.
      {"foo",
       "assertion `left == right` failed\n  left: \"foo\"\n right: \"ledger_protocol_version\""},
      {"r#ledger_protocol_version: 21, pre_release_version: 0,",
       "assertion `left == right` failed\n  left: \"r#ledger_protocol_version\"\n right: "
       "\"ledger_protocol_version\""},
      {"ledger_protocol_version: 21, pre_release: 0,",
       "assertion `left == right` failed\n  left: \"pre_release\"\n right: "
       "\"pre_release_version\""},
      {"ledger_protocol_version: 20, pre_release_version: 0,",
       "assertion `left == right` failed\n  left: 20\n right: 21"},
      {"ledger_protocol_version: 22, pre_release_version: 4294967295,",
       "assertion `left == right` failed\n  left: 22\n right: 21"},
      // Range checks: pre-release first, then protocol, then its value.
      {"ledger_protocol_version: 21, pre_release_version: 4294967296,",
       "assertion failed: pre <= 0xffff_ffff"},
      {"ledger_protocol_version: 4294967296, pre_release_version: 4294967296,",
       "assertion failed: pre <= 0xffff_ffff"},
      {"ledger_protocol_version: 4294967296, pre_release_version: 0,",
       "assertion failed: proto <= 0xffff_ffff"},
      // 2^32 + 21 would pass a truncated comparison with 21.
      {"ledger_protocol_version: 4294967317, pre_release_version: 0,",
       "assertion failed: proto <= 0xffff_ffff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panic_of(lex_spanned(c.input)), c.message) << c.input;
  }
}

TEST(MetaConsts, EntriesAndRendering) {
  struct Case {
    std::string_view input;
    std::string_view interface_version;
    std::string bytes;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {kValid, "90194313216u64", "\0\0\0\0\0\0\0\x15\0\0\0\0"s},
      {"ledger_protocol_version: 21, pre_release_version: 1,", "90194313217u64",
       "\0\0\0\0\0\0\0\x15\0\0\0\x01"s},
      {"ledger_protocol_version: 21, pre_release_version: 0xfffffffe,", "94489280510u64",
       "\0\0\0\0\0\0\0\x15\xff\xff\xff\xfe"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto in = MetaInput::parse(lex_spanned(c.input));
    ASSERT_TRUE(in.ok()) << in.error().message;
    MetaConstsOutput output(in.value());
    EXPECT_EQ(output.interface_version, in.value().interface_version);

    auto entries = output.to_meta_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].discriminant(), xdr::ScEnvMetaKind::InterfaceVersion);
    EXPECT_EQ(entries[0], xdr::ScEnvMetaEntry::interface_version(output.interface_version));

    // Appends after what the writer already wrote.
    TokenStream out = testing_support::written([&](RustWriter& w) {
      emit<R"(const BEFORE: () = ();)">(w);
      output.render(w);
    });
    ASSERT_EQ(c.bytes.size(), 12u);
    std::string want = "const BEFORE: () = ();\npub const INTERFACE_VERSION: u64 = " +
                       std::string(c.interface_version) + ";\npub const XDR: [u8; 12usize] = *" +
                       encode_byte_string(c.bytes) + ";";
    EXPECT_TRUE(tokens_match(out, want));
  }
}

}  // namespace
}  // namespace hostgen
