// The expansion on the wire as the generators make it: the items' text in
// text runs, each compile error as trees between them, in order. The bytes
// must not depend on where the items begin and end, and decoded they must be
// exactly the tokens that the items' text lexes to, with the errors at their
// spans.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostgen.h"
#include "plugin_abi.h"
#include "plugin_support.h"
#include "test_support.h"
#include "tokens/printer.h"
#include "tokens/token.h"

namespace hostgen {
namespace {

using testing_support::decoded;
using testing_support::guarded;
using testing_support::lex_ok;
using testing_support::plugin_bytes;
using testing_support::read_file;
using testing_support::top_items;
using testing_support::wire_input;
using testing_support::WireItem;
using wire::Outcome;
using wire::Status;

// A piece of output: items as Rust source, or a compile error.
struct Piece {
  std::string source;
  std::optional<GeneratorError> error;
};

Piece items(std::string source) {
  return {std::move(source), std::nullopt};
}
Piece error(std::string message, std::uint32_t span) {
  return {{}, GeneratorError{std::move(message), Span{span}}};
}

// The tokens of the pieces: the sources lexed, the errors' trees.
TokenStream tokens_of(const std::vector<Piece>& pieces) {
  TokenStream out;
  for (const Piece& p : pieces)
    out.append(p.error ? p.error->to_compile_error() : lex_ok(p.source));
  return out;
}

// The result bytes when the pieces are handed to the sink tree by tree,
// items ended where `cut(p, k)` says after tree k of piece p (and at the
// piece's end).
template <class Cut>
std::string encoded(const std::vector<Piece>& pieces, const Cut& cut) {
  auto expander = [&](std::string_view, const TokenStream&, ItemSink& out) {
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (pieces[p].error) {
        out.error(*pieces[p].error);
        continue;
      }
      const TokenStream trees = lex_ok(pieces[p].source);
      for (std::size_t k = 0; k < trees.size(); ++k) {
        out.text().push(trees[k]);
        if (cut(p, k)) out.end_items();
      }
      out.end_items();
    }
    // The same file twice is named once.
    return std::vector<std::string>{"/d/env.json", "/d/env.json"};
  };
  return wire::run_guarded(expander, "m", wire_input(TokenStream()));
}

std::string whole(const std::vector<Piece>& pieces) {
  return encoded(pieces, [](std::size_t, std::size_t) { return false; });
}

bool joint_at(const std::vector<Piece>& pieces, std::size_t piece, std::size_t k) {
  const TokenStream trees = lex_ok(pieces[piece].source);
  return trees[k].is_punct() && trees[k].punct().spacing() == Spacing::Joint;
}

// Items ended after any tree give the whole output's bytes; ending them
// after a Joint punct, which waits for its successor, is a fault of the
// engine and comes back as a panic, never as other tokens.
TEST(ItemsOnTheWire, EveryCutGivesTheWholeOutputsBytes) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"joint puncts and a lifetime", {items("a += b; x ..= 'l: loop {} ::c; <<= 'm")}},
      {"an error between items",
       {items("a += b; x ..= 'l: loop {} ::c;"), error("y z", 4), items("-> ..= d")}},
      {"errors first, last and in a row",
       {error("first", 2), error("second", 3), items("p :: q"), error("last", 9)}},
      {"an error at the call site", {items("fn f() {}"), error("e", 0), items("g!();")}},
  };
  for (const Case& c : cases) {
    const std::string want = whole(c.pieces);
    Outcome o = decoded(want);
    ASSERT_EQ(o.status, Status::Ok) << c.what << ": " << o.message;
    EXPECT_TRUE(o.output == tokens_of(c.pieces)) << c.what << ": " << print_compact(o.output);
    EXPECT_EQ(o.files, std::vector<std::string>{"/d/env.json"});
    for (std::size_t p = 0; p < c.pieces.size(); ++p) {
      if (c.pieces[p].error) continue;
      const std::size_t n = lex_ok(c.pieces[p].source).size();
      for (std::size_t cut = 0; cut < n; ++cut) {
        const std::string got =
            encoded(c.pieces, [&](std::size_t q, std::size_t k) { return q == p && k == cut; });
        if (joint_at(c.pieces, p, cut)) {
          Outcome refused = decoded(got);
          EXPECT_EQ(refused.status, Status::Panic) << c.what << ", cut after " << cut;
          EXPECT_EQ(refused.message,
                    "internal error in the hostgen engine: a token written as text would not "
                    "lex back: a Joint punct at the end")
              << c.what;
          continue;
        }
        EXPECT_EQ(got, want) << c.what << ", cut after " << cut << " of piece " << p;
      }
    }
    std::vector<WireItem> top = top_items(want);
    std::size_t runs = 0, trees = 0;
    for (const WireItem& item : top) (item.text ? runs : trees) += 1;
    std::size_t errors = 0, texts = 0;
    for (std::size_t p = 0; p < c.pieces.size(); ++p) {
      if (c.pieces[p].error) {
        ++errors;
      } else if (p == 0 || c.pieces[p - 1].error) {
        ++texts;  // a run per stretch of items between errors
      }
    }
    EXPECT_EQ(runs, texts) << c.what;
    EXPECT_EQ(trees, 8 * errors) << c.what << ": `:: core :: compile_error ! {..}` a tree each";
  }
}

