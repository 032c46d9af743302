#include "plugin_abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "hostgen.h"
#include "tokens/ident.h"
#include "tokens/lexer.h"
#include "tokens/spaced_text.h"
#include "tokens/utf8.h"

namespace hostgen::wire {
namespace {

// The characters that the compiler accepts as a punctuation token.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

// Smallest wire size of one tree: tag, span id and a one-byte punct payload.
constexpr std::size_t kMinTreeSize = 1 + 4 + 1;

void put_u8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}

void put_u32(std::string& out, std::uint32_t v) {
  char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
               static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(b, 4);
}

void patch_u32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

Tag group_tag(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return Tag::GroupParenthesis;
    case Delimiter::Brace:
      return Tag::GroupBrace;
    case Delimiter::Bracket:
      return Tag::GroupBracket;
    case Delimiter::None:
      break;
  }
  return Tag::GroupNone;
}

// A cursor over untrusted bytes. The first failure is kept and every later
// read fails too, so callers check `failed()` once per tree.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  void fail(std::string what, std::size_t at) {
    if (failed()) return;
    error_ = std::move(what) + " at byte " + std::to_string(at);
  }

  std::uint8_t u8() {
    if (failed()) return 0;
    if (remaining() < 1) {
      fail("truncated", pos_);
      return 0;
    }
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }

  std::uint32_t u32() {
    if (failed()) return 0;
    if (remaining() < 4) {
      fail("truncated", pos_);
      return 0;
    }
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + k]);
    pos_ += 4;
    return v;
  }

  // A u32 length followed by that many bytes of valid UTF-8.
  std::string text() {
    std::size_t at = pos_;
    std::uint32_t len = u32();
    if (failed()) return {};
    if (remaining() < len) {
      fail("text length " + std::to_string(len) + " past the end", at);
      return {};
    }
    std::string_view s = bytes_.substr(pos_, len);
    if (!is_valid_utf8(s)) {
      fail("invalid UTF-8 in text", at);
      return {};
    }
    pos_ += len;
    return std::string(s);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

using StreamEncoder = void (*)(const TokenStream&, std::string&);

// One tree; a group's stream is written by `inner`.
void encode_tree(const TokenTree& tree, std::string& out, StreamEncoder inner) {
  switch (tree.kind()) {
    case TokenKind::Ident: {
      const Ident& id = tree.ident();
      put_u8(out, static_cast<std::uint8_t>(id.is_raw() ? Tag::RawIdent : Tag::Ident));
      put_u32(out, id.span().id);
      put_text(out, id.text());
      break;
    }
    case TokenKind::Punct: {
      const Punct& p = tree.punct();
      put_u8(out, static_cast<std::uint8_t>(p.spacing() == Spacing::Joint ? Tag::PunctJoint
                                                                          : Tag::PunctAlone));
      put_u32(out, p.span().id);
      put_u8(out, static_cast<std::uint8_t>(p.ch()));
      break;
    }
    case TokenKind::Literal:
      put_u8(out, static_cast<std::uint8_t>(Tag::Literal));
      put_u32(out, tree.literal().span().id);
      put_text(out, tree.literal().text());
      break;
    case TokenKind::Group: {
      const Group& g = tree.group();
      put_u8(out, static_cast<std::uint8_t>(group_tag(g.delimiter())));
      put_u32(out, g.span().id);
      inner(g.stream(), out);
      break;
    }
  }
}

// Every tree one by one.
void encode_into(const TokenStream& stream, std::string& out) {
  put_u32(out, static_cast<std::uint32_t>(stream.size()));
  for (const TokenTree& tree : stream) encode_tree(tree, out, encode_into);
}

// Text runs. A run of trees crosses as spaced source that lexes back to
// exactly those trees (tokens/spaced_text.h: the form and the rules a tree
// must keep to join a run), so that the compiler's lexer rebuilds them in
// one call.

void encode_runs(const TokenStream& stream, std::string& out);

bool is_joint_punct(const TokenTree& t) {
  return t.is_punct() && t.punct().spacing() == Spacing::Joint;
}

// Writes one wire stream whose trees arrive in pieces (an expansion's items
// as they are made), each piece encoded at once so that the caller can drop
// it: every stretch of trees that lexes back becomes one text run, even
// across pieces; the other trees cross one by one (Route::Tokens: all of
// them), groups among them split again. The bytes are those of the whole
// stream written at once. A piece's trailing Joint puncts wait for the next
// piece, as whether they join a run depends on their successor.
class StreamWriter {
 public:
  StreamWriter(std::string& out, Route route) : out_(out), route_(route), count_at_(out.size()) {
    put_u32(out_, 0);
  }

  void add(TokenStream&& piece) {
    if (carry_.empty()) return add(piece.begin(), piece.end(), false);
    carry_.append(std::move(piece));
    TokenStream joined = std::move(carry_);
    carry_ = TokenStream();
    add(joined.begin(), joined.end(), false);
  }
  void add(const TokenTree* begin, const TokenTree* end) { add(begin, end, true); }

  // Lets the caller write trees as spaced text into the output: the run
  // open at the end of the stream is continued, or one begun. Refused (on
  // the token route, or while trees wait for their successor) with false.
  bool begin_text() {
    if (route_ == Route::Tokens || !carry_.empty()) return false;
    text_at_ = out_.size();
    text_continues_run_ = run_len_at_ != kNoRun;
    text_items_ = items_;
    open_run();
    return true;
  }
  // After the caller's text; `wrote`: it wrote any. A run opened for no
  // text is taken back, as an empty run is no token source.
  void end_text(bool wrote) {
    if (wrote) return;
    out_.resize(text_at_);
    items_ = text_items_;
    if (!text_continues_run_) run_len_at_ = kNoRun;
  }

  // Writes what waits and the stream's tree count.
  void finish() {
    if (!carry_.empty()) {
      TokenStream rest = std::move(carry_);
      carry_ = TokenStream();
      add(rest.begin(), rest.end(), true);
    }
    close_run();
    patch_u32(out_, count_at_, items_);
  }

 private:
  // `last`: nothing follows these trees in the stream.
  void add(const TokenTree* begin, const TokenTree* end, bool last) {
    if (route_ == Route::Tokens) {
      for (const TokenTree* t = begin; t != end; ++t) encode_tree(*t, out_, encode_into);
      items_ += static_cast<std::uint32_t>(end - begin);
      return;
    }
    const TokenTree* stop = end;
    if (!last) {
      while (stop != begin && is_joint_punct(stop[-1])) --stop;
      for (const TokenTree* t = stop; t != end; ++t) carry_.push(*t);
    }
    // Right to left: a Joint punct joins a run only with its successor. The
    // tree before `stop` is no Joint punct, so what follows it cannot matter.
    const auto n = static_cast<std::size_t>(stop - begin);
    in_run_.assign(n, false);
    for (std::size_t i = n; i-- > 0;) {
      const TokenTree* next = i + 1 < n && in_run_[i + 1] ? &begin[i + 1] : nullptr;
      in_run_[i] = tree_lexes_back(begin[i]) && spacing_lexes_back(begin[i], next);
    }
    for (std::size_t i = 0; i < n;) {
      if (!in_run_[i]) {
        close_run();
        encode_tree(begin[i++], out_, encode_runs);
        ++items_;
        continue;
      }
      std::size_t j = i;
      while (j < n && in_run_[j]) ++j;
      open_run();
      print_spaced(begin + i, begin + j, out_);
      i = j;
    }
  }

  void open_run() {
    if (run_len_at_ != kNoRun) {
      out_.push_back(' ');  // the run's last tree is no Joint punct
      return;
    }
    put_u8(out_, static_cast<std::uint8_t>(Tag::Text));
    put_u32(out_, 0);
    run_len_at_ = out_.size();
    put_u32(out_, 0);
    ++items_;
  }

  void close_run() {
    if (run_len_at_ == kNoRun) return;
    patch_u32(out_, run_len_at_, static_cast<std::uint32_t>(out_.size() - run_len_at_ - 4));
    run_len_at_ = kNoRun;
  }

  static constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  std::string& out_;
  Route route_;
  std::size_t count_at_;
  std::uint32_t items_ = 0;
  std::size_t run_len_at_ = kNoRun;
  TokenStream carry_;
  std::vector<bool> in_run_;
  // Where the caller's text began, and the state to restore without it.
  std::size_t text_at_ = 0;
  bool text_continues_run_ = false;
  std::uint32_t text_items_ = 0;
};

// Like encode_into, with every stretch of trees that lexes back as one text
// run. A tree inside an unsafe group is looked at once per group around it,
// which the output's bounded nesting keeps linear.
void encode_runs(const TokenStream& stream, std::string& out) {
  StreamWriter w(out, Route::Text);
  w.add(stream.begin(), stream.end());
  w.finish();
}

// The sink of an expansion on its way to the wire: each finished item is
// encoded and dropped at once, so the expansion's tree is never held whole.
class EncodingSink final : public ItemSink {
 public:
  EncodingSink(std::string& out, Route route) : out_(out), writer_(out, route) {}
  void finish() {
    end_items();
    writer_.finish();
  }

  // Items written as text go straight into the wire's text run.
  SpacedText* begin_text() override {
    end_items();
    if (!writer_.begin_text()) return nullptr;
    text_.emplace(out_);
    return &*text_;
  }
  void end_text() override {
    text_->finish();
    writer_.end_text(!text_->empty());
    text_.reset();
  }

 protected:
  void take(TokenStream& finished) override {
    reserve_for(finished);
    writer_.add(std::move(finished));
    finished = TokenStream();
  }

 private:
  // Room for an item larger than the buffer's own growth would give (a
  // token is about six bytes on the wire), so that it is not copied and its
  // pages touched again at every doubling of the buffer; smaller items let
  // the buffer grow as it does.
  void reserve_for(const TokenStream& piece) {
    std::size_t text = kBytesPerToken * token_count(piece);
    if (text > out_.capacity() - out_.size() && text > out_.capacity()) {
      out_.reserve(out_.size() + text);
    }
  }
  static std::size_t token_count(const TokenStream& s) {
    std::size_t n = s.size();
    for (const TokenTree& t : s) {
      if (t.is_group()) n += token_count(t.group().stream());
    }
    return n;
  }

  static constexpr std::size_t kBytesPerToken = 7;
  std::string& out_;
  StreamWriter writer_;
  std::optional<SpacedText> text_;
};

// Reads one stream; `depth` is the number of groups around it. Text runs
// are accepted only in the engine's output (`text_runs`).
TokenStream decode_from(Reader& in, std::size_t depth, bool text_runs) {
  TokenStream stream;
  std::size_t count_at = in.pos();
  std::uint32_t count = in.u32();
  if (in.failed()) return stream;
  if (count > in.remaining() / kMinTreeSize) {
    in.fail("tree count " + std::to_string(count) + " past the end", count_at);
    return stream;
  }
  stream.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = in.pos();
    std::uint8_t tag = in.u8();
    Span span{in.u32()};
    if (in.failed()) return stream;
    switch (static_cast<Tag>(tag)) {
      case Tag::Ident:
      case Tag::RawIdent: {
        bool raw = static_cast<Tag>(tag) == Tag::RawIdent;
        std::string text = in.text();
        if (in.failed()) return stream;
        // `$crate` reaches a proc macro as one identifier when a macro_rules!
        // macro forwards it.
        bool valid = raw ? is_valid_ident(text) && can_be_raw(text)
                         : is_valid_ident(text) || text == "$crate";
        if (!valid) {
          in.fail("invalid identifier text", at);
          return stream;
        }
        stream.push(Ident::unchecked(std::move(text), raw, span));
        break;
      }
      case Tag::PunctAlone:
      case Tag::PunctJoint: {
        char ch = static_cast<char>(in.u8());
        if (in.failed()) return stream;
        if (ch == '\0' || kPunctChars.find(ch) == std::string_view::npos) {
          in.fail("invalid punctuation character", at);
          return stream;
        }
        Spacing spacing =
            static_cast<Tag>(tag) == Tag::PunctJoint ? Spacing::Joint : Spacing::Alone;
        stream.push(Punct(ch, spacing, span));
        break;
      }
      case Tag::Literal: {
        std::string text = in.text();
        if (in.failed()) return stream;
        if (text.empty()) {
          in.fail("empty literal", at);
          return stream;
        }
        stream.push(Literal::from_source(std::move(text), span));
        break;
      }
      case Tag::GroupParenthesis:
      case Tag::GroupBrace:
      case Tag::GroupBracket:
      case Tag::GroupNone: {
        if (depth + 1 > kMaxWireDepth) {
          in.fail("groups nested deeper than " + std::to_string(kMaxWireDepth), at);
          return stream;
        }
        static constexpr Delimiter kDelimiters[] = {Delimiter::Parenthesis, Delimiter::Brace,
                                                    Delimiter::Bracket, Delimiter::None};
        Delimiter d = kDelimiters[tag - static_cast<std::uint8_t>(Tag::GroupParenthesis)];
        TokenStream inner = decode_from(in, depth + 1, text_runs);
        if (in.failed()) return stream;
        stream.push(Group(d, std::move(inner), span));
        break;
      }
      case Tag::Text: {
        if (!text_runs) {
          in.fail("text run in the macro input", at);
          return stream;
        }
        std::string text = in.text();
        if (in.failed()) return stream;
        Result<TokenStream, LexError> lexed = lex(text);
        if (!lexed || lexed.value().empty()) {
          in.fail("text run that is no token source", at);
          return stream;
        }
        stream.append(std::move(lexed).value());
        break;
      }
      default:
        in.fail("unknown tag " + std::to_string(tag), at);
        return stream;
    }
  }
  return stream;
}

