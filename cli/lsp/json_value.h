// A small JSON document model for the language server's messages: parsed
// with the engine's strict reader (so its nesting limit and UTF-8 checks
// apply) and written back compactly.
//
//   Value v = Value::object({{"jsonrpc", "2.0"}, {"id", 1}});
//   write_json(v)  -> {"jsonrpc":"2.0","id":1}
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::lsp {

class Value;
using Member = std::pair<std::string, Value>;

class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : type_(Type::Bool), bool_(b) {}
  Value(int n) : Value(static_cast<std::int64_t>(n)) {}
  Value(std::int64_t n);
  Value(std::uint64_t n);
  Value(unsigned n) : Value(static_cast<std::uint64_t>(n)) {}
  Value(json::Number n) : type_(Type::Number), number_(n) {}
  Value(const char* s) : type_(Type::String), string_(s) {}
  Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
  Value(std::string_view s) : type_(Type::String), string_(s) {}

  static Value array(std::vector<Value> items = {});
  static Value object(std::initializer_list<Member> members = {});

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_string() const { return type_ == Type::String; }
  bool is_object() const { return type_ == Type::Object; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_number() const { return type_ == Type::Number; }

  bool as_bool() const { return bool_; }
  const json::Number& as_number() const { return number_; }
  const std::string& as_string() const { return string_; }
  // An integer that fits 64 bits signed, when the number is one.
  std::optional<std::int64_t> as_int() const;

  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // The value of the first member named `key`, or nullptr (also when this
  // is no object).
  const Value* find(std::string_view key) const;
  // The member's string, or nullopt when it is absent or not a string.
  std::optional<std::string_view> string_at(std::string_view key) const;
  // Appends a member without looking for an equal key.
  void add(std::string key, Value value) {
    members_.emplace_back(std::move(key), std::move(value));
  }
  // Appends an element to an array.
  void push(Value value) { items_.push_back(std::move(value)); }

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  json::Number number_{};
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

// Parses one JSON document (strict: nothing but white space after it).
// Throws json::Error on any fault, nesting deeper than the reader's limit
// included.
Value parse_json(std::string_view text);

// Compact JSON text of `v`. Strings are written as UTF-8 with `"`, `\` and
// control characters escaped; a byte sequence that is not UTF-8 (a string
// made by the server, never one parsed) is written as U+FFFD.
std::string write_json(const Value& v);
void write_json(const Value& v, std::string& out);

}  // namespace hostgen::cli::lsp
