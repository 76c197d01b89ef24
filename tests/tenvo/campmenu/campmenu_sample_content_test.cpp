// The sample content the camp's equipment and orbment pages work with, as the build writes it: a
// weapon the world gives (the box of sample01) that a member can wear, a quartz with its orbment
// row whose element values bring an art to the member who sets it, Mend usable from the camp on
// one member, the slots a new game opens in the roster records, and a sound for every camp sound
// effect the pages play, each made from a source of the content's sound folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/world/datatable_sound.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/field/field_world.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_sample_content_test {
namespace {

// The sample party, leader first.
constexpr uint32_t kParty[] = {0, 1, 2};
constexpr uint8_t kCategoryQuartz = 18;
constexpr uint16_t kMend = 2;
// The menu letter of a skill row, and the two target shapes the camp casts on one member.
constexpr uint32_t kMenuLetter = 0x8000;
constexpr uint16_t kCampSingle = 0x101;
constexpr uint16_t kCampSingleAlt = 0x109;
// The camp pages' own sounds: a quartz set; a weapon, an armour and an accessory put on; an art
// cast; the orbment page's sub-menu switch and slot cursor.
constexpr uint32_t kCampSounds[] = {10022, 10023, 10024, 10026, 1055, 40388, 40389};

class CampSampleContentTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // The sample world as the program runs it, the item manager over the save data with it.
    ASSERT_NO_FATAL_FAILURE(StartSampleGame());
  }

  // The items the sample world's boxes give, in table order.
  std::vector<uint32_t> BoxItems() const {
    std::vector<uint32_t> ids;
    const tenvo::datatable::TBoxTable* boxes = tables_.GetTBoxTable();
    for (uint32_t i = 0; boxes != nullptr && i < boxes->GetCount(); ++i) {
      const tenvo::datatable::TBoxParam& box = boxes->GetParam(i);
      for (uint32_t v = 0; v + 1 < box.itemValueCount; v += 2) ids.push_back(box.items[v]);
    }
    return ids;
  }
};

TEST_F(CampSampleContentTest, TheWorldGivesAWeaponAMemberWearsAndAQuartzWhoseArtIsMendCastOnOneMember) {
  const tenvo::datatable::ItemTable* items = tables_.GetItemTable();
  const tenvo::datatable::OrbmentTable* orbments = tables_.GetOrbmentTable();
  const tenvo::datatable::SkillTable* skills = tables_.GetSkillTable();
  ASSERT_TRUE(items != nullptr && orbments != nullptr && skills != nullptr);
  const tenvo::item::Manager& rules = *world_.items;

  // A weapon among the box's contents that each member may wear, with a bonus the equipment page
  // shows; and a quartz with its orbment row.
  uint32_t weapon = 0;
  uint32_t quartz = 0;
  for (uint32_t id : BoxItems()) {
    const tenvo::datatable::ItemTableData* row = items->FindItem(id);
    ASSERT_NE(row, nullptr) << id;
    if (rules.GetEquipSlot(static_cast<int32_t>(id), row) == 0 && weapon == 0) weapon = id;
    if (row->category == kCategoryQuartz && quartz == 0) quartz = id;
  }
  ASSERT_NE(weapon, 0u);
  for (uint32_t chrId : kParty) EXPECT_TRUE(rules.CanEquip(static_cast<int32_t>(chrId), 0, static_cast<int32_t>(weapon))) << chrId;
  const tenvo::datatable::ItemTableData* weaponRow = items->FindItem(weapon);
  EXPECT_TRUE(std::any_of(std::begin(weaponRow->bonuses), std::end(weaponRow->bonuses), [](int32_t b) { return b > 0; }));
  ASSERT_NE(quartz, 0u);
  const tenvo::datatable::QuartzParam* quartzRow = orbments->FindQuartzParam(quartz);
  ASSERT_NE(quartzRow, nullptr);

  // Set in a leader's centre slot, the quartz brings Mend through an arts row.
  ASSERT_GT(orbments->GetArtsCount(), 0u);
  tenvo::battle::Status leader;
  leader.chrId = kParty[0];
  leader.quartz[0] = quartz;
  leader.UpdateArts();
  EXPECT_NE(std::find(std::begin(leader.arts), std::end(leader.arts), kMend), std::end(leader.arts));
  bool byRow = false;
  for (uint32_t i = 0; i < orbments->GetArtsCount(); ++i) {
    const tenvo::datatable::ArtsParam& art = orbments->GetArts(i);
    if (art.skillId != kMend) continue;
    bool met = true;
    for (uint32_t e = 0; e < 7; ++e) met = met && quartzRow->elements[e] >= art.required[e];
    byRow = byRow || met;
  }
  EXPECT_TRUE(byRow);

  // Mend: offered to cast from the camp on one member (the battle's use of the same row is the AI
  // think test's).
  const tenvo::datatable::SkillParam* mend = skills->FindSkill(kMend, kParty[0], tenvo::datatable::kAnySkillKind);
  ASSERT_NE(mend, nullptr);
  EXPECT_NE(mend->letters & kMenuLetter, 0u);
  EXPECT_TRUE(mend->targetShape == kCampSingle || mend->targetShape == kCampSingleAlt) << mend->targetShape;
}

TEST_F(CampSampleContentTest, ANewGameOpensEverySlotTheTableOpensFromTheStart) {
  std::string error;
  ASSERT_TRUE(world_.NewGame(&error)) << error << "\n" << LogText();
  const tenvo::datatable::OrbmentTable* orbments = tables_.GetOrbmentTable();
  ASSERT_NE(orbments, nullptr);
  uint32_t opened = 0;
  for (uint32_t chrId : kParty) {
    SCOPED_TRACE(chrId);
    const tenvo::battle::Status* record = save_->FindCharaRecord(static_cast<uint16_t>(chrId));
    ASSERT_NE(record, nullptr);
    for (int32_t slot = 0; slot < static_cast<int32_t>(tenvo::battle::Status::kQuartzSlotCount); ++slot) {
      const tenvo::datatable::OrbmentSlotParam* row = orbments->FindSlotParam(static_cast<int32_t>(chrId), slot);
      const bool fromStart = row != nullptr && row->initialState != 0;
      EXPECT_EQ(record->IsSlotOpen(static_cast<uint32_t>(slot)), fromStart) << slot;
      opened += fromStart ? 1 : 0;
    }
  }
  EXPECT_GT(opened, 0u);
}

TEST_F(CampSampleContentTest, EveryCampSoundHasARowAndATone) {
  const tenvo::datatable::SETable* sounds = tables_.GetSETable();
  ASSERT_NE(sounds, nullptr);
  // The sound effects' sources lie beside the voices' in the content's sound folder.
  const std::filesystem::path sources = std::filesystem::path(tenvo_test::SampleVoicesFolder()).parent_path() / "se";
  for (uint32_t id : kCampSounds) {
    SCOPED_TRACE(id);
    const tenvo::datatable::SETableData* row = sounds->Find(id);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->fileName, nullptr);
    EXPECT_TRUE(std::filesystem::exists(sources / (std::string(row->fileName) + ".txt"))) << row->fileName;
  }
}

}  // namespace
}  // namespace campmenu_sample_content_test