std::vector<std::string> without_repeats(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& p : paths) {
    if (seen.insert(p).second) out.push_back(p);
  }
  return out;
}

void put_files(const std::vector<std::string>& files, std::string& out) {
  put_u32(out, static_cast<std::uint32_t>(files.size()));
  for (const std::string& f : files) put_text(out, f);
}

Outcome panic_outcome(std::string message) {
  Outcome o;
  o.status = Status::Panic;
  o.message = std::move(message);
  return o;
}

}  // namespace

void encode_stream(const TokenStream& stream, std::string& out) {
  encode_into(stream, out);
}

Result<TokenStream, std::string> decode_stream(std::string_view bytes) {
  Reader in(bytes);
  TokenStream stream = decode_from(in, 0, /*text_runs=*/false);
  if (!in.failed() && !in.at_end()) in.fail("trailing bytes", in.pos());
  if (in.failed()) return in.error();
  return stream;
}

std::string encode_outcome(const Outcome& outcome, Route route) {
  std::string out;
  put_u8(out, static_cast<std::uint8_t>(outcome.status));
  if (outcome.status == Status::Panic) {
    put_text(out, outcome.message);
    return out;
  }
  StreamWriter w(out, route);
  w.add(outcome.output.begin(), outcome.output.end());
  w.finish();
  put_files(outcome.files, out);
  return out;
}

