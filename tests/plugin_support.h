// The plug-in's C entry point and its guarded body, as the tests call them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "hostgen.h"
#include "plugin_abi.h"
#include "tokens/token.h"

namespace hostgen::testing_support {

// The wire form of a macro input.
inline std::string wire_input(const TokenStream& input) {
  std::string out;
  wire::encode_stream(input, out);
  return out;
}

// Calls the C entry point the way the Rust side does: the result's bytes.
inline std::string plugin_bytes(std::string_view macro, const std::uint8_t* input,
                                std::size_t size) {
  std::uint8_t* result = nullptr;
  std::size_t len = hostgen_plugin_expand(macro.data(), macro.size(), input, size, &result);
  EXPECT_NE(result, nullptr);
  if (result == nullptr) return {};
  std::string bytes(reinterpret_cast<const char*>(result), len);
  hostgen_plugin_free(result, len);
  return bytes;
}
inline std::string plugin_bytes(std::string_view macro, const TokenStream& input) {
  const std::string in = wire_input(input);
  return plugin_bytes(macro, reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
}

// A result buffer decoded, failing the test when it is malformed.
inline wire::Outcome decoded(std::string_view bytes) {
  auto outcome = wire::decode_outcome(bytes);
  EXPECT_TRUE(outcome) << "malformed result bytes";
  return outcome ? std::move(*outcome) : wire::Outcome{};
}

inline wire::Outcome call_plugin(std::string_view macro, const TokenStream& input) {
  return decoded(plugin_bytes(macro, input));
}

// run_guarded's result, decoded.
inline wire::Outcome guarded(const wire::Expander& expander, std::string_view macro,
                             std::string_view input) {
  return decoded(wire::run_guarded(expander, macro, input));
}

// One wire item of an ok result's stream, read by hand: a text run's
// source, or the tag of a tree that crossed on its own.
struct WireItem {
  bool text;
  std::string source;  // text runs
  wire::Tag tag;       // other trees
};

// Reads the top-level items of an ok result buffer, without lexing anything.
class WireItemReader {
 public:
  explicit WireItemReader(const std::string& bytes) : bytes_(bytes) {}

  std::vector<WireItem> top() {
    pos_ = 1;  // past the status
    std::vector<WireItem> items;
    for (std::uint32_t i = 0, n = u32(); i < n; ++i) items.push_back(item());
    return items;
  }

 private:
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes_.at(pos_ + k));
    pos_ += 4;
    return v;
  }
  WireItem item() {
    auto tag = static_cast<wire::Tag>(bytes_.at(pos_++));
    u32();  // span id
    switch (tag) {
      case wire::Tag::Text: {
        std::uint32_t len = u32();
        WireItem text{true, bytes_.substr(pos_, len), tag};
        pos_ += len;
        return text;
      }
      case wire::Tag::PunctAlone:
      case wire::Tag::PunctJoint:
        pos_ += 1;
        break;
      case wire::Tag::GroupParenthesis:
      case wire::Tag::GroupBrace:
      case wire::Tag::GroupBracket:
      case wire::Tag::GroupNone:
        for (std::uint32_t i = 0, n = u32(); i < n; ++i) item();
        break;
      default:
        pos_ += u32();
    }
    return {false, {}, tag};
  }

  const std::string& bytes_;
  std::size_t pos_ = 0;
};

inline std::vector<WireItem> top_items(const std::string& bytes) {
  return WireItemReader(bytes).top();
}

}  // namespace hostgen::testing_support
