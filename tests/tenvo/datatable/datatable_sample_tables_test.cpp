// The sample content's tables: written from their readable form as the build writes them, they
// are the 47 start-up tables, the manager loads every one without a message, and they hold the
// rows the program looks up: the texts its code shows, the party's names and status rows, items
// with their battle skills, skills, places, tips and the title screen's entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ios>
#include <memory>
#include <string>
#include <utility>

#include "core/datatable/datatable_text_table.h"
#include "core/text/vrx_hash.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_event.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/world/datatable_place.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/text/datatable_tips.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace datatable_sample_tables_test {
namespace {

using tenvo::datatable::Manager;

// Every key the game's code looks up in the text table.
constexpr const char* kShownKeys[] = {
    "TXT_HEAL_MACHINE",         "TXT_KEY_HELP_CLOSE",          "TXT_QUEST_START_MES",       "TXT_ITEM_HELP_FORMAT1",
    "TXT_ITEM_HELP_FORMAT2",    "TXT_ITEM_HELP_FORMAT3",       "TXT_ITEM_HELP_FORMAT4",     "TXT_ITEM_HELP_FORMAT5",
    "TXT_ITEM_HELP_FORMAT6",    "TXT_ITEM_HELP_FORMAT7",       "TXT_ITEM_HELP_FORMAT8",     "TXT_ITEM_HELP_LINK",
    "TXT_ITEM_HELP_EFFECT",     "TXT_ITEM_HELP_RANGE_S",       "TXT_ITEM_HELP_RANGE_M",     "TXT_ITEM_HELP_RANGE_L",
    "TXT_ITEM_HELP_RANGE_LL",   "TXT_ITEM_HELP_PERSENT",       "TXT_ITEM_HELP_ALL",         "TXT_ITEM_HELP_HALF",
    "TXT_ITEM_HELP_SELF",       "TXT_ITEM_HELP_FRIEND",        "TXT_ITEM_HELP_SMALL",       "TXT_ITEM_HELP_MIDDLE",
    "TXT_ITEM_HELP_LARGE",      "TXT_ITEM_HELP_MOSTLARGE",     "TXT_ITEM_HELP_WEEK",        "TXT_ITEM_HELP_STRONG_NORMAL",
    "TXT_ITEM_HELP_STRONG",     "TXT_ITEM_HELP_MOST_STRONG",   "TXT_ITEM_HELP_HITTING",     "TXT_ITEM_HELP_STUN_L",
    "TXT_ITEM_HELP_STUN_LL",    "TXT_ITEM_HELP_DEBUFF_CANCEL", "TXT_ITEM_HELP_MAIL_ONLY",   "TXT_ITEM_HELP_FEMAIL_ONLY",
    "TXT_ITEM_GET_MIRA",        "TXT_ITEM_GET_NUM_OVER",       "TXT_TALK_GUIDE_TALK",       "TXT_TALK_GUIDE_REPORT",
    "TXT_TALK_GUIDE_CHECK",     "TXT_TALK_GUIDE_SHOP",         "TXT_USE_HEAL_MACHINE",
    // The save data's refused loads, failed saves, empty slot and settings description.
    "TXT_SAVE_LOAD_SAVEDATA_INCORRECT", "TXT_SAVE_LOAD_VERSION_INCORRECT", "TXT_SAVE_SAVEDATA_FAILED",
    "TXT_SAVEDATA_NEWDATA_TITLE", "TXT_SAVEDATA_TITLE", "TXT_SYSTEM_SAVEDATA_SUB_TITLE", "TXT_SYSTEM_SAVEDATA_DETAIL",
};
// Texts the code reads by hash alone: the system log's CP and EP captions, the talk guide's talk
// and use buttons.
constexpr uint32_t kShownHashes[] = {0xA9BEB0AD, 0x021CAF8E, 0x0281888E, 0x2020A30A};

class SampleTablesTest : public resource_test::ResourceFixture {};

TEST_F(SampleTablesTest, TheSampleContentHoldsEveryStartupTableWithTheRowsTheProgramLooksUp) {
  const std::filesystem::path sources = tenvo_test::SampleTablesFolder();
  size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sources)) {
    if (entry.path().extension() != ".txt") continue;
    std::string error;
    const std::string output = "table/" + entry.path().stem().string() + ".tbl";
    ASSERT_TRUE(tools::table::WriteTableFile(entry.path().string(), output, {}, &error)) << error;
    ++written;
  }
  // The card games' two tables load while their games run, not at start-up.
  EXPECT_EQ(written, size_t{Manager::kStartupTableCount} + 2);

  auto tables = std::make_unique<Manager>();
  Manager::SetInstance(tables.get());
  capture_.Clear();
  EXPECT_TRUE(tables->Initialize()) << Logged();
  EXPECT_EQ(Logged().find("datatable"), std::string::npos) << Logged();

  // The card tables load into their holders with every section the games read.
  const std::pair<uint32_t, const char*> cardTables[] = {
      {tenvo::datatable::kHolderMinigamePoker, "table/t_minigame_poker.tbl"},
      {tenvo::datatable::kHolderMinigameBlackJack, "table/t_minigame_blackjack.tbl"}};
  for (const auto& [holder, path] : cardTables) {
    tables->GetHolder(holder)->Load(path);
    const auto* cards = dynamic_cast<const tenvo::datatable::SectionedTable*>(tables->GetTable(holder));
    ASSERT_NE(cards, nullptr) << holder;
    for (uint32_t slot = 0; slot < 4; ++slot) EXPECT_GT(cards->GetSlotRowCount(slot), 0u) << holder << " " << slot;
    tables->GetHolder(holder)->Release();
  }

  for (const char* key : kShownKeys) EXPECT_STRNE(Manager::FindText(vrx::ComputeNameHash(key)), "") << key;
  for (uint32_t hash : kShownHashes) EXPECT_STRNE(Manager::FindText(hash), "") << std::hex << hash;

  const tenvo::datatable::NameTable* names = tables->GetNameTable();
  const tenvo::datatable::StatusTable* statuses = tables->GetStatusTable();
  const tenvo::datatable::ChrDataTable* charas = tables->GetChrDataTable();
  ASSERT_TRUE(names != nullptr && statuses != nullptr && charas != nullptr);
  for (uint16_t chr = 0; chr < 3; ++chr) {
    SCOPED_TRACE(chr);
    const tenvo::datatable::NameTableData* name = names->FindData(chr);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(statuses->FindParam(tenvo::datatable::NameTable::GetStatusName(name)), nullptr);
    EXPECT_NE(charas->FindChara(chr), nullptr);
  }

  const tenvo::datatable::ItemTable* items = tables->GetItemTable();
  ASSERT_NE(items, nullptr);
  ASSERT_NE(items->FindItem(1), nullptr);
  EXPECT_STREQ(items->FindItem(1)->name, "Healing Salve");
  // The usable items (those with a first effect) have battle skills, which copy skill 64's value.
  uint32_t usable = 0;
  for (uint32_t i = 0; i < items->GetItemCount(); ++i) usable += items->GetItem(i).effects[0].id != 0 ? 1 : 0;
  ASSERT_GE(usable, 2u);
  ASSERT_EQ(items->GetItemSkills().GetCount(), usable);
  EXPECT_EQ(items->GetItemSkills()[0].skill.stiffnessTime, 30);
  ASSERT_NE(tables->GetSkillTable(), nullptr);
  EXPECT_NE(tables->GetSkillTable()->FindSkill(2, 1, -1), nullptr);

  ASSERT_NE(tables->GetPlaceTable(), nullptr);
  EXPECT_STREQ(tables->GetPlaceTable()->GetPlaceName(1), "Harbor Town");
  ASSERT_NE(tables->GetTipsTable(), nullptr);
  EXPECT_EQ(tables->GetTipsTable()->GetCount(), 2u);
  ASSERT_NE(tables->GetTitleTable(), nullptr);
  EXPECT_EQ(tables->GetTitleTable()->GetSlotRowCount(0), 1u);
  // The chapter-interval saves of the sample's chapters name their events' maps: the prologue's
  // chapter break on the first map, the first chapter's arrival on the second.
  ASSERT_NE(tables->GetChapterTable(), nullptr);
  ASSERT_EQ(tables->GetChapterTable()->GetSlotRowCount(tenvo::datatable::ChapterTable::kChapter), 2u);
  ASSERT_NE(tables->GetEventTable(), nullptr);
  const char* const kChapterMaps[] = {"sample01", "sample02"};
  for (uint32_t row = 0; row < 2; ++row) {
    const auto& chapter =
        tables->GetChapterTable()->SlotRow<tenvo::datatable::ChapterParam>(tenvo::datatable::ChapterTable::kChapter, row);
    const tenvo::datatable::EventTableData* event = tables->GetEventTable()->FindEvent(chapter.eventId);
    ASSERT_NE(event, nullptr) << row;
    EXPECT_STREQ(event->map, kChapterMaps[row]) << row;
  }
  // The sample help entry's pages stand out of order; its count is the highest.
  ASSERT_NE(tables->GetHelpTable(), nullptr);
  EXPECT_EQ(tables->GetHelpTable()->GetPageCount(1), 3u);
  int32_t id = -1;
  ASSERT_NE(tables->GetGraphicsPresetTable(), nullptr);
  EXPECT_NE(tables->GetGraphicsPresetTable()->GetDefaultPreset(&id), nullptr);
  EXPECT_EQ(id, 2);
  Manager::SetInstance(nullptr);
  tables.reset();
}

}  // namespace
}  // namespace datatable_sample_tables_test
