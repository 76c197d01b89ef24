// Typed member reads: a member of another type reads as missing, in text and binary documents,
// and an int read from a fractional text number is truncated and held to the int range.
#include "core/file/json/json_member.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "tests/vrx/core/file/file_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace json_member_test {

namespace {

// "big" and "small" lie beyond the int range on either side, so both ends of the clamp are
// reached. This one text feeds the text loader and the binary writer alike.
const char kDocument[] =
    R"({"o": {"int": 3, "fraction": -2.7, "big": 3e10, "small": -3e10, "text": "x", "flag": true, "list": [1]}})";

class JSONMemberTest : public file_test::FileFixture {};

TEST_F(JSONMemberTest, MembersOfAnotherTypeReadAsMissingInBothKindsOfDocument) {
  WriteFile("doc.json", kDocument);
  vrx::JSONImplText text;
  ASSERT_EQ(text.Load("doc.json", 0), 0);
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("doc.bin", kDocument, {}, &error)) << error;
  vrx::JSONImplBinary binary;
  ASSERT_EQ(binary.Load("doc.bin", 0), 0);
  // Both documents go through the shared base, so identical expectations run on each. isText is
  // streamed only to tell which kind failed.
  for (vrx::JSONImpl* document : {static_cast<vrx::JSONImpl*>(&text), static_cast<vrx::JSONImpl*>(&binary)}) {
    const vrx::JSON object = document->Find("o");
    const bool isText = document == &text;
    EXPECT_EQ(vrx::ReadJSONInt(object, "int", -1), 3) << isText;
    // Truncation goes toward zero: -2.7 reads as -2, where rounding down would give -3.
    EXPECT_EQ(vrx::ReadJSONInt(object, "fraction", -1), -2) << isText;
    EXPECT_EQ(vrx::ReadJSONInt(object, "big", -1), INT32_MAX) << isText;
    EXPECT_EQ(vrx::ReadJSONInt(object, "small", -1), INT32_MIN) << isText;
    EXPECT_FLOAT_EQ(vrx::ReadJSONFloat(object, "fraction", 0.0f), -2.7f) << isText;
    EXPECT_FLOAT_EQ(vrx::ReadJSONFloat(object, "int", 0.0f), 3.0f) << isText;
    EXPECT_TRUE(vrx::ReadJSONBool(object, "flag", false)) << isText;
    EXPECT_STREQ(vrx::ReadJSONString(object, "text"), "x") << isText;
    // The fallbacks -1 and 0.5 differ from anything a conversion could give, such as 1 for true,
    // so a converted value cannot pass for a missing one.
    for (const char* key : {"text", "flag", "list", "missing"}) {
      EXPECT_EQ(vrx::ReadJSONInt(object, key, -1), -1) << key << isText;
      EXPECT_EQ(vrx::ReadJSONFloat(object, key, 0.5f), 0.5f) << key << isText;
    }
    EXPECT_FALSE(vrx::ReadJSONBool(object, "int", false)) << isText;
    EXPECT_EQ(vrx::ReadJSONString(object, "int"), nullptr) << isText;
    // A handle that belongs to neither document gives the fallback too.
    EXPECT_EQ(vrx::ReadJSONInt(vrx::JSON{}, "int", -1), -1) << isText;
  }
}

}  // namespace

}  // namespace json_member_test