TEST(ItemsOnTheWire, LargeSourceInPiecesOfEverySize) {
  const std::vector<Piece> pieces = {
      items(read_file(std::string(HOSTGEN_SOURCE_DIR) + "/tests/data/tokens/spacing.rs"))};
  const std::string want = whole(pieces);
  ASSERT_EQ(top_items(want).size(), 1u);
  EXPECT_TRUE(decoded(want).output == tokens_of(pieces));
  for (std::size_t step : {1, 2, 3, 7, 50}) {
    const TokenStream trees = lex_ok(pieces[0].source);
    auto cut = [&](std::size_t, std::size_t k) {
      return (k + 1) % step == 0 &&
             !(trees[k].is_punct() && trees[k].punct().spacing() == Spacing::Joint);
    };
    EXPECT_EQ(encoded(pieces, cut), want) << "pieces of " << step;
  }
}

// The C entry point streams each macro's items: decoded, they are the
// expansion as expand() collects it (items lexed back, compile errors at
// the literal), and only the errors cross as trees.
TEST(ItemsOnTheWire, TheEntryPointGivesTheCollectedExpansion) {
  const std::string example = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  struct Case {
    MacroId id;
    std::string input;
    std::size_t errors;
  };
  const Case cases[] = {
      {MacroId::generate_env_meta_consts, "ledger_protocol_version: 21, pre_release_version: 0,",
       0},
      {MacroId::generate_env_meta_consts, "ledger_protocol_version: x", 1},
      {MacroId::generate_call_macro_with_all_host_functions, Literal::string(example).text(), 0},
      {MacroId::generate_synth_wasm_expr_type, Literal::string(example).text(), 0},
      {MacroId::generate_synth_dispatch_host_fn_tests, Literal::string(example).text(), 0},
      {MacroId::generate_linear_memory_host_fn_tests, Literal::string(example).text(), 0},
      // Every reading generator reports the missing file; the fixed tests follow.
      {MacroId::generate_synth_dispatch_host_fn_tests, Literal::string(example + ".missing").text(),
       3},
      {MacroId::generate_linear_memory_host_fn_tests, Literal::string(example + ".missing").text(),
       1},
  };
  for (const Case& c : cases) {
    TokenStream input = lex_ok(c.input);
    for (TokenTree& t : input) t.set_span(Span{1});
    Expansion e = expand(c.id, input);
    const std::string bytes = plugin_bytes(macro_name(c.id), input);
    Outcome o = decoded(bytes);
    ASSERT_EQ(o.status, Status::Ok) << o.message;
    EXPECT_TRUE(o.output == e.output) << macro_name(c.id) << " " << c.input;
    EXPECT_EQ(o.files, e.files_read);
    std::size_t trees = 0;
    for (const WireItem& item : top_items(bytes)) trees += item.text ? 0 : 1;
    EXPECT_EQ(trees, 8 * c.errors) << macro_name(c.id) << " " << c.input;
  }
}

// A panic after some items were encoded leaves none of them in the result.
TEST(ItemsOnTheWire, APanicAfterSomeItemsIsOnlyThePanic) {
  auto expander = [](std::string_view, const TokenStream&,
                     ItemSink& out) -> std::vector<std::string> {
    out.text().append(lex_ok("fn f() {}"));
    out.end_items();
    out.error(GeneratorError{"e", Span{3}});
    throw Panic("assertion failed: n < 10");
  };
  std::string input = wire_input(TokenStream());
  auto o = wire::decode_outcome(wire::run_guarded(expander, "m", input, 64));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->status, Status::Panic);
  EXPECT_EQ(o->message, "assertion failed: n < 10");
}

