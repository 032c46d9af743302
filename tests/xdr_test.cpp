#include "xdr/xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace hostgen::xdr {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMaxDepth = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxLen = std::numeric_limits<std::size_t>::max();

// Protocol 21, pre-release 0.
constexpr std::uint64_t kV21 = std::uint64_t{21} << 32;
const Bytes kEntryV21 = {0, 0, 0, 0, 0, 0, 0, 0x15, 0, 0, 0, 0};

// Encoders exist for exactly the four types; other integers do not convert
// silently into one of them.
static_assert(WriteXdr<std::int32_t>);
static_assert(WriteXdr<std::uint64_t>);
static_assert(WriteXdr<ScEnvMetaKind>);
static_assert(WriteXdr<ScEnvMetaEntry>);
static_assert(!WriteXdr<std::uint32_t>);
static_assert(!WriteXdr<std::int64_t>);
static_assert(!WriteXdr<std::uint8_t>);
static_assert(!WriteXdr<bool>);

// A sink that accepts `capacity` bytes in total and fails the write that
// would go past it (with nothing of that write kept).
class FailingSink final : public ByteSink {
 public:
  explicit FailingSink(std::size_t capacity) : capacity_(capacity) {}
  std::optional<IoError> write(std::span<const std::uint8_t> bytes) override {
    if (written_.size() + bytes.size() > capacity_) return IoError{"disk full"};
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    return std::nullopt;
  }
  const Bytes& written() const { return written_; }

 private:
  std::size_t capacity_;
  Bytes written_;
};

TEST(XdrLimits, NoneIsTheMaximumOfBothBudgets) {
  EXPECT_EQ(Limits::none().depth, kMaxDepth);
  EXPECT_EQ(Limits::none().len, kMaxLen);
}

TEST(XdrError, RendersKindNamesInDeclaredOrder) {
  const std::vector<std::string> names = {
      "Invalid",
      "Unsupported",
      "LengthExceedsMax",
      "LengthMismatch",
      "NonZeroPadding",
      "Utf8Error",
      "InvalidHex",
      "Io",
      "DepthLimitExceeded",
      "LengthLimitExceeded",
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto kind = static_cast<ErrorKind>(i);
    EXPECT_EQ(kind_name(kind), names[i]) << "kind #" << i;
    EXPECT_EQ(Error::of(kind).name(), names[i]);
  }
  EXPECT_EQ(Error::of(ErrorKind::DepthLimitExceeded).to_string(), "DepthLimitExceeded");
  EXPECT_EQ(Error::of(ErrorKind::LengthLimitExceeded).to_string(), "LengthLimitExceeded");
  // The two kinds that carry an error show it in parentheses.
  EXPECT_EQ(Error::utf8("invalid utf-8 sequence of 1 bytes from index 0").to_string(),
            "Utf8Error(invalid utf-8 sequence of 1 bytes from index 0)");
  EXPECT_EQ(Error::io(IoError{"broken pipe"}).to_string(), "Io(broken pipe)");
  EXPECT_EQ(Error::io(IoError{"broken pipe"}).name(), "Io");
}

TEST(XdrPrimitives, EncodeBigEndianAndChargeTheirSize) {
  struct Case {
    const char* what;
    Result<Bytes> got;
    Bytes want;
  };
  const Case cases[] = {
      {"i32 0", to_xdr(std::int32_t{0}, Limits::none()), {0, 0, 0, 0}},
      {"i32 byte order", to_xdr(std::int32_t{0x01020304}, Limits::none()), {1, 2, 3, 4}},
      {"i32 -1 is two's complement",
       to_xdr(std::int32_t{-1}, Limits::none()),
       {255, 255, 255, 255}},
      {"i32 min",
       to_xdr(std::numeric_limits<std::int32_t>::min(), Limits::none()),
       {0x80, 0, 0, 0}},
      {"u64 byte order",
       to_xdr(std::uint64_t{0x0102030405060708}, Limits::none()),
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"u64 max", to_xdr(std::numeric_limits<std::uint64_t>::max(), Limits::none()),
       Bytes(8, 0xff)},
      {"kind 0", to_xdr(ScEnvMetaKind::InterfaceVersion, Limits::none()), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.got.ok()) << c.what << ": " << c.got.error().to_string();
    EXPECT_EQ(c.got.value(), c.want) << c.what;
  }

  // Each primitive takes one depth level for itself and charges exactly its
  // width; the level is given back afterwards.
  VecSink sink;
  Limited w(sink, Limits{1, 12});
  ASSERT_TRUE(write_xdr(std::int32_t{7}, w).ok());
  EXPECT_EQ(w.limits, (Limits{1, 8}));
  ASSERT_TRUE(write_xdr(std::uint64_t{7}, w).ok());
  EXPECT_EQ(w.limits, (Limits{1, 0}));
  EXPECT_EQ(sink.bytes(), (Bytes{0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 7}));
}

