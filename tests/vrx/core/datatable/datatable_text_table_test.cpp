// The text table: texts by the unsigned name hash of their key, "" for every key it lacks.
#include "core/datatable/datatable_text_table.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/vrx_hash.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace datatable_text_table_test {

namespace {

using table_test::Row;
using vrx::datatable::TextTable;

// The key string sits at byte 0 and the text string at byte 8, so a row needs 16 bytes. That is
// the default row size of BuildText.
Row TextRow(const std::string& key, const std::string& text) {
  Row row;
  row.Str(0, key).Str(8, text);
  return row;
}

std::unique_ptr<TextTable> BuildText(const std::vector<Row>& rows, uint32_t rowSize = 16) {
  return table_test::BuildTable<TextTable>(table_test::TableBytes({{"TextTableData", rowSize, rows, {}}}));
}

TEST(TextTable, TheTypeIdIsTheHashOfItsName) {
  EXPECT_EQ(TextTable::kTypeId, 0x1EE8D1F5u);
  EXPECT_EQ(vrx::ComputeNameHash("datatable::TextTable"), 0x1EE8D1F5u);
}

TEST(TextTable, EveryKeyIsFoundWhateverItsHashAndAbsentKeysGiveEmptyText) {
  // Enough keys that hashes on both sides of 0x80000000 occur; rows wider than 16 bytes.
  std::vector<Row> rows;
  bool high = false;
  bool low = false;
  for (int i = 0; i < 40; ++i) {
    const std::string key = "TXT_KEY_" + std::to_string(i);
    (vrx::ComputeNameHash(key.c_str()) >= 0x80000000u ? high : low) = true;
    rows.push_back(TextRow(key, "text " + std::to_string(i)));
  }
  // Stops the test if all 40 hashes fall on one side of 0x80000000, because the lookups below
  // would then pass even with a signed comparison in the table.
  ASSERT_TRUE(high && low);
  // The empty key hashes to 0xFFFFFFFF, the value looked up for it below.
  rows.push_back(TextRow("", "empty key"));
  rows.push_back(TextRow("TXT_CAMP_BACK", "Back"));
  // Rows of 24 bytes leave 8 unused after the text, so the table must step by the file's row size
  // and not by a fixed 16.
  auto table = BuildText(rows, 24);
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 40; ++i) {
    const std::string key = "TXT_KEY_" + std::to_string(i);
    EXPECT_EQ(std::string(table->GetText(vrx::ComputeNameHash(key.c_str()))), "text " + std::to_string(i));
  }
  EXPECT_STREQ(table->GetText(0xFFFFFFFFu), "empty key");
  EXPECT_STREQ(table->GetText(vrx::ComputeNameHash("TXT_CAMP_BACK")), "Back");
  // The hash is taken over the exact spelling, so the lower-case key is simply another, absent
  // key.
  EXPECT_STREQ(table->GetText(vrx::ComputeNameHash("txt_camp_back")), "");
  EXPECT_STREQ(table->GetText(vrx::ComputeNameHash("TXT_MISSING")), "");
}

TEST(TextTable, RowsWithoutKeyAreLeftOutAndWithoutTextGiveEmptyText) {
  // A row with no key string differs from one with an empty key: it is dropped, not filed under
  // 0xFFFFFFFF, as the last lookup on this table shows.
  Row noKey;
  noKey.Str(8, "orphan");
  Row noText;
  noText.Str(0, "TXT_NO_TEXT");
  auto table = BuildText({noKey, noText, TextRow("TXT_A", "a")});
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->GetText(vrx::ComputeNameHash("TXT_NO_TEXT")), "");
  EXPECT_STREQ(table->GetText(vrx::ComputeNameHash("TXT_A")), "a");
  EXPECT_STREQ(table->GetText(0xFFFFFFFFu), "");

  // A section without rows and a file without sections both build, and both answer with empty text
  // instead of null.
  auto empty = BuildText({});
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->GetText(0xFFFFFFFFu), "");
  auto none = table_test::BuildTable<TextTable>(table_test::TableBytes({}));
  ASSERT_NE(none, nullptr);
  EXPECT_STREQ(none->GetText(vrx::ComputeNameHash("TXT_A")), "");
}

TEST(TextTable, RowsTooShortForKeyAndTextAreRefused) {
  test::OutputCapture capture;
  Row key;
  key.Str(0, "TXT_A");
  // Eight bytes hold the key alone; the text field would start where the row ends, so the build
  // returns null.
  EXPECT_EQ(BuildText({key}, 8), nullptr);
  EXPECT_NE(capture.StandardOutput().find("its rows are shorter than their fields"), std::string::npos);
}

}  // namespace

}  // namespace datatable_text_table_test
