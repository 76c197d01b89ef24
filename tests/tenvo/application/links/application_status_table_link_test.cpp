// The status record's progress hook: installed and removed with the application, and quiet while
// no achievement manager exists. The curve and support levels the record reads from the tables
// are tested with the record.
#include "application/links/application_status_table_link.h"

#include <gtest/gtest.h>

#include "achievement/achievement_manager.h"
#include "battlestatus/battlestatus_record.h"

namespace application_status_table_link_test {
namespace {

using tenvo::battle::Status;

TEST(StatusTableLinkTest, TheHookReachesTheAchievementsWhileInstalled) {
  ASSERT_EQ(tenvo::achievement::Manager::GetInstance(), nullptr);
  tenvo::InstallStatusTableLink();
  EXPECT_EQ(Status::reportProgress, &tenvo::ReportStatusProgress);
  Status status;
  status.UpdateArts();  // reports work 65 to no manager: nothing happens
  tenvo::RemoveStatusTableLink();
  EXPECT_EQ(Status::reportProgress, nullptr);
}

}  // namespace
}  // namespace application_status_table_link_test
