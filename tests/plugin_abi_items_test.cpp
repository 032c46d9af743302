// The expansion encoded item by item as the generators finish them: the
// bytes must be those of the whole expansion encoded at once, wherever the
// items begin and end.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "hostgen.h"
#include "plugin_abi.h"
#include "test_support.h"
#include "tokens/token.h"

namespace hostgen {
namespace {

using testing_support::lex_ok;
using testing_support::read_file;
using wire::Outcome;
using wire::Route;

std::string whole(const TokenStream& s, Route route) {
  Outcome o;
  o.output = s;
  o.files = {"/d/env.json"};
  return wire::encode_outcome(o, route);
}

// Hands `s` to the sink in pieces that end before each index of `cuts`.
std::string in_pieces(const TokenStream& s, const std::vector<std::size_t>& cuts, Route route) {
  auto expander = [&](std::uint32_t, const TokenStream&, ItemSink& out) {
    std::size_t at = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
      std::size_t end = i < cuts.size() ? cuts[i] : s.size();
      for (; at < end; ++at) out.stream().push(s[at]);
      out.end_items();
    }
    // The same file twice is named once.
    return std::vector<std::string>{"/d/env.json", "/d/env.json"};
  };
  TokenStream no_input;
  std::string input;
  wire::encode_stream(no_input, input);
  return wire::run_guarded_into(expander, 1, input, route, 0);
}

TokenStream with_span(TokenStream s, std::uint32_t id) {
  for (TokenTree& t : s) t.set_span(Span{id});
  return s;
}

// Joint puncts at a piece's end join a run only with what the next piece
// starts with; runs go on across pieces, and trees at input spans split them.
TEST(ItemsOnTheWire, EveryCutGivesTheWholeStreamsBytes) {
  struct Case {
    const char* what;
    TokenStream stream;
  };
  TokenStream error = lex_ok("y z");
  TokenStream with_error = lex_ok("a += b; x ..= 'l: loop {} ::c;");
  with_error.append(with_span(error, 4));
  with_error.append(lex_ok("-> ..= // d"));
  TokenStream joint_into_error = lex_ok("p ::");
  joint_into_error.append(with_span(lex_ok(":: q"), 2));
  TokenStream none_group = lex_ok("u +");
  none_group.push(Group(Delimiter::None, lex_ok("v")));
  const Case cases[] = {
      {"joint puncts and a lifetime", lex_ok("a += b; x ..= 'l: loop {} ::c; <<= // /* 'm")},
      {"an input span between runs", with_error},
      {"Joint punct before a tree at an input span", joint_into_error},
      {"a None-delimited group", none_group},
  };
  for (const Case& c : cases) {
    const std::size_t n = c.stream.size();
    for (Route route : {Route::Text, Route::Tokens}) {
      const std::string want = whole(c.stream, route);
      // One cut anywhere, and a piece per tree.
      for (std::size_t cut = 0; cut <= n; ++cut) {
        EXPECT_EQ(in_pieces(c.stream, {cut}, route), want) << c.what << ", cut before " << cut;
      }
      std::vector<std::size_t> every(n);
      for (std::size_t i = 0; i < n; ++i) every[i] = i;
      EXPECT_EQ(in_pieces(c.stream, every, route), want) << c.what << ", one tree a piece";
    }
  }
}

TEST(ItemsOnTheWire, LargeSourceInPiecesOfEverySize) {
  for (const char* file : {"tricky.rs", "spacing.rs"}) {
    TokenStream s =
        lex_ok(read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/" + file));
    const std::string want = whole(s, Route::Text);
    for (std::size_t step : {1, 2, 3, 7, 50}) {
      std::vector<std::size_t> cuts;
      for (std::size_t i = step; i < s.size(); i += step) cuts.push_back(i);
      EXPECT_EQ(in_pieces(s, cuts, Route::Text), want) << file << ", pieces of " << step;
    }
  }
}

// The C entry point streams each macro's items; the bytes are the whole
// expansion's, with its compile errors at the literal crossing tree by tree.
TEST(ItemsOnTheWire, TheEntryPointGivesTheWholeExpansionsBytes) {
  const std::string example = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  struct Case {
    std::uint32_t id;
    std::string input;
  };
  const Case cases[] = {
      {0, "ledger_protocol_version: 21, pre_release_version: 0,"},
      {0, "ledger_protocol_version: x"},
      {1, Literal::string(example).text()},
      {2, Literal::string(example).text()},
      {3, Literal::string(example).text()},
      {4, Literal::string(example).text()},
      {3, Literal::string(example + ".missing").text()},
      {4, Literal::string(example + ".missing").text()},
  };
  for (const Case& c : cases) {
    TokenStream input = with_span(lex_ok(c.input), 1);
    Expansion e = expand(static_cast<MacroId>(c.id), input);
    Outcome o;
    o.output = std::move(e.output);
    o.files = std::move(e.files_read);
    std::string bytes;
    wire::encode_stream(input, bytes);
    for (std::uint32_t options : {0u, wire::kOptionTokenRoute}) {
      std::uint8_t* result = nullptr;
      auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      std::size_t len = hostgen_plugin_expand(c.id, options, data, bytes.size(), &result);
      ASSERT_NE(result, nullptr);
      std::string got(reinterpret_cast<const char*>(result), len);
      hostgen_plugin_free(result, len);
      Route route = options == 0 ? Route::Text : Route::Tokens;
      EXPECT_EQ(got, wire::encode_outcome(o, route)) << c.id << " " << c.input << " " << options;
    }
  }
}

// A panic after some items were encoded leaves none of them in the result.
TEST(ItemsOnTheWire, APanicAfterSomeItemsIsOnlyThePanic) {
  auto expander = [](std::uint32_t, const TokenStream&, ItemSink& out) -> std::vector<std::string> {
    out.stream() = lex_ok("fn f() {}");
    out.end_items();
    throw Panic("assertion failed: n < 10");
  };
  std::string input;
  wire::encode_stream(TokenStream(), input);
  auto o = wire::decode_outcome(wire::run_guarded_into(expander, 1, input, Route::Text, 64));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->status, wire::Status::Panic);
  EXPECT_EQ(o->message, "assertion failed: n < 10");
}

}  // namespace
}  // namespace hostgen
