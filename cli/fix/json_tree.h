// The syntax of a JSON document: the byte extent of every value, and the
// keys of every object with where each begins, for telling whether an
// object has a key already and what an editor's cursor is on. Syntax only:
// what the values mean is the loader's business.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostgen.h"

namespace hostgen::cli::fix {

struct JsonMember {
  std::string key;
  std::size_t key_begin = 0;  // of its opening quote
};

struct JsonNode {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  json::Kind kind = json::Kind::Null;
  std::size_t begin = 0, end = 0;  // [begin, end) of the value's text
  std::size_t parent = kNone;
  std::vector<JsonMember> members;  // an object's, in document order
};

class JsonTree {
 public:
  // The tree of `text`, or nullopt when it is no JSON document (the
  // reader's rules, nesting limit included).
  static std::optional<JsonTree> parse(std::string_view text);

  // The node of the value that begins at `offset`, if one does.
  const JsonNode* value_at(std::size_t offset) const;
  // The innermost value whose extent holds `offset`: begin <= offset < end.
  const JsonNode* innermost(std::size_t offset) const;
  // The object holding a member whose key begins at `offset`, or nullptr.
  const JsonNode* object_with_key_at(std::size_t offset) const;

  const JsonNode* parent(const JsonNode& n) const {
    return n.parent == JsonNode::kNone ? nullptr : &nodes_[n.parent];
  }

 private:
  // In document order of their starts, so searchable by offset.
  std::vector<JsonNode> nodes_;
};

}  // namespace hostgen::cli::fix
