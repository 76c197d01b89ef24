// The sample content's tables: written from their readable form as the build writes them, they
// are the 47 start-up tables and the manager loads every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datatable/datatable_graphics_preset_table.h"
#include "datatable/datatable_manager.h"
#include "sample_content.h"
#include "tools/table_writer/table_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace datatable_sample_tables_test {
namespace {

using tenvo::datatable::Manager;

class SampleTablesTest : public resource_test::ResourceFixture {};

TEST_F(SampleTablesTest, TheSampleContentHoldsEveryStartupTableAndEachLoads) {
  const std::filesystem::path sources = tenvo_test::SampleTablesFolder();
  size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sources)) {
    if (entry.path().extension() != ".txt") continue;
    std::string error;
    const std::string output = "table/" + entry.path().stem().string() + ".tbl";
    ASSERT_TRUE(tools::table::WriteTableFile(entry.path().string(), output, {}, &error)) << error;
    ++written;
  }
  EXPECT_EQ(written, size_t{Manager::kStartupTableCount});

  auto tables = std::make_unique<Manager>();
  EXPECT_TRUE(tables->Initialize()) << Logged();
  int32_t id = -1;
  ASSERT_NE(tables->GetGraphicsPresetTable(), nullptr);
  EXPECT_NE(tables->GetGraphicsPresetTable()->GetDefaultPreset(&id), nullptr);
  EXPECT_EQ(id, 0);
  tables.reset();
}

}  // namespace
}  // namespace datatable_sample_tables_test
