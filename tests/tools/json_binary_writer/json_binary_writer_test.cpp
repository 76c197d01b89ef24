#include "tools/json_binary_writer/json_binary_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/text/vrx_hash.h"

namespace json_binary_writer_test {

namespace {

using tools::BuildJSONBinary;
using tools::JSONBinaryOptions;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}

double F64(const std::vector<uint8_t>& bytes, size_t at) {
  double value;
  std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}

std::vector<uint8_t> Build(const std::string& text, const JSONBinaryOptions& options = {}) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BuildJSONBinary(text, options, &bytes, &error)) << error;
  return bytes;
}

TEST(JSONBinaryWriter, LaysOutHeaderNamesAndNodes) {
  const std::vector<uint8_t> bytes = Build(R"({"b": true, "a": [1.5, "s", null]})");
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "JSON");
  const uint32_t root = U32(bytes, 8);
  ASSERT_LT(root, bytes.size());
  EXPECT_EQ(bytes[root], vrx::kJSONTypeObject | vrx::kJSONBinaryUnnamed);
  ASSERT_EQ(U32(bytes, root + 1), 2u);

  // Members in ascending key hash order, each pointing at a name record: hash, key, NUL.
  uint32_t previous = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t member = U32(bytes, root + 5 + 4 * i);
    const uint32_t name = U32(bytes, member + 1);
    const uint32_t hash = U32(bytes, name);
    const char* key = reinterpret_cast<const char*>(bytes.data() + name + 4);
    EXPECT_EQ(hash, vrx::ComputeNameHash(key));
    EXPECT_GE(hash, previous);
    previous = hash;
    if (std::strcmp(key, "b") == 0) {
      EXPECT_EQ(bytes[member], vrx::kJSONTypeBool);
      EXPECT_EQ(bytes[member + 5], 1);
    } else {
      ASSERT_STREQ(key, "a");
      EXPECT_EQ(bytes[member], vrx::kJSONTypeArray);
      ASSERT_EQ(U32(bytes, member + 5), 3u);
      const uint32_t number = U32(bytes, member + 9);
      const uint32_t text = U32(bytes, member + 13);
      const uint32_t null = U32(bytes, member + 17);
      EXPECT_EQ(bytes[number], vrx::kJSONTypeNumber | vrx::kJSONBinaryUnnamed);
      EXPECT_EQ(F64(bytes, number + 1), 1.5);
      EXPECT_EQ(bytes[text], vrx::kJSONTypeString | vrx::kJSONBinaryUnnamed);
      EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + text + 1), "s");
      EXPECT_EQ(bytes[null], vrx::kJSONTypeNull | vrx::kJSONBinaryUnnamed);
    }
  }
}

TEST(JSONBinaryWriter, KeepsNumbersAtDoublePrecision) {
  const std::vector<uint8_t> bytes = Build("[0.1, 123456789.125, -7]");
  const uint32_t root = U32(bytes, 8);
  EXPECT_EQ(F64(bytes, U32(bytes, root + 5) + 1), 0.1);
  EXPECT_EQ(F64(bytes, U32(bytes, root + 9) + 1), 123456789.125);
  EXPECT_EQ(F64(bytes, U32(bytes, root + 13) + 1), -7.0);
}

TEST(JSONBinaryWriter, FaultsBreakTheFileAsAsked) {
  JSONBinaryOptions options;
  options.faults.badMagic = true;
  options.faults.rootOffset = 0xABCD;
  options.faults.patches.push_back({"list", tools::JSONBinaryPatch::Field::kCount, 0, 99});
  options.faults.patches.push_back({"list", tools::JSONBinaryPatch::Field::kEntry, 1, 77});
  options.faults.patches.push_back({"list", tools::JSONBinaryPatch::Field::kNameOffset, 0, 55});
  const std::vector<uint8_t> plain = Build(R"({"list": [1, 2]})");
  const std::vector<uint8_t> broken = Build(R"({"list": [1, 2]})", options);
  ASSERT_EQ(broken.size(), plain.size());
  EXPECT_NE(std::string(broken.begin(), broken.begin() + 4), "JSON");
  EXPECT_EQ(U32(broken, 8), 0xABCDu);
  const uint32_t list = U32(plain, U32(plain, 8) + 5);
  EXPECT_EQ(U32(broken, list + 1), 55u);
  EXPECT_EQ(U32(broken, list + 5), 99u);
  EXPECT_EQ(U32(broken, list + 13), 77u);

  JSONBinaryOptions cut;
  cut.faults.truncateTo = 10;
  EXPECT_EQ(Build("[1]", cut).size(), 10u);
}

TEST(JSONBinaryWriter, RefusesWhatItCannotWrite) {
  struct Case {
    const char* text;
    JSONBinaryOptions options;
  };
  JSONBinaryOptions twoUnnamed;
  twoUnnamed.unnamedKeys = {"a", "b"};
  JSONBinaryOptions missingNode;
  missingNode.faults.patches.push_back({"nope", tools::JSONBinaryPatch::Field::kCount, 0, 1});
  JSONBinaryOptions unnamedPatch;
  unnamedPatch.faults.patches.push_back({"0", tools::JSONBinaryPatch::Field::kNameOffset, 0, 1});
  const Case cases[] = {
      {"{\"a\": ", {}},
      {R"({"a": 1, "b": 2})", twoUnnamed},  // both would search as hash 0
      {R"({"a": 1})", missingNode},
      {"[1]", unnamedPatch},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildJSONBinary(c.text, c.options, &bytes, &error)) << c.text;
    EXPECT_FALSE(error.empty()) << c.text;
  }
}

}  // namespace

}  // namespace json_binary_writer_test
