// The camp achievement page over the camp hub and the sample layout, with an achievement table
// (rows, categories, play records), the achievement bytes and counters, and an item table written
// by the test; the game UI's message window and item-get dialog, the achievement manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "campmenu/achievement/campmenu_record_list.h"
#include "campmenu/achievement/campmenu_reward_list.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "tools/table_writer/table_writer.h"

namespace achievement_test {

using table_test::Row;
using tenvo::campmenu::AchievementMenu;
using tenvo::campmenu::CampMenu;

// Runs the achievement page against table rows, save bytes and counters chosen by each test. SetUp
// puts up what the tests share: sounds, layouts, items, texts and a party. A test then loads its
// achievements and sets its bytes and counters, and only afterwards opens the page, because the
// unlock check and the choice of first tab depend on them. Input goes in as an action followed by
// a step, and results are read back from the list rows, the layout's text items and the save data.
inline constexpr uint32_t kSalve = 1;
inline constexpr uint32_t kTonic = 2;
inline constexpr uint32_t kAlt = 0x20;
inline constexpr uint32_t kCharm = 403;
inline constexpr uint32_t kSepith = 310;
inline constexpr int32_t kSwitchAction = AchievementMenu::kSwitchAction;

// An achievement: save index, category, counter work and target (work maximum 9999).
inline Row Achievement(uint32_t saveIndex, uint8_t category, int32_t work, int32_t target, const std::string& name) {
  // The 9999 at offset 16 is only a default: a test that needs the displayed counter to stop
  // earlier overwrites it, as with 350 against a target of 300.
  return Row().U8(0, category).U32(4, saveIndex).I32(8, work).I32(12, target).I32(16, 9999).Str(72, name).Str(80, name + " help");
}
// Its reward: item and count, the second item and count.
inline Row& Reward(Row& row, uint32_t item, int32_t count, uint32_t second = 0, int32_t secondCount = 0) {
  // Writes into the caller's row and returns that same row, so it needs a named variable and
  // further fields can be chained on. Tests add the alternative item at offset 42 and its count at
  // 48 this way.
  return row.U16(40, static_cast<uint16_t>(item)).I32(44, count).U16(52, static_cast<uint16_t>(second)).I32(56, secondCount);
}
// A play record: grade, secret, name.
inline Row Record(uint8_t grade, bool secret, const std::string& name) {
  // The three strings differ by suffix, so a check can tell which one the page used: "first info"
  // can only come from offset 32.
  Row row = Row().U8(0, grade).Str(16, name).Str(24, name + " text").Str(32, name + " info");
  if (secret) row.Flags(8, "H");
  return row;
}

class AchievementFixture : public campmenu_test::CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    tenvo::achievement::Manager::SetInstance(&achievements_);
    // Of these, the tests expect 10000 with the over-cap message, 10001 on cancel, 10004 on the
    // slide to the records and 10019 on a refusal.
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019});
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("camp_achievement", &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    std::vector<Row> items;
    for (uint32_t id : {kSalve, kTonic, kAlt, kCharm}) {
      // The 99 at offset 184 is the most that can be held: from 90, nine more fit and ten do not.
      // An id outside this list, such as 77, has no item row.
      items.push_back(Row().U32(0, id).U32(4, 0xFFFF).U32(184, 99).Str(200, "item " + std::to_string(id)));
    }
    items.push_back(Row().U32(0, kSepith).U32(4, 0xFFFF).U32(184, 99));
    LoadSections(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
    std::vector<Row> texts;
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"TXT_CAMP_ACHIEVEMENT_VALUE", "%s / %s"},
             {"TXT_CAMP_ACHIEVEMENT_PLAY_RECORD", "Records"},
             {"TXT_CAMP_ACHIEVEMENT_NODISP_TEXT", "???"},
             {"TXT_CAMP_ACHIEVEMENT_RECORD_INFO", "Info: "},
             {"TXT_CAMP_ACHIEVEMENT_ITEM_MAX", "Too many."}}) {
      texts.push_back(Row().Str(0, key).Str(8, text));
    }
    LoadSections(tenvo::datatable::kHolderText, {{"TextTableData", 16, texts, {}}});
    SetParty({{7, 0}});
    // Tests compare the whole list of sounds, so anything played during setup has to be dropped.
    ClearSoundEffects();
  }
  void TearDown() override {
    // The camp goes while the achievement manager is still registered, and the pointer is cleared
    // so that the base teardown does not meet a dangling one.
    delete camp_;
    camp_ = nullptr;
    tenvo::achievement::Manager::SetInstance(nullptr);
    CampGameFixture::TearDown();
  }

  // Replaces all three sections at once, so a test can call it again for a new case. Category 0
  // becomes the heading "Journey" and category 1 "Notebook".
  void LoadAchievements(const std::vector<Row>& rows, const std::vector<Row>& records = {}) {
    LoadSections(tenvo::datatable::kHolderAchievement,
                 {{"AchievementTableData", sizeof(tenvo::datatable::AchievementTableData), rows, {}},
                  {"AchievementCategoryData", 16, {Row().U8(0, 0).Str(8, "Journey"), Row().U8(0, 1).Str(8, "Notebook")}, {}},
                  {"PlayRecordData", 40, records, {}}});
  }
  // The byte is 0 while the achievement is in progress, 1 once its reward is waiting and 3 after
  // the reward was given.
  void SetByte(uint32_t index, uint8_t byte) { save_->achievements[index] = byte; }
  uint8_t Byte(uint32_t index) const { return save_->achievements[index]; }
  void SetCounter(int32_t work, int32_t value) { Scripts()->SetGlobalWork(static_cast<uint32_t>(work), Int(value)); }

  // The qualified call is needed because this Page hides the base's Page(index). The result is
  // null while the page does not exist, and the two accessors below do not check for that.
  AchievementMenu* Page() const { return static_cast<AchievementMenu*>(CampFixture::Page(CampMenu::kPageAchievement)); }
  AchievementMenu::RewardListMenu* Rewards() const { return Page()->rewardList; }
  AchievementMenu::RecordListMenu* Records() const { return Page()->recordList; }
  void Step() {
    // The message window and the item-get dialog advance before the camp's frame, so the page sees
    // their state from the same step.
    gameUi_->Update(campmenu_test::kFrameTime);
    Frame();
  }
  bool RunUntilPage(int32_t state, int frames = 90) {
    for (int i = 0; i < frames; ++i) {
      // Looks before stepping, so a page already in the state uses up no frame. The check after
      // the loop catches a state reached by the last step.
      if (Page() != nullptr && Page()->GetState() == state) return true;
      Step();
    }
    return Page() != nullptr && Page()->GetState() == state;
  }
  // The camp opened on the achievement page, the achievement list taking input.
  void OpenPage() {
    OpenCamp(CampMenu::kPageAchievement, nullptr, false);
    // A failed ASSERT leaves only this helper, not the test that called it, so the lines after
    // OpenPage still run.
    ASSERT_TRUE(RunUntilPage(AchievementMenu::kStateRewardList));
    Step();
    ClearSoundEffects();
  }
  // Runs a single frame. Tests that expect the dialog or the message step once more before looking
  // for it.
  void Confirm() {
    Action(campmenu_test::kConfirm, kFresh);
    Step();
  }

  // The rows of the achievement list: a heading as "# name", an achievement by its name.
  std::vector<std::string> RewardRows() const {
    std::vector<std::string> names;
    for (tenvo::ui::ListMenuItem* row : Rewards()->rows) {
      // The flag takes the place of a type check: it decides which class the row is cast to, here
      // and in RewardRow.
      if ((row->flags & tenvo::ui::ListMenuItem::kFlagSkipped) != 0) {
        names.push_back("# " + Text(static_cast<AchievementMenu::SeparatorItem*>(row)->contents));
      } else {
        names.push_back(static_cast<AchievementMenu::RewardItem*>(row)->data->name);
      }
    }
    return names;
  }
  // Returns the first match on the tab now built, or null, so names within a test should be
  // unique.
  AchievementMenu::RewardItem* RewardRow(const std::string& name) const {
    for (tenvo::ui::ListMenuItem* row : Rewards()->rows) {
      if ((row->flags & tenvo::ui::ListMenuItem::kFlagSkipped) != 0) continue;
      auto* item = static_cast<AchievementMenu::RewardItem*>(row);
      if (name == item->data->name) return item;
    }
    return nullptr;
  }
  static std::string Text(vrx::ui::Item* item) {
    auto* text = static_cast<vrx::ui::Text*>(item);
    // A missing item gives "(none)", so a wrong path shows up as a failed comparison instead of a
    // null access.
    return text != nullptr ? text->text.CStr() : "(none)";
  }
  static vrx::ui::Item* Below(vrx::ui::Item* root, const char* a, const char* b = nullptr) {
    vrx::ui::Item* item = root != nullptr ? root->Find(a, vrx::ui::kFindWholeTree, false) : nullptr;
    // The second name is searched only beneath the first. If the first is missing the result is
    // null, which both Below and Text accept, so calls can be nested.
    return b != nullptr && item != nullptr ? item->Find(b, vrx::ui::kFindWholeTree, false) : item;
  }

  // Registered by address in SetUp and unregistered in TearDown, before this member is destroyed.
  tenvo::achievement::Manager achievements_;
};

}  // namespace achievement_test