std::optional<Outcome> decode_outcome(std::string_view bytes) {
  Reader in(bytes);
  Outcome o;
  std::uint8_t status = in.u8();
  if (in.failed()) return std::nullopt;
  if (status == static_cast<std::uint8_t>(Status::Panic)) {
    o.status = Status::Panic;
    o.message = in.text();
  } else if (status == static_cast<std::uint8_t>(Status::Ok)) {
    o.output = decode_from(in, 0, /*text_runs=*/true);
    std::size_t count_at = in.pos();
    std::uint32_t files = in.u32();
    // Each path costs at least its four length bytes.
    if (!in.failed() && files > in.remaining() / 4) in.fail("file count past the end", count_at);
    for (std::uint32_t i = 0; i < files && !in.failed(); ++i) o.files.push_back(in.text());
  } else {
    return std::nullopt;
  }
  if (in.failed() || !in.at_end()) return std::nullopt;
  return o;
}

TokenStream lex_source_hook(const TokenStream& input) {
  Result<PathLiteral> literal = parse_path_literal(input);
  if (!literal) throw Panic("the lex hook takes one string literal");
  Result<TokenStream, LexError> lexed = lex(literal.value().value);
  if (!lexed) throw Panic("the lex hook's source does not lex: " + lexed.error().message);
  return std::move(lexed).value();
}

