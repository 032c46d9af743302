// Where an expansion's output goes as it is made: finished top-level items,
// a few at a time, so that a host can print or encode and drop each (the
// CLI, the plug-in) or collect them all (the tests).
#pragma once

#include <utility>

#include "tokens/spaced_text.h"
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

  // A sink that takes items as spaced Rust source (tokens/spaced_text.h)
  // gives a writer for them after taking what stream() holds; nothing when
  // it takes only trees. What is written there up to end_text() is complete
  // items, as if written into stream() and ended with end_items().
  virtual SpacedText* begin_text() { return nullptr; }
  virtual void end_text() {}

 protected:
  ~ItemSink() = default;
  // Receives the finished items written so far; may consume them.
  virtual void take(TokenStream& finished) = 0;

 private:
  TokenStream stream_;
};

// Writes items with `write(out)`: as text when the sink takes text (`out`
// is then a SpacedText), as trees into its stream otherwise. The output is
// the same either way, so `write` is one generic function for both.
template <class Write>
void write_items(ItemSink& sink, const Write& write) {
  if (SpacedText* text = sink.begin_text()) {
    write(*text);
    sink.end_text();
    return;
  }
  write(sink.stream());
  sink.end_items();
}

// Keeps every item, in order, in one stream.
class CollectingSink final : public ItemSink {
 public:
  TokenStream take_all() { return std::move(stream()); }

 protected:
  void take(TokenStream&) override {}
};

}  // namespace hostgen
