/*
 * Reads a document once through the JSON reader and records each value as a node in one flat
 * vector. A node is appended before the values inside it, which leaves the vector sorted by start,
 * so that the lookups can use binary search. Nodes name their parent by index, and following those
 * indices leads from a value out to the ones around it.
 */
#include "fix/json_tree.h"

#include <algorithm>

namespace hostgen::cli::fix {
namespace {

class Builder {
 public:
  Builder(std::string_view text, std::vector<JsonNode>& nodes) : reader_(text), nodes_(nodes) {}

  void document() {
    value(JsonNode::kNone);
    reader_.finish();
  }

 private:
  // Recursion follows the nesting, which the reader bounds.
  std::size_t value(std::size_t parent) {
    // Kept as an index, not a reference, because the nested calls append to the same vector and
    // may move its nodes.
    const std::size_t index = nodes_.size();
    JsonNode node;
    node.kind = reader_.peek_kind();
    node.begin = reader_.value_offset();
    node.parent = parent;
    nodes_.push_back(std::move(node));
    switch (nodes_[index].kind) {
      case json::Kind::Null:
        reader_.read_null();
        break;
      case json::Kind::Bool:
        reader_.read_bool();
        break;
      case json::Kind::Number:
        reader_.read_number();
        break;
      case json::Kind::String:
        reader_.read_string(scratch_);
        break;
      case json::Kind::Array:
        reader_.begin_array("an array");
        while (reader_.next_element()) value(index);
        break;
      case json::Kind::Object: {
        reader_.begin_object("an object");
        std::string_view key;
        while (reader_.next_key(key)) {
          // Key and offset are saved before the value is read, since reading it moves the reader
          // on, possibly to keys of nested objects.
          JsonMember m{std::string(key), reader_.key_offset()};
          value(index);
          nodes_[index].members.push_back(std::move(m));
        }
        break;
      }
    }
    nodes_[index].end = reader_.offset();
    return index;
  }

  json::Reader reader_;
  std::vector<JsonNode>& nodes_;
  std::string scratch_;
};

}  // namespace

std::optional<JsonTree> JsonTree::parse(std::string_view text) {
  JsonTree tree;
  try {
    Builder(text, tree.nodes_).document();
  } catch (const json::Error&) {
    return std::nullopt;
  }
  return tree;
}

const JsonNode* JsonTree::value_at(std::size_t offset) const {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), offset,
                             [](const JsonNode& n, std::size_t o) { return n.begin < o; });
  return it != nodes_.end() && it->begin == offset ? &*it : nullptr;
}

// Starts from the last value that begins at or before `offset` and climbs until one extends past
// it. In `[1, 2]`, offset 2 is the comma: the last start is that of `1`, which ends at 2, so its
// parent, the array, is the answer.
const JsonNode* JsonTree::innermost(std::size_t offset) const {
  auto it = std::upper_bound(nodes_.begin(), nodes_.end(), offset,
                             [](std::size_t o, const JsonNode& n) { return o < n.begin; });
  if (it == nodes_.begin()) return nullptr;
  const JsonNode* n = &*(it - 1);
  while (n != nullptr && n->end <= offset) n = parent(*n);
  return n;
}

// Keys have no nodes of their own, so the innermost value at a key's opening quote is the object
// that holds it.
const JsonNode* JsonTree::object_with_key_at(std::size_t offset) const {
  const JsonNode* object = innermost(offset);
  if (object == nullptr || object->kind != json::Kind::Object) return nullptr;
  auto it = std::lower_bound(object->members.begin(), object->members.end(), offset,
                             [](const JsonMember& m, std::size_t o) { return m.key_begin < o; });
  return it != object->members.end() && it->key_begin == offset ? object : nullptr;
}

}  // namespace hostgen::cli::fix
