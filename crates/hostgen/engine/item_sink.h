// Where an expansion's output goes as it is made: finished top-level items
// as Rust text, a few at a time, and compile errors between them, so that a
// host can encode, print or count each and drop it (the plug-in, the CLI)
// or collect them all (the tests).
#pragma once

#include <string>

#include "error.h"
#include "tokens/rust_writer.h"

namespace hostgen {

// Generators write items with text() and call end_items() after each
// finished top-level item (or group of items): everything written before
// end_items() is complete Rust items. A generator that fails hands its
// error to error() instead, in its place among the items. What a sink does
// with the text is its own affair: it may leave it where it is (the text
// then runs on, one space after the last item) or take it out and
// restart_text().
class ItemSink {
 public:
  ItemSink(const ItemSink&) = delete;
  ItemSink& operator=(const ItemSink&) = delete;

  // The writer of items; it appends to the sink's text.
  RustWriter& text() { return writer_; }
  // The text written since the last end_items() or error() is complete
  // items (nothing happens when none was written).
  void end_items() {
    writer_.finish();
    if (!writer_.empty()) take_items();
  }
  // A compile error, after the items written before it.
  void error(const GeneratorError& e) {
    end_items();
    take_error(e);
  }

 protected:
  // `text` is where the writer appends; it must outlive the sink.
  explicit ItemSink(std::string& text) : writer_(text) {}
  ~ItemSink() = default;

  // Finished items are at the end of the text (after what the sink left
  // there before).
  virtual void take_items() = 0;
  virtual void take_error(const GeneratorError& error) = 0;
  // For a sink that took the text out or put something of its own after
  // it: the next token starts a text afresh.
  void restart_text() { writer_.restart(); }

 private:
  RustWriter writer_;
};

}  // namespace hostgen
