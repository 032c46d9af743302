/*
 * Holds JSON of any shape as a tree of values, built by recursive reading through the shared JSON
 * reader and turned back into compact text by recursive writing. Objects are member lists in the
 * order given, not maps, so output keeps that order and lookups search from the front. Integers
 * stay integers, signed or unsigned, and only floats go through floating-point formatting.
 */
#include "lsp/json_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text_escape.h"

namespace hostgen::cli::lsp {

Value::Value(std::int64_t n) : type_(Type::Number) {
  // Only negative numbers are stored as signed. Zero and above use the unsigned field, as in the
  // other constructor, so equal integers have one form however they were made.
  if (n < 0) {
    number_.type = json::Number::Type::Signed;
    number_.i = n;
  } else {
    number_.u = static_cast<std::uint64_t>(n);
  }
}

Value::Value(std::uint64_t n) : type_(Type::Number) {
  number_.u = n;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.type_ = Type::Array;
  v.items_ = std::move(items);
  return v;
}

Value Value::object(std::initializer_list<Member> members) {
  Value v;
  v.type_ = Type::Object;
  // An initializer list gives only const elements, so the members are copied; larger values are
  // better moved in with add().
  v.members_.assign(members.begin(), members.end());
  return v;
}

std::optional<std::int64_t> Value::as_int() const {
  if (type_ != Type::Number) return std::nullopt;
  switch (number_.type) {
    case json::Number::Type::Unsigned:
      // An unsigned value above 2^63 - 1 does not fit the result and gives nothing instead of
      // wrapping to a negative number.
      if (number_.u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(number_.u);
    case json::Number::Type::Signed:
      return number_.i;
    // Floats are never converted, even when their value is whole.
    case json::Number::Type::Float:
      break;
  }
  return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
  // A linear search in which the first match wins. The type is not checked: a value without
  // members simply gives nullptr. The pointer goes into this value, so adding members may
  // invalidate it.
  const auto m = std::find_if(members_.begin(), members_.end(),
                              [&](const Member& member) { return member.first == key; });
  return m == members_.end() ? nullptr : &m->second;
}

std::optional<std::string_view> Value::string_at(std::string_view key) const {
  const Value* v = find(key);
  // A missing member and one that is no string look the same to the caller.
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string_view(v->as_string());
}

namespace {

// Recursion follows the document's nesting, which the reader bounds.
Value read_value(json::Reader& r) {
  // Each case consumes exactly one value, which the array and object loops rely on when they go on
  // to the next element or key.
  switch (r.peek_kind()) {
    case json::Kind::Null:
      r.read_null();
      return Value();
    case json::Kind::Bool:
      return Value(r.read_bool());
    case json::Kind::Number:
      return Value(r.read_number());
    case json::Kind::String: {
      std::string s;
      r.read_string(s);
      return Value(std::move(s));
    }
    case json::Kind::Array: {
      Value v = Value::array();
      r.begin_array("an array");
      while (r.next_element()) v.push(read_value(r));
      return v;
    }
    case json::Kind::Object: {
      Value v = Value::object();
      r.begin_object("an object");
      std::string_view key;
      while (r.next_key(key)) {
        // The key is copied before the member is read, because the view need not outlive the
        // reader's next steps.
        std::string k(key);
        Value member = read_value(r);
        // A key given twice: find() sees the first.
        v.add(std::move(k), std::move(member));
      }
      return v;
    }
  }
  return Value();
}

void write_number(const json::Number& n, std::string& out) {
  switch (n.type) {
    case json::Number::Type::Unsigned:
      out += std::to_string(n.u);
      return;
    case json::Number::Type::Signed:
      out += std::to_string(n.i);
      return;
    case json::Number::Type::Float:
      // JSON has no spelling for infinity or NaN, so they are written as null.
      if (!std::isfinite(n.f)) {
        out += "null";
        return;
      }
      char buf[32];
      // 17 significant digits are enough to read the same double back, at the price of longer
      // text: 0.1 becomes 0.10000000000000001. The longest result, with sign and exponent, fits
      // the buffer.
      std::snprintf(buf, sizeof buf, "%.17g", n.f);
      out += buf;
      return;
  }
}

}  // namespace

Value parse_json(std::string_view text) {
  json::Reader r(text);
  Value v = read_value(r);
  // Called once the single top-level value is complete, so the reader can check how the text ends.
  r.finish();
  return v;
}

// Appends to `out` without clearing it, which lets the whole recursion share one string.
void write_json(const Value& v, std::string& out) {
  switch (v.type()) {
    case Value::Type::Null:
      out += "null";
      return;
    case Value::Type::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case Value::Type::Number:
      write_number(v.as_number(), out);
      return;
    case Value::Type::String:
      append_json_string(out, v.as_string());
      return;
    case Value::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const Value& item : v.items()) {
        // The comma goes before each item but the first, so an empty array is "[]" and none
        // trails.
        if (!first) out.push_back(',');
        first = false;
        write_json(item, out);
      }
      out.push_back(']');
      return;
    }
    case Value::Type::Object: {
      out.push_back('{');
      bool first = true;
      for (const Member& m : v.members()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, m.first);
        out.push_back(':');
        write_json(m.second, out);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string write_json(const Value& v) {
  std::string out;
  write_json(v, out);
  return out;
}

}  // namespace hostgen::cli::lsp
