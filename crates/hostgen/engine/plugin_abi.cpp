#include "plugin_abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "error.h"
#include "macros.h"
#include "tokens/ident.h"
#include "tokens/lexer.h"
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

void encode_into(const TokenStream& stream, std::string& out);

// The trees of `stream` one by one, without their count.
void encode_trees(const TokenStream& stream, std::string& out) {
  for (const TokenTree& tree : stream) {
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
        encode_into(g.stream(), out);
        break;
      }
    }
  }
}

void encode_into(const TokenStream& stream, std::string& out) {
  put_u32(out, static_cast<std::uint32_t>(stream.size()));
  encode_trees(stream, out);
}

// The sink of an expansion on its way to the wire: the writer writes the
// items straight into the open text run of the result's stream; a compile
// error closes the run, crosses as trees, and a new run opens after it. A
// run that got no text is taken back, as an empty run is no token source.
class EncodingSink final : public ItemSink {
 public:
  explicit EncodingSink(std::string& out) : ItemSink(out), out_(out), count_at_(out.size()) {
    put_u32(out_, 0);
    open_run();
  }
  // Writes the stream's tree count.
  void finish() {
    end_items();
    close_run();
    patch_u32(out_, count_at_, items_);
  }

 protected:
  void take_items() override {}  // already where it belongs
  void take_error(const GeneratorError& error) override {
    close_run();
    const TokenStream trees = error.to_compile_error();
    encode_trees(trees, out_);
    items_ += static_cast<std::uint32_t>(trees.size());
    open_run();
    restart_text();
  }

 private:
  void open_run() {
    put_u8(out_, static_cast<std::uint8_t>(Tag::Text));
    put_u32(out_, 0);
    run_len_at_ = out_.size();
    put_u32(out_, 0);
  }
  void close_run() {
    const std::size_t len = out_.size() - run_len_at_ - 4;
    if (len == 0) {
      out_.resize(run_len_at_ - 5);
      return;
    }
    patch_u32(out_, run_len_at_, static_cast<std::uint32_t>(len));
    ++items_;
  }

  std::string& out_;
  std::size_t count_at_;
  std::size_t run_len_at_ = 0;
  std::uint32_t items_ = 0;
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

std::string encode_panic(std::string_view message, std::size_t prefix) {
  std::string out(prefix, '\0');
  put_u8(out, static_cast<std::uint8_t>(Status::Panic));
  put_text(out, message);
  return out;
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

std::string run_guarded(const Expander& expander, std::string_view macro, std::string_view input,
                        std::size_t reserve, std::size_t prefix) {
  static constexpr std::string_view kInternal = "internal error in the hostgen engine: ";
  try {
    Result<TokenStream, std::string> decoded = decode_stream(input);
    if (!decoded) {
      return encode_panic(std::string(kInternal) + "malformed macro input: " + decoded.error(),
                          prefix);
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
    EncodingSink sink(out);
    std::vector<std::string> files = expander(macro, decoded.value(), sink);
    sink.finish();
    put_files(without_repeats(files), out);
    return out;
  } catch (const Panic& p) {
    return encode_panic(p.what(), prefix);
  } catch (const std::exception& e) {
    return encode_panic(std::string(kInternal) + e.what(), prefix);
  } catch (...) {
    return encode_panic(std::string(kInternal) + "unknown exception", prefix);
  }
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

extern "C" std::size_t hostgen_plugin_expand(const char* name, std::size_t name_len,
                                             const std::uint8_t* input, std::size_t input_len,
                                             std::uint8_t** result) noexcept {
  if (result == nullptr) return 0;
  *result = nullptr;
  try {
    auto engine = [](std::string_view name, const hostgen::TokenStream& in,
                     hostgen::ItemSink& out) {
      std::optional<hostgen::MacroId> macro = hostgen::macro_by_name(name);
      if (!macro) throw hostgen::Panic("unknown hostgen macro `" + std::string(name) + "`");
      return hostgen::expand_into(*macro, in, out);
    };
    std::string_view macro;
    if (name != nullptr) macro = {name, name_len};
    std::string_view bytes;
    if (input != nullptr) bytes = {reinterpret_cast<const char*>(input), input_len};
    auto* owner = new std::string(
        hostgen::wire::run_guarded(engine, macro, bytes, kResultReserve, kOwnerBytes));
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