std::string run_guarded_into(const StreamingExpander& expander, std::uint32_t macro_id,
                             std::string_view input, Route route, std::size_t reserve,
                             std::size_t prefix) {
  static constexpr std::string_view kInternal = "internal error in the hostgen engine: ";
  auto panicked = [prefix](std::string message) {
    return std::string(prefix, '\0') + encode_outcome(panic_outcome(std::move(message)));
  };
  try {
    Result<TokenStream, std::string> decoded = decode_stream(input);
    if (!decoded) {
      return panicked(std::string(kInternal) + "malformed macro input: " + decoded.error());
    }
    std::string out;
    try {
      out.reserve(reserve);
    } catch (const std::bad_alloc&) {
      // Only a hint: a system that refuses the address space gets a
      // buffer that grows as it fills.
    }
    out.assign(prefix, '\0');
    put_u8(out, static_cast<std::uint8_t>(Status::Ok));
    EncodingSink sink(out, route);
    std::vector<std::string> files = expander(macro_id, decoded.value(), sink);
    sink.finish();
    put_files(without_repeats(files), out);
    return out;
  } catch (const Panic& p) {
    return panicked(p.what());
  } catch (const std::exception& e) {
    return panicked(std::string(kInternal) + e.what());
  } catch (...) {
    return panicked(std::string(kInternal) + "unknown exception");
  }
}

