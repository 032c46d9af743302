// Immutable, cheaply copied texts for identifiers and literals.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostgen {

// A text shared by every copy of a token: copying costs a reference-count
// increment, or nothing at all for texts pinned in a TextPool (the tokens of
// a compiled template, which outlive every expansion that copies them).
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string_view s)
      : bits_(s.empty() ? 0 : reinterpret_cast<std::uintptr_t>(Rep::make(s))) {}
  SharedText(const SharedText& o) noexcept : bits_(o.bits_) { retain(); }
  SharedText(SharedText&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
  SharedText& operator=(const SharedText& o) noexcept {
    if (bits_ != o.bits_) {
      release();
      bits_ = o.bits_;
      retain();
    }
    return *this;
  }
  SharedText& operator=(SharedText&& o) noexcept {
    if (this != &o) {
      release();
      bits_ = std::exchange(o.bits_, 0);
    }
    return *this;
  }
  ~SharedText() { release(); }

  const std::string& str() const { return bits_ ? rep()->str : empty(); }
  std::string_view view() const { return str(); }

 private:
  friend class TextPool;

  struct Rep {
    std::atomic<std::uint32_t> refs;
    std::string str;
    static Rep* make(std::string_view s) { return new Rep{{1}, std::string(s)}; }
  };
  // The low bit of a pointer to a pinned Rep is set: copies of pinned texts
  // neither count nor touch the Rep.
  static constexpr std::uintptr_t kPinnedBit = 1;
  static_assert(alignof(Rep) > 1);

  static const std::string& empty() {
    static const std::string e;
    return e;
  }

  Rep* rep() const { return reinterpret_cast<Rep*>(bits_ & ~kPinnedBit); }
  bool counted() const { return bits_ != 0 && (bits_ & kPinnedBit) == 0; }

  void retain() const {
    if (counted()) rep()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (counted() && rep()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep();
    bits_ = 0;
  }

  std::uintptr_t bits_ = 0;
};

// Owns pinned texts; they are freed with the pool, so every token that
// refers to one must be gone by then.
class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;
  ~TextPool() {
    for (SharedText::Rep* r : reps_) delete r;
  }

  SharedText pin(std::string_view s) {
    if (s.empty()) return SharedText();
    reps_.push_back(SharedText::Rep::make(s));
    SharedText t;
    t.bits_ = reinterpret_cast<std::uintptr_t>(reps_.back()) | SharedText::kPinnedBit;
    return t;
  }

 private:
  std::vector<SharedText::Rep*> reps_;
};

}  // namespace hostgen
