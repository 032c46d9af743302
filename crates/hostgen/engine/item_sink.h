// Where an expansion's output goes as it is made: finished top-level items,
// a few at a time, so that a host can print or encode and drop each (the
// CLI, the plug-in) or collect them all (the tests).
#pragma once

#include <utility>

#include "tokens/token.h"

namespace hostgen {

// Generators write into stream() and call end_items() after each finished
// top-level item (or group of items); everything written before end_items()
// is complete Rust items. What the sink does with them is its own affair: a
// collecting sink leaves them where they are, a streaming one takes them out
// (the stream is then empty again).
class ItemSink {
 public:
  ItemSink() = default;
  ItemSink(const ItemSink&) = delete;
  ItemSink& operator=(const ItemSink&) = delete;

  TokenStream& stream() { return stream_; }
  void end_items() {
    if (!stream_.empty()) take(stream_);
  }

 protected:
  ~ItemSink() = default;
  // Receives the finished items written so far; may consume them.
  virtual void take(TokenStream& finished) = 0;

 private:
  TokenStream stream_;
};

// Keeps every item, in order, in one stream.
class CollectingSink final : public ItemSink {
 public:
  TokenStream take_all() { return std::move(stream()); }

 protected:
  void take(TokenStream&) override {}
};

}  // namespace hostgen