// Every macro's expansion over the example crosses in one text run.
TEST(TextRuns, EveryMacroOverTheExampleIsOneRun) {
  const std::string path = std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json";
  for (std::uint32_t id = 0; id < kMacroCount; ++id) {
    const auto macro = static_cast<MacroId>(id);
    TokenStream input = id == 0 ? lex_ok("ledger_protocol_version: 21, pre_release_version: 0,")
                                : lex_ok(Literal::string(path).text());
    const std::string bytes = plugin_bytes(macro_name(macro), input);
    std::vector<WireItem> top = top_items(bytes);
    ASSERT_EQ(top.size(), 1u) << macro_name(macro);
    EXPECT_TRUE(top[0].text);
    EXPECT_TRUE(decoded(bytes).output == expand(macro, input).output) << macro_name(macro);
  }
}

// Tokens the compiler's lexer would not give back from text cannot be
// written: the expansion is then a panic naming the fault, never other
// tokens. (The writer's own test states each rule; this is the same cases
// as the plug-in answers them.)
TEST(TextRuns, TokensTheLexerWouldChangeAreAnEngineFault) {
  struct Case {
    const char* what;
    TokenStream stream;
    std::string fault;
  };
  auto s = [](std::initializer_list<TokenTree> trees) {
    TokenStream out;
    for (const TokenTree& t : trees) out.push(t);
    return out;
  };
  Ident a = Ident::make("a");
  Ident b = Ident::make("b");
  const Case cases[] = {
      {"Joint before an identifier", s({a, Punct('+', Spacing::Joint), b}),
       "a Joint `+` before what it cannot join"},
      {"Joint at the end", s({a, Punct(';', Spacing::Joint)}), "a Joint punct at the end"},
      {"Joint before a lifetime's quote",
       s({Punct('&', Spacing::Joint), Punct('\'', Spacing::Joint), a}),
       "a Joint `&` before what it cannot join"},
      {"a quote that is no lifetime's", s({a, Punct('\'', Spacing::Alone), b}), "an Alone `'`"},
      {"a raw lifetime name", s({Punct('\'', Spacing::Joint), Ident::make_raw("a")}),
       "a Joint `'` before what it cannot join"},
      {"`//` would open a comment",
       s({a, Punct('/', Spacing::Joint), Punct('/', Spacing::Alone), b}),
       "a Joint `/` before what it cannot join"},
      {"`/*` would open a comment",
       s({a, Punct('/', Spacing::Joint), Punct('*', Spacing::Alone), b}),
       "a Joint `/` before what it cannot join"},
      {"a None-delimited group", s({a, Group(Delimiter::None, s({b})), b}),
       "a None-delimited group"},
      {"a negative literal", s({a, Literal::from_source("-1"), b}), "the literal -1"},
      {"a C string", s({a, Literal::from_source("c\"x\""), b}), "the literal c\"x\""},
      {"`$crate`",
       s({Ident::unchecked("$crate"), Punct(':', Spacing::Joint), Punct(':', Spacing::Alone), a}),
       "`$crate`"},
      {"an input span", s({a, Ident::unchecked("x", false, Span{7}), b}),
       "an identifier with a span of the input"},
      {"a group holding an input span",
       s({a, Group(Delimiter::Brace, s({b, Literal::from_source("1", Span{3})})), b}),
       "a literal with a span of the input"},
  };
  for (const Case& c : cases) {
    auto expander = [&](std::string_view, const TokenStream&, ItemSink& out) {
      out.text().append(lex_ok("fn before() {}"));
      out.end_items();
      out.text().append(c.stream);
      out.end_items();
      return std::vector<std::string>();
    };
    Outcome o = guarded(expander, "m", wire_input(TokenStream()));
    EXPECT_EQ(o.status, Status::Panic) << c.what;
    EXPECT_EQ(o.message,
              "internal error in the hostgen engine: a token written as text would not lex back: " +
                  c.fault)
        << c.what;
  }
}

// Each compile error keeps its span, between items that carry none.
TEST(TextRuns, ErrorsKeepTheirSpansBetweenItems) {
  const std::vector<Piece> pieces = {items("fn f() { g(); }"), error("bad", 5),
                                     items("mod m { x; y }"), error("worse", 6)};
  Outcome back = decoded(whole(pieces));
  ASSERT_TRUE(back.output == tokens_of(pieces)) << print_compact(back.output);
  std::vector<GeneratorError> found = find_compile_errors(back.output);
  EXPECT_EQ(found, (std::vector<GeneratorError>{*pieces[1].error, *pieces[3].error}));
}

}  // namespace
}  // namespace hostgen
