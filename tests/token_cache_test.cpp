#include "tokens/token_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "base/result.h"

namespace hostgen {
namespace {

// Each key is made once: later requests, whatever storage their key text is
// in, give the same token; other keys give their own.
TEST(TokenCache, MakesEachKeyOnceAndKeepsKeysApart) {
  IdentCache idents;
  const Ident& u32 = idents.get("u32");
  const std::string same_text = std::string("u") + "32";
  EXPECT_EQ(&idents.get(same_text), &u32);
  EXPECT_EQ(u32.text(), "u32");
  EXPECT_EQ(u32.span(), Span{});
  const Ident& u64 = idents.get("u64");
  EXPECT_NE(&u64, &u32);
  EXPECT_EQ(u64.text(), "u64");
  EXPECT_EQ(&idents.get("u32"), &u32);

  StringLiteralCache strings;
  const Literal& quoted = strings.get("a\"b");
  EXPECT_EQ(quoted, Literal::string("a\"b"));
  EXPECT_EQ(&strings.get(std::string("a\"b")), &quoted);
  EXPECT_EQ(strings.get("").text(), "\"\"");

  U32LiteralCache arities;
  const Literal& seven = arities.get(7);
  EXPECT_EQ(seven.text(), "7u32");
  EXPECT_EQ(&arities.get(7), &seven);
  EXPECT_EQ(arities.get(0).text(), "0u32");
  EXPECT_EQ(&arities.get(7), &seven);
}

// A key the maker refuses panics on every request, as a direct call would,
// and leaves nothing behind.
TEST(TokenCache, RefusedKeyPanicsEachTime) {
  IdentCache idents;
  EXPECT_THROW(idents.get("1x"), Panic);
  EXPECT_THROW(idents.get("1x"), Panic);
  EXPECT_EQ(idents.get("x1").text(), "x1");
}

}  // namespace
}  // namespace hostgen
