/*
 * Measures a macro's expansion by letting expand_records write into a sink that adds up each
 * batch's length and discards the text, with an exception cutting the run short.
 */
#include "expansion_bytes.h"

#include <string>

#include "item_sink.h"

namespace hostgen {
namespace {

// Thrown out of the generators once the count is past the limit.
struct LimitReached {};

class CountingSink final : public ItemSink {
 public:
  explicit CountingSink(std::size_t limit) : ItemSink(text_), limit_(limit) {}
  std::size_t bytes() const { return bytes_; }

 protected:
  // The batch is counted before the limit is tested: with a limit of 100, batches of 60 and 50
  // bytes end at 110, while exactly 100 carries on.
  void take_items() override {
    bytes_ += text_.size();
    text_.clear();
    restart_text();
    if (bytes_ > limit_) throw LimitReached{};
  }
  void take_error(const GeneratorError&) override {}

 private:
  std::string text_;
  std::size_t bytes_ = 0;
  std::size_t limit_;
};

}  // namespace

std::size_t expansion_bytes(MacroId id, const Root& root, std::size_t limit) {
  CountingSink sink(limit);
  try {
    expand_records(id, root, PathLiteral{"", Span::call_site()}, sink);
  } catch (const LimitReached&) {
  }
  // The sink outlives the try block, so its count survives an early stop.
  return sink.bytes();
}

}  // namespace hostgen