std::string run_guarded(const Expander& expander, std::uint32_t macro_id, std::string_view input,
                        Route route) {
  auto whole = [&expander](std::uint32_t id, const TokenStream& in, ItemSink& out) {
    Expanded expanded = expander(id, in);
    out.stream() = std::move(expanded.output);
    out.end_items();
    return std::move(expanded.files_read);
  };
  return run_guarded_into(whole, macro_id, input, route, 0);
}

}  // namespace hostgen::wire

namespace {
// The result buffer handed to the plug-in is the encoding's own string, not
// a copy of it: the string's address sits in the bytes before the result,
// where hostgen_plugin_free reads it back.
constexpr std::size_t kOwnerBytes = sizeof(std::string*);
// Address space reserved for the encoding, so that it does not grow by
// copying (touching every page again at each doubling) up to this size. A
// reservation costs nothing until written: pages are mapped as they fill.
// Not so under AddressSanitizer, which marks a freed block's every byte and
// quarantines it: there the buffer grows as it fills.
#if defined(__SANITIZE_ADDRESS__)
#define HOSTGEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTGEN_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(HOSTGEN_ADDRESS_SANITIZER)
constexpr std::size_t kResultReserve = 0;
#else
constexpr std::size_t kResultReserve = std::size_t{256} << 20;
#endif
}  // namespace

extern "C" std::size_t hostgen_plugin_expand(std::uint32_t macro_id, std::uint32_t options,
                                             const std::uint8_t* input, std::size_t input_len,
                                             std::uint8_t** result) noexcept {
  if (result == nullptr) return 0;
  *result = nullptr;
  try {
    auto engine = [](std::uint32_t id, const hostgen::TokenStream& in, hostgen::ItemSink& out) {
      if (id == hostgen::wire::kLexSourceHook) {
        out.stream() = hostgen::wire::lex_source_hook(in);
        return std::vector<std::string>();
      }
      std::optional<hostgen::MacroId> macro = hostgen::macro_by_id(id);
      if (!macro) throw hostgen::Panic("unknown hostgen macro id " + std::to_string(id));
      return hostgen::expand_into(*macro, in, out);
    };
    std::string_view bytes;
    if (input != nullptr) bytes = {reinterpret_cast<const char*>(input), input_len};
    auto route = (options & hostgen::wire::kOptionTokenRoute) != 0 ? hostgen::wire::Route::Tokens
                                                                   : hostgen::wire::Route::Text;
    auto* owner = new std::string(hostgen::wire::run_guarded_into(engine, macro_id, bytes, route,
                                                                  kResultReserve, kOwnerBytes));
    std::memcpy(owner->data(), &owner, kOwnerBytes);
    *result = reinterpret_cast<std::uint8_t*>(owner->data()) + kOwnerBytes;
    return owner->size() - kOwnerBytes;
  } catch (...) {
    return 0;
  }
}

extern "C" void hostgen_plugin_free(std::uint8_t* result, std::size_t /*len*/) noexcept {
  if (result == nullptr) return;
  std::string* owner = nullptr;
  std::memcpy(&owner, result - kOwnerBytes, kOwnerBytes);
  delete owner;
}
