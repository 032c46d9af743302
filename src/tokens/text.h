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
  explicit SharedText(std::string_view s) : rep_(s.empty() ? nullptr : Rep::make(s, 1)) {}
  SharedText(const SharedText& o) noexcept : rep_(o.rep_) { retain(); }
  SharedText(SharedText&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
  SharedText& operator=(const SharedText& o) noexcept {
    if (rep_ != o.rep_) {
      release();
      rep_ = o.rep_;
      retain();
    }
    return *this;
  }
  SharedText& operator=(SharedText&& o) noexcept {
    if (this != &o) {
      release();
      rep_ = std::exchange(o.rep_, nullptr);
    }
    return *this;
  }
  ~SharedText() { release(); }

  const std::string& str() const { return rep_ ? rep_->str : empty(); }
  std::string_view view() const { return str(); }

 private:
  friend class TextPool;
  static constexpr std::uint32_t kPinned = UINT32_MAX;

  struct Rep {
    std::atomic<std::uint32_t> refs;
    std::string str;
    static Rep* make(std::string_view s, std::uint32_t refs) {
      return new Rep{{refs}, std::string(s)};
    }
    static void destroy(Rep* r) { delete r; }
  };

  static const std::string& empty() {
    static const std::string e;
    return e;
  }

  explicit SharedText(Rep* pinned) : rep_(pinned) {}

  void retain() const {
    if (rep_ && rep_->refs.load(std::memory_order_relaxed) != kPinned) {
      rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void release() {
    if (rep_ && rep_->refs.load(std::memory_order_relaxed) != kPinned &&
        rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      Rep::destroy(rep_);
    }
    rep_ = nullptr;
  }

  Rep* rep_ = nullptr;
};

// Owns pinned texts; they are freed with the pool, so every token that
// refers to one must be gone by then.
class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;
  ~TextPool() {
    for (SharedText::Rep* r : reps_) SharedText::Rep::destroy(r);
  }

  SharedText pin(std::string_view s) {
    if (s.empty()) return SharedText();
    reps_.push_back(SharedText::Rep::make(s, SharedText::kPinned));
    return SharedText(reps_.back());
  }

 private:
  std::vector<SharedText::Rep*> reps_;
};

}  // namespace hostgen
