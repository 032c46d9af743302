// The description schema offers, as type-name suggestions, exactly the value
// types the generators know by name (the ones check's type-name rule knows).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "hostgen.h"
#include "json/reader.h"

namespace hostgen {
namespace {

// Moves `r` into the value of member `key` of the object it is at.
void enter_member(json::Reader& r, std::string_view key) {
  r.begin_object("an object");
  std::string_view k;
  while (r.next_key(k)) {
    if (k == key) return;
    r.skip_value();
  }
  FAIL() << "no member " << key;
}

TEST(Schema, OffersTheValueTypesTheGeneratorsKnow) {
  std::ifstream in(std::string(HOSTGEN_SOURCE_DIR) +
                   "/crates/hostgen/schema/host-interface.schema.json");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string schema = text.str();
  json::Reader r(schema);
  enter_member(r, "$defs");
  enter_member(r, "typeName");
  enter_member(r, "anyOf");
  r.begin_array("an array");
  ASSERT_TRUE(r.next_element());
  enter_member(r, "enum");
  std::set<std::string> offered;
  r.begin_array("an array");
  while (r.next_element()) {
    std::string name;
    r.read_string(name);
    EXPECT_TRUE(offered.insert(name).second) << name << " twice";
  }

  const std::vector<std::string> types = plan::known_value_types();
  const std::set<std::string> known(types.begin(), types.end());
  EXPECT_EQ(offered, known);
}

}  // namespace
}  // namespace hostgen
