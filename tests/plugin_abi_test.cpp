/*
 * Checks the binary format that carries macro input and results across the plug-in boundary, from
 * single bytes up to the exported C entry point. The format tests set bytes assembled by hand in
 * Bytes against the encoder and decoders, so a mistake mirrored on both sides still shows. The
 * guarded tests give wire::run_guarded small expanders and check how a return or a throw comes
 * back as an outcome. The entry-point tests run real macros and compare tokens, spans, messages
 * and the list of files read. For spans, number_spans and collect_spans walk a stream in the same
 * order, so ids can be compared by position.
 */
#include "plugin_abi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostgen.h"
#include "plugin_support.h"
#include "test_support.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace hostgen {
namespace {

using testing_support::call_plugin;
using testing_support::decoded;
using testing_support::guarded;
using testing_support::lex_ok;
using testing_support::plugin_bytes;
using testing_support::TempDir;
using testing_support::tokens_match;
using wire::Outcome;
using wire::Status;

// Builds wire bytes by hand, so tests state the format independently of the
// encoder.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  // Least significant byte first, whatever the host's byte order: 257 becomes 01 01 00 00.
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The length prefix counts bytes, not characters, and the text is not checked, so the malformed
  // cases can hold invalid UTF-8 here.
  Bytes& text(std::string_view t) {
    u32(static_cast<std::uint32_t>(t.size()));
    s_.append(t);
    return *this;
  }
  // A tree head: tag and span id.
  Bytes& head(wire::Tag tag, std::uint32_t span) {
    // A head takes five bytes, one for the tag and four for the span. The first tree of a stream
    // thus starts at byte 4, after the count, and its payload at byte 9; the expected error
    // offsets below rest on this.
    return u8(static_cast<std::uint8_t>(tag)).u32(span);
  }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// Gives every token of `s` (groups included, depth first) the next span id.
void number_spans(TokenStream& s, std::uint32_t& next) {
  // A group takes its id before its contents do, and `next` ends one past the last id given. For
  // `a (b) c` starting at 1, the ids are a=1, the group=2, b=3 and c=4.
  for (TokenTree& t : s) {
    t.set_span(Span{next++});
    if (t.is_group()) number_spans(t.group().stream(), next);
  }
}

// Must visit tokens in the order number_spans does, a group before its contents; otherwise the
// comparisons by position would mix up tokens.
void collect_spans(const TokenStream& s, std::vector<std::uint32_t>& out) {
  for (const TokenTree& t : s) {
    out.push_back(t.span().id);
    if (t.is_group()) collect_spans(t.group().stream(), out);
  }
}

std::string encode(const TokenStream& s) {
  std::string out;
  wire::encode_stream(s, out);
  return out;
}

TEST(WireFormat, EncodesTheDocumentedLayout) {
  TokenStream s;
  s.push(Ident::unchecked("a", false, Span{1}));
  s.push(Ident::unchecked("fn", true, Span{2}));
  s.push(Punct(':', Spacing::Joint, Span{3}));
  s.push(Punct(':', Spacing::Alone, Span{0}));
  TokenStream inner;
  inner.push(Literal::from_source("21u32", Span{5}));
  s.push(Group(Delimiter::Bracket, std::move(inner), Span{4}));
  s.push(Group(Delimiter::None, TokenStream(), Span{6}));

  // The leading count covers top-level trees only. The literal inside the bracket group is counted
  // by that group's own count of 1, so six trees are announced although seven tokens follow. The
  // empty None group still writes a count of 0.
  Bytes want;
  want.u32(6)
      .head(wire::Tag::Ident, 1)
      .text("a")
      .head(wire::Tag::RawIdent, 2)
      .text("fn")
      .head(wire::Tag::PunctJoint, 3)
      .u8(':')
      .head(wire::Tag::PunctAlone, 0)
      .u8(':')
      .head(wire::Tag::GroupBracket, 4)
      .u32(1)
      .head(wire::Tag::Literal, 5)
      .text("21u32")
      .head(wire::Tag::GroupNone, 6)
      .u32(0);
  EXPECT_EQ(encode(s), want.str());
}

TEST(WireFormat, RoundTripKeepsTokensAndSpans) {
  // Every token kind: raw and plain identifiers, Joint and Alone punctuation,
  // each literal form, every delimiter, nesting.
  TokenStream s = lex_ok(R"(
    pub fn r#match<'a>(x: &'a [u8]) -> Vec<u8> {
      let _ = ("é\"\\", b"\x00\xff", r#"raw"#, 'c', b'\n', 0x15u32, 1.5e3f64, c"c");
      x.iter().map(|b| b >> 1).collect::<Vec<_>>()
    }
    #[doc = "x"] mod m { :: ; .. ..= => }
  )");
  // Source text has no spelling for a None-delimited group, so the lexer cannot produce one and it
  // is added by hand.
  TokenStream none_inner = lex_ok("1 + 2");
  s.push(Group(Delimiter::None, std::move(none_inner)));
  // Numbering starts at 1, so a span that was lost and came back as 0 cannot pass for a kept one.
  std::uint32_t next = 1;
  number_spans(s, next);

  Result<TokenStream, std::string> back = wire::decode_stream(encode(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), s);
  // The ids are compared on their own, so a lost span is caught whether or not stream equality
  // looks at spans.
  std::vector<std::uint32_t> want, got;
  collect_spans(s, want);
  collect_spans(back.value(), got);
  EXPECT_EQ(got, want);
  // The last token visited is the `2` inside the None group, which got the last id given; this
  // also shows that numbering reached into the group.
  EXPECT_EQ(got.back(), next - 1);
}

TEST(WireFormat, RejectsMalformedBytes) {
  std::string deep;
  {
    // 257 nested parentheses, one more than the format allows.
    Bytes b;
    // The `<=` runs the loop once more than the limit. Each level is 9 bytes, a count of 1 and a
    // head, so with a limit of 256 the tag of the group too many lies at 9 * 256 + 4 = 2308, the
    // offset expected below.
    for (std::size_t i = 0; i <= wire::kMaxWireDepth; ++i) {
      b.u32(1).head(wire::Tag::GroupParenthesis, 0);
    }
    b.u32(0);
    deep = b.str();
  }
  struct Case {
    const char* why;
    std::string bytes;
    std::string error;
  };
  // The offset names the field at fault: a bad count is reported where the count starts, bad text
  // at its length field, and an unfit tag, identifier, punctuation character or empty literal at
  // the tree's tag. For a single top-level literal, a bad length is therefore at byte 9, but an
  // empty text at byte 4.
  const Case cases[] = {
      {"no count at all", "", "truncated at byte 0"},
      {"count cut short", std::string("\x01\x00", 2), "truncated at byte 0"},
      {"more trees than bytes could hold", Bytes().u32(2).head(wire::Tag::Ident, 0).text("a").str(),
       "tree count 2 past the end at byte 0"},
      {"unknown tag", Bytes().u32(1).u8(10).u32(0).u8('x').str(), "unknown tag 10 at byte 4"},
      {"text run in the input", Bytes().u32(1).head(wire::Tag::Text, 0).text("a").str(),
       "text run in the macro input at byte 4"},
      {"text length past the end", Bytes().u32(1).head(wire::Tag::Literal, 0).u32(50).str(),
       "text length 50 past the end at byte 9"},
      {"invalid UTF-8 (lone continuation byte)",
       Bytes().u32(1).head(wire::Tag::Literal, 0).text("\"\x80\"").str(),
       "invalid UTF-8 in text at byte 9"},
      {"invalid UTF-8 (overlong slash)",
       Bytes().u32(1).head(wire::Tag::Ident, 0).text("\xc0\xaf").str(),
       "invalid UTF-8 in text at byte 9"},
      {"identifier starting with a digit",
       Bytes().u32(1).head(wire::Tag::Ident, 0).text("1x").str(),
       "invalid identifier text at byte 4"},
      {"empty identifier", Bytes().u32(1).head(wire::Tag::Ident, 0).text("").str(),
       "invalid identifier text at byte 4"},
      {"`self` cannot be raw", Bytes().u32(1).head(wire::Tag::RawIdent, 0).text("self").str(),
       "invalid identifier text at byte 4"},
      {"letter as punctuation", Bytes().u32(1).head(wire::Tag::PunctAlone, 0).u8('a').str(),
       "invalid punctuation character at byte 4"},
      {"NUL as punctuation", Bytes().u32(1).head(wire::Tag::PunctJoint, 0).u8(0).str(),
       "invalid punctuation character at byte 4"},
      {"empty literal", Bytes().u32(1).head(wire::Tag::Literal, 0).text("").str(),
       "empty literal at byte 4"},
      {"group cut short", Bytes().u32(1).head(wire::Tag::GroupBrace, 0).u32(1).u8(0).str(),
       "tree count 1 past the end at byte 9"},
      {"bytes after the stream", Bytes().u32(0).u8(0).str(), "trailing bytes at byte 4"},
      {"nesting past the limit", deep,
       "groups nested deeper than 256 at byte " + std::to_string(9 * wire::kMaxWireDepth + 4)},
  };
  for (const Case& c : cases) {
    Result<TokenStream, std::string> r = wire::decode_stream(c.bytes);
    // A case that decodes has no error to compare, so it is recorded as a failure and the
    // remaining cases still run.
    if (r) {
      ADD_FAILURE() << c.why << ": decoded";
      continue;
    }
    EXPECT_EQ(r.error(), c.error) << c.why;
  }
}

TEST(WireFormat, AcceptsNestingUpToTheLimitAndCrateKeyword) {
  Bytes b;
  // With `<` this nests exactly as deep as the limit, one level less than the rejected case above;
  // the zero count after it closes the innermost group.
  for (std::size_t i = 0; i < wire::kMaxWireDepth; ++i) b.u32(1).head(wire::Tag::GroupBracket, 0);
  b.u32(0);
  EXPECT_TRUE(wire::decode_stream(b.str()));
  // `$crate`, forwarded by a macro_rules! macro, arrives as one identifier.
  auto r = wire::decode_stream(Bytes().u32(1).head(wire::Tag::Ident, 3).text("$crate").str());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value()[0].ident().text(), "$crate");
}

