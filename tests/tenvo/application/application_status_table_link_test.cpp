// The status record's curve lookup: a party chara's rate and cap, a monster's cap, and characters
// without a name or status row keeping the given curve.
#include "application/application_status_table_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace application_status_table_link_test {
namespace {

using tenvo::battle::Status;

// Every test starts from freshly created holders with three named characters but two status rows,
// so id 3 has a name that leads to no status.
class StatusTableLinkTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
    // The name at byte 64 is the join key: id 1 gives "ada", which is then looked up in the status
    // rows.
    Load(tenvo::datatable::kHolderName, "NameTableData", sizeof(tenvo::datatable::NameTableData),
         {table_test::Row().U16(0, 1).Str(64, "ada"), table_test::Row().U16(0, 2).Str(64, "wolf"),
          table_test::Row().U16(0, 3).Str(64, "nobody")});
    // Byte 16 is the kind that picks the cap, 0 for 120 and 1 for 100; the float at 224 is the
    // rate.
    Load(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
         {table_test::Row().Str(0, "ada").U8(16, 0).F32(224, 1.25f),
          table_test::Row().Str(0, "wolf").U8(16, 1).F32(224, 30.0f)});
  }
  // The holder number keeps each file name distinct. A failed assertion leaves just this helper,
  // so the calling test runs on.
  void Load(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<table_test::Row>& rows) {
    const std::string path = "table/link_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes({{section, rowSize, rows, {}}}));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
  }
};

TEST_F(StatusTableLinkTest, TheCurveIsTheStatusRowsRateWithTheCapOfItsKind) {
  struct Case {
    int32_t chrId;
    float rate;
    int32_t cap;
  };
  // Id 3 stops at the missing status row, 9 and -1 at the missing name; all three keep the preset
  // 0.5 and 7.
  const Case cases[] = {{1, 1.25f, 120}, {2, 30.0f, 100}, {3, 0.5f, 7}, {9, 0.5f, 7}, {-1, 0.5f, 7}};
  for (const Case& c : cases) {
    Status::LevelCurve curve{0.5f, 7};
    tenvo::FindStatusLevelCurve(c.chrId, &curve);
    EXPECT_EQ(curve.rate, c.rate) << c.chrId;
    EXPECT_EQ(curve.cap, c.cap) << c.chrId;
  }
  tenvo::InstallStatusTableLink();
  Status status;
  status.chrId = 1;
  EXPECT_EQ(status.GetLevelExp(10), 16250);
  // The hooks are static members of Status and would outlive this test if left installed.
  tenvo::RemoveStatusTableLink();
  EXPECT_EQ(Status::findLevelCurve, nullptr);
}

TEST_F(StatusTableLinkTest, TheSupportLevelIsTheSupportTablesAndZeroWithoutTheLink) {
  Load(tenvo::datatable::kHolderSupportAbility, "SupportLevelData", sizeof(tenvo::datatable::SupportLevelData),
       {table_test::Row().U16(0, 1).U8(2, 1).I32(4, 0), table_test::Row().U16(0, 1).U8(2, 2).I32(4, 30)});
  // The table is already loaded here, so the 0 comes from the absent hook alone.
  EXPECT_EQ(Status::GetSupportLevel(1, 40), 0);
  tenvo::InstallStatusTableLink();
  // The highest level whose threshold is reached wins: 40 passes 30 and gives 2, 29 passes just 0
  // and gives 1, and id 4 has no rows.
  EXPECT_EQ(Status::GetSupportLevel(1, 40), 2);
  EXPECT_EQ(Status::GetSupportLevel(1, 29), 1);
  EXPECT_EQ(Status::GetSupportLevel(4, 29), 0);
  tenvo::RemoveStatusTableLink();
  EXPECT_EQ(Status::findSupportLevel, nullptr);
}

}  // namespace
}  // namespace application_status_table_link_test