TEST(XdrMetaEntry, EncodesKindThenInterfaceVersion) {
  struct Case {
    std::uint64_t version;
    Bytes want;
  };
  const Case cases[] = {
      {kV21, kEntryV21},
      {kV21 | 1, {0, 0, 0, 0, 0, 0, 0, 0x15, 0, 0, 0, 1}},
      {kV21 | 0xffff'ffff, {0, 0, 0, 0, 0, 0, 0, 0x15, 0xff, 0xff, 0xff, 0xff}},
      {0x0102'0304'0506'0708, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    auto entry = ScEnvMetaEntry::interface_version(c.version);
    EXPECT_EQ(entry.discriminant(), ScEnvMetaKind::InterfaceVersion);
    auto got = to_xdr(entry, Limits::none());
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(got.value(), c.want) << "version " << c.version;
  }
}

// The entry nests three steps deep: entry, kind, the kind's integer; the
// interface version sits at depth two.
TEST(XdrMetaEntry, DepthBudget) {
  for (std::uint32_t depth : {0u, 1u, 2u, 3u, 4u, kMaxDepth}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    VecSink sink;
    Limited w(sink, Limits{depth, kMaxLen});
    auto r = write_xdr(ScEnvMetaEntry::interface_version(kV21), w);
    if (depth < 3) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().kind(), ErrorKind::DepthLimitExceeded);
      // The failure comes before the first byte, so nothing was charged.
      EXPECT_TRUE(sink.bytes().empty());
      EXPECT_EQ(w.limits.len, kMaxLen);
    } else {
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      EXPECT_EQ(sink.bytes(), kEntryV21);
    }
    // Every level taken is given back, on failure as on success.
    EXPECT_EQ(w.limits.depth, depth);
  }
}

TEST(XdrMetaEntry, LengthBudget) {
  const auto entry = ScEnvMetaEntry::interface_version(kV21);

  // Too short for the kind: nothing is written.
  for (std::size_t len : {0u, 3u}) {
    VecSink sink;
    Limited w(sink, Limits{kMaxDepth, len});
    auto r = write_xdr(entry, w);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::LengthLimitExceeded);
    EXPECT_TRUE(sink.bytes().empty());
    EXPECT_EQ(w.limits.len, len);
  }

  // 11 bytes: the 4 kind bytes go out, the 8-byte version is refused before
  // any of it is written, and the failed charge leaves the rest untouched.
  {
    VecSink sink;
    Limited w(sink, Limits{kMaxDepth, 11});
    auto r = write_xdr(entry, w);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::LengthLimitExceeded);
    EXPECT_EQ(sink.bytes(), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(w.limits, (Limits{kMaxDepth, 7}));

    auto encoded = to_xdr(entry, Limits{kMaxDepth, 11});
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().kind(), ErrorKind::LengthLimitExceeded);
  }

  // Exactly 12 bytes is enough and uses the whole budget.
  {
    VecSink sink;
    Limited w(sink, Limits{kMaxDepth, 12});
    ASSERT_TRUE(write_xdr(entry, w).ok());
    EXPECT_EQ(sink.bytes(), kEntryV21);
    EXPECT_EQ(w.limits.len, 0u);
    EXPECT_EQ(to_xdr(entry, Limits{3, 12}).value(), kEntryV21);
  }
}

TEST(XdrMetaEntry, SinkFailureBecomesIo) {
  // The sink takes the kind but not the version.
  FailingSink sink(4);
  Limited w(sink, Limits::none());
  auto r = write_xdr(ScEnvMetaEntry::interface_version(kV21), w);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Error::io(IoError{"disk full"}));
  EXPECT_EQ(r.error().to_string(), "Io(disk full)");
  EXPECT_EQ(sink.written(), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(w.limits.depth, kMaxDepth);
}

TEST(XdrLimited, ConsumeLen) {
  VecSink sink;
  Limited w(sink, Limits{0, 5});
  auto over = w.consume_len(6);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), ErrorKind::LengthLimitExceeded);
  EXPECT_EQ(w.limits.len, 5u);
  EXPECT_TRUE(w.consume_len(5).ok());
  EXPECT_EQ(w.limits.len, 0u);
  EXPECT_TRUE(w.consume_len(0).ok());
  EXPECT_FALSE(w.consume_len(1).ok());
  // Charging is bookkeeping only; the sink sees nothing.
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(XdrLimited, WithLimitedDepth) {
  VecSink sink;

  // No depth left: the step does not run.
  {
    Limited w(sink, Limits{0, 0});
    bool ran = false;
    auto r = w.with_limited_depth([&](Limited&) -> Result<int> {
      ran = true;
      return 1;
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ErrorKind::DepthLimitExceeded);
    EXPECT_FALSE(ran);
    EXPECT_EQ(w.limits.depth, 0u);
  }

  // The step runs one level down and its value or error passes through.
  {
    Limited w(sink, Limits{2, 0});
    auto r = w.with_limited_depth(
        [](Limited& inner) -> Result<std::uint32_t> { return inner.limits.depth; });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), 1u);
    EXPECT_EQ(w.limits.depth, 2u);

    auto failed = w.with_limited_depth(
        [](Limited&) -> Result<> { return Error::of(ErrorKind::Unsupported); });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), ErrorKind::Unsupported);
    EXPECT_EQ(w.limits.depth, 2u);
  }

  // Giving the level back saturates rather than wrapping to zero.
  {
    Limited w(sink, Limits{1, 0});
    auto r = w.with_limited_depth([](Limited& inner) -> Result<> {
      inner.limits.depth = kMaxDepth;
      return {};
    });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(w.limits.depth, kMaxDepth);
  }
}

}  // namespace
}  // namespace hostgen::xdr