// The result's layout: status, a stream of text runs and error trees, the
// files; or status and message. Decoding lexes the runs.
TEST(WireFormat, OutcomeLayout) {
  // The stream count of 2 counts wire items, not tokens: the text run is one item and the
  // identifier another. The second file name holds a two-byte character, so its length must be
  // given in bytes.
  const std::string ok = Bytes()
                             .u8(0)
                             .u32(2)
                             .head(wire::Tag::Text, 0)
                             .text("const X : u8 = 1 ;")
                             .head(wire::Tag::Ident, 4)
                             .text("y")
                             .u32(2)
                             .text("/a/env.json")
                             .text("/b/\xc3\xa9.json")
                             .str();
  auto back = wire::decode_outcome(ok);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, Status::Ok);
  // The run alone lexes to seven tokens, so the decoded output has eight with the `y`, which
  // crossed as a tree and keeps its span 4.
  TokenStream want = lex_ok("const X: u8 = 1;");
  want.push(Ident::unchecked("y", false, Span{4}));
  EXPECT_TRUE(back->output == want);
  EXPECT_EQ(back->files, (std::vector<std::string>{"/a/env.json", "/b/\xc3\xa9.json"}));

  const std::string message = "assertion `left == right` failed\n  left: 20\n right: 21";
  auto panicking = [&](std::string_view, const TokenStream&,
                       ItemSink&) -> std::vector<std::string> { throw Panic(message); };
  // An empty stream is still valid input, a count of 0, so decoding succeeds and the expander gets
  // to throw.
  const std::string bytes = wire::run_guarded(panicking, "m", encode({}));
  EXPECT_EQ(bytes, Bytes().u8(1).text(message).str());
  back = wire::decode_outcome(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, Status::Panic);
  EXPECT_EQ(back->message, message);

  // The decoder must use up the bytes exactly: one missing from the message or one left over makes
  // the whole result invalid. A status byte of 2 is neither Ok (0) nor Panic (1).
  EXPECT_FALSE(wire::decode_outcome(bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(wire::decode_outcome(bytes + "x"));
  EXPECT_FALSE(wire::decode_outcome(Bytes().u8(2).str()));
  // A text run that is no token source.
  EXPECT_FALSE(
      wire::decode_outcome(Bytes().u8(0).u32(1).head(wire::Tag::Text, 0).text("").u32(0).str()));
  EXPECT_FALSE(wire::decode_outcome(
      Bytes().u8(0).u32(1).head(wire::Tag::Text, 0).text("\"open").u32(0).str()));
}

TEST(GuardedExpansion, EveryExceptionBecomesAPanicStatus) {
  // The input has to be well formed, or the outcome would report the decoding error instead of
  // what the expander throws.
  const std::string input = encode(lex_ok("x"));
  struct Case {
    const char* why;
    wire::Expander expander;
    std::string message;
  };
  // A Panic's message passes through unaltered, since the user is meant to see it as it is; what
  // else is thrown gets the internal-error prefix. A thrown int has no what() to quote, hence the
  // fixed text.
  const Case cases[] = {
      {"engine panic: exact message",
       [](std::string_view, const TokenStream&, ItemSink&) -> std::vector<std::string> {
         throw Panic("assertion failed: pre <= 0xffff_ffff");
       },
       "assertion failed: pre <= 0xffff_ffff"},
      {"allocation failure",
       [](std::string_view, const TokenStream&, ItemSink&) -> std::vector<std::string> {
         throw std::bad_alloc();
       },
       "internal error in the hostgen engine: std::bad_alloc"},
      {"other standard exception",
       [](std::string_view, const TokenStream&, ItemSink&) -> std::vector<std::string> {
         throw std::out_of_range("vector");
       },
       "internal error in the hostgen engine: vector"},
      {"not a standard exception",
       [](std::string_view, const TokenStream&, ItemSink&) -> std::vector<std::string> {
         throw 42;
       },
       "internal error in the hostgen engine: unknown exception"},
  };
  for (const Case& c : cases) {
    Outcome o = guarded(c.expander, "m", input);
    EXPECT_EQ(o.status, Status::Panic) << c.why;
    EXPECT_EQ(o.message, c.message) << c.why;
  }
}

TEST(GuardedExpansion, MalformedInputNeverReachesTheEngine) {
  bool called = false;
  auto expander = [&](std::string_view, const TokenStream&, ItemSink&) {
    called = true;
    return std::vector<std::string>();
  };
  // The count announces one tree, and its tag 200 is unknown. Decoding comes before the expander
  // is called, so `called` stays false and the error points at byte 4, just after the count.
  Outcome o = guarded(expander, "m", Bytes().u32(1).u8(200).u32(0).u8(0).str());
  EXPECT_FALSE(called);
  EXPECT_EQ(o.status, Status::Panic);
  EXPECT_EQ(
      o.message,
      "internal error in the hostgen engine: malformed macro input: unknown tag 200 at byte 4");
}

TEST(GuardedExpansion, ReportsEachFileReadOnceInFirstReadOrder) {
  auto expander = [](std::string_view macro, const TokenStream& in, ItemSink& out) {
    EXPECT_EQ(macro, "generate_synth_dispatch_host_fn_tests");
    out.text().append(in);
    out.end_items();
    // The repeated name is dropped at its second place and the rest is not sorted: b, a, b comes
    // back as b, a.
    return std::vector<std::string>{"/d/b.json", "/d/a.json", "/d/b.json"};
  };
  Outcome o =
      guarded(expander, "generate_synth_dispatch_host_fn_tests", encode(lex_ok("\"env.json\"")));
  EXPECT_EQ(o.status, Status::Ok);
  EXPECT_TRUE(tokens_match(o.output, "\"env.json\""));
  EXPECT_EQ(o.files, (std::vector<std::string>{"/d/b.json", "/d/a.json"}));

  // A panic drops the expansion with everything it read.
  auto panics = [](std::string_view, const TokenStream&,
                   ItemSink& out) -> std::vector<std::string> {
    // This token is already in the sink when the throw comes, so the sink's contents must not
    // decide the result.
    out.text().push(Ident::make("x"));
    throw Panic("p");
  };
  EXPECT_TRUE(guarded(panics, "m", encode({})).files.empty());
  auto quiet = [](std::string_view, const TokenStream&, ItemSink&) {
    return std::vector<std::string>();
  };
  Outcome nothing = guarded(quiet, "m", encode({}));
  EXPECT_TRUE(nothing.files.empty());
  EXPECT_TRUE(nothing.output.empty());
}

TEST(PluginEntryPoint, ExpandsMetaConstants) {
  Outcome o = call_plugin("generate_env_meta_consts",
                          lex_ok("ledger_protocol_version: 21, pre_release_version: 0,"));
  ASSERT_EQ(o.status, Status::Ok) << o.message;
  // Stops the test before the loop below would index past a shorter output.
  ASSERT_GE(o.output.size(), 8u);
  TokenStream head;
  for (std::size_t i = 0; i < 8; ++i) head.push(o.output[i]);
  // The constant is 21 * 2^32 = 90194313216, the protocol version in the upper 32 bits; a
  // pre-release version of 0 adds nothing to the lower ones.
  EXPECT_TRUE(tokens_match(head, "pub const INTERFACE_VERSION: u64 = 90194313216u64;"));
  EXPECT_TRUE(o.files.empty());
}

TEST(PluginEntryPoint, CompileErrorCarriesTheOffendingTokensSpan) {
  TokenStream input = lex_ok(R"("env.json" "other.json")");
  std::uint32_t next = 1;
  number_spans(input, next);
  Outcome o = call_plugin("generate_synth_wasm_expr_type", input);
  // A compile error is a successful expansion whose output is a compile_error! call; only a panic
  // changes the status.
  ASSERT_EQ(o.status, Status::Ok) << o.message;
  EXPECT_TRUE(tokens_match(o.output, R"(::core::compile_error!{"unexpected token"})"));
  std::vector<std::uint32_t> spans;
  collect_spans(o.output, spans);
  // The first literal has id 1 and the second, which is one too many, id 2. The ids collected
  // include the brace group and the message inside it.
  for (std::uint32_t id : spans) EXPECT_EQ(id, 2u) << "every token at the second literal";
}

TEST(PluginEntryPoint, PanicsComeBackWithTheEngineMessage) {
  Outcome o = call_plugin("generate_env_meta_consts",
                          lex_ok("ledger_protocol_version: 20, pre_release_version: 0,"));
  EXPECT_EQ(o.status, Status::Panic);
  EXPECT_EQ(o.message, "assertion `left == right` failed\n  left: 20\n right: 21");

  o = call_plugin("generate_nothing", TokenStream());
  EXPECT_EQ(o.status, Status::Panic);
  EXPECT_EQ(o.message, "unknown hostgen macro `generate_nothing`");

  // Even empty input needs its four-byte count, so no bytes at all is malformed rather than an
  // empty stream.
  o = decoded(plugin_bytes("generate_env_meta_consts", nullptr, 0));
  EXPECT_EQ(o.status, Status::Panic);
  EXPECT_EQ(o.message,
            "internal error in the hostgen engine: malformed macro input: truncated at byte 0");
  // 24 is the length of the macro name, which is passed without relying on a terminating NUL. A
  // null result pointer makes the call return 0.
  EXPECT_EQ(hostgen_plugin_expand("generate_env_meta_consts", 24, nullptr, 0, nullptr), 0u)
      << "no place for a result";
}

TEST(PluginEntryPoint, ListsTheDescriptionOnceEvenWhenReadThreeTimes) {
  TempDir dir;
  std::string path = dir.write("env.json", R"({"modules": []})");
  TokenStream input;
  input.push(Literal::string(path, Span{1}));
  for (MacroId id : {MacroId::generate_call_macro_with_all_host_functions,
                     MacroId::generate_synth_dispatch_host_fn_tests}) {
    Outcome o = call_plugin(macro_name(id), input);
    ASSERT_EQ(o.status, Status::Ok) << o.message;
    EXPECT_EQ(o.files, std::vector<std::string>{path}) << macro_name(id);
  }
  // A file that cannot be opened is not an input to track.
  input = TokenStream();
  input.push(Literal::string(dir.path().string() + "/missing.json", Span{1}));
  Outcome o = call_plugin("generate_call_macro_with_all_host_functions", input);
  EXPECT_TRUE(o.files.empty());
}

// The result buffer reserves address space up front. Where the system
// refuses it (here an address-space cap below the reservation), the
// expansion is the same, its buffer grown as it fills.
TEST(PluginEntryPoint, ExpandsAlikeWhereAddressSpaceIsCapped) {
  HOSTGEN_SKIP_WITHOUT_POSIX("fork and setrlimit");
  if (testing_support::kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves far more";
#if !defined(_WIN32)
  TokenStream input;
  input.push(Literal::string(std::string(HOSTGEN_SOURCE_DIR) + "/examples/env.json"));
  const std::string in = encode(input);
  // Copies the result before giving the buffer back with the length it was returned with. A null
  // result becomes an empty string, which the check on `expected` below rejects.
  auto call = [&in] {
    std::uint8_t* result = nullptr;
    const std::string_view name = "generate_synth_dispatch_host_fn_tests";
    std::size_t len =
        hostgen_plugin_expand(name.data(), name.size(),
                              reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), &result);
    std::string bytes = result ? std::string(reinterpret_cast<const char*>(result), len) : "";
    hostgen_plugin_free(result, len);
    return bytes;
  };
  // Taken before the fork, without a cap, so the child has the uncapped bytes to compare with.
  const std::string expected = call();
  ASSERT_FALSE(expected.empty());
  // Empties the stdio buffers first, so that the child does not inherit a copy of pending output.
  std::fflush(nullptr);
  // The cap lowers the hard limit too, which an ordinary process cannot raise again, so it is set
  // in a child and the test runner keeps its own limits.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The cap: what the process maps now and 64 MiB more.
    unsigned long pages = 0;
    // The first number in statm is the process's total mapped size in pages. The child leaves
    // through _exit throughout, so it never runs the test framework's shutdown or exit handlers.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) ::_exit(3);
    std::fclose(statm);
    // With 10000 pages of 4096 bytes mapped, the cap is 40960000 + 67108864 = 108068864 bytes.
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       (rlim_t{64} << 20);
    rlimit limit{cap, cap};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    // (Kept in a volatile, so that the compiler cannot drop the call.)
    void* volatile probe = std::malloc(std::size_t{256} << 20);
    // 256 MiB cannot fit in the 64 MiB left, so the allocation must fail. If it succeeds, the cap
    // is not in force and equal bytes would prove nothing.
    if (probe != nullptr) ::_exit(5);  // the cap would not refuse the reservation
    ::_exit(call() == expected ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: other bytes; 3-5: the cap could not be set";
#endif
}

}  // namespace
}  // namespace hostgen
