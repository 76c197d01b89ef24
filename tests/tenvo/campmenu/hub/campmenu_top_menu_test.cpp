// The camp top page under the hub, on the sample layout: which members get plates and icons, the
// locks of the strip, the save shortcut with its grace and its refusals, cancel through the close
// hook, and the way back from a page opened from the field, with the plates in the new order.
#include "campmenu/hub/campmenu_top_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "application/links/application_camp_menu_link.h"
#include "battle/manager/battle_manager.h"
#include "campmenu/hub/campmenu_party_plate.h"
#include "campmenu/hub/campmenu_saving.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_top_menu_test {
namespace {

using campmenu_test::CampMenu;
using campmenu_test::kConfirm;
using campmenu_test::kEscapeKey;
using campmenu_test::TopMenu;
using tenvo::fieldmap::Party;

constexpr int32_t kMenuDown = tenvo::campmenu::kExtMenuDown;
constexpr int32_t kSaveKey = tenvo::campmenu::kExtMenuAction3;

class TopMenuTest : public campmenu_test::CampFixture {
 protected:
  std::vector<int32_t> PlateIds() const {
    std::vector<int32_t> ids;
    for (const TopMenu::PartyPlate* plate : Top()->plates) ids.push_back(plate->chrId);
    return ids;
  }
  static std::vector<int32_t> IconIds(const vrx::Array<TopMenu::MemberIcon*>& icons) {
    std::vector<int32_t> ids;
    for (const TopMenu::MemberIcon* icon : icons) ids.push_back(icon->chrId);
    return ids;
  }
  vrx::ui::Item* KeyHelp(const char* name) const {
    return Top()->keyHelpTop->Find(name, vrx::ui::kFindWholeTree, false);
  }
  // Every strip tab's decision this frame, by its page id.
  void DecideEveryTab() {
    for (int32_t k = 0; k < TopMenu::kStripCount; ++k) {
      Top()->strip->currentTab = k;
      Action(kConfirm, kFresh);
      Frame();
    }
  }
};

TEST_F(TopMenuTest, LockedPagesAreGreyAndRefusedAndTheFirstOpenTabIsCurrent) {
  SetParty({{1, 0}});
  tenvo::scenario::SetFlag(34);  // equipment
  tenvo::scenario::SetFlag(26);  // system
  OpenOnTopPage();
  TopMenu* top = Top();
  for (int32_t k = 0; k < TopMenu::kStripCount; ++k) {
    const bool grey = k == 0 || k == 6;
    EXPECT_EQ((top->tabItems[static_cast<uint64_t>(k)]->flags & tenvo::ui::TabControllItem::kFlagGreyed) != 0, grey) << k;
  }
  EXPECT_EQ(top->GetTabIndex(), 1);
  EXPECT_TRUE(top->tabItems[1]->focused);
  EXPECT_FALSE(top->IsMenuAvailable(2));
  EXPECT_TRUE(top->IsMenuAvailable(3));
  EXPECT_FALSE(top->IsMenuAvailable(11));
  EXPECT_TRUE(top->IsMenuAvailable(1));
  EXPECT_TRUE(top->IsMenuAvailable(12));
  EXPECT_TRUE(top->IsMenuAvailable(8));
  EXPECT_FALSE(top->IsMenuAvailable(9));
  delete camp_;
  camp_ = nullptr;

  // Everything locked: tab 0 is current and every decision is refused.
  for (uint32_t flag : {33u, 47u, 53u, 29u, 84u}) tenvo::scenario::SetFlag(flag);
  OpenOnTopPage();
  EXPECT_EQ(Top()->GetTabIndex(), 0);
  EXPECT_TRUE(Top()->IsMenuAvailable(1));
  DecideEveryTab();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>(TopMenu::kStripCount, 10019));
  EXPECT_EQ(State(), CampMenu::kStateTopMenu);
  EXPECT_EQ(camp_->GetChildren().GetCount(), 1u);
  EXPECT_EQ(Work(0), campmenu_test::kUntouched);
}

TEST_F(TopMenuTest, PlatesForActiveMembersIconsForReserveAndFollowers) {
  // 4 follows (flag 2) although among the first; 5 is benched; 6 is a guest.
  SetParty({{1, 0}, {4, Party::kCompanion}, {2, 0}, {5, Party::kReserve}, {6, Party::kGuest}, {7, Party::kCompanion}});
  OpenOnTopPage();
  EXPECT_EQ(PlateIds(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(IconIds(Top()->followerIcons), (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(IconIds(Top()->reserveIcons), (std::vector<int32_t>{5}));
  EXPECT_FLOAT_EQ(Top()->followerIcons[0]->root->translation.current.y, 0.0f);
  EXPECT_FLOAT_EQ(Top()->followerIcons[1]->root->translation.current.y, 85.0f);
  EXPECT_FALSE(Top()->followerIcons[1]->root->IsHidden());
  // The plates stand at the places of two and show their members.
  EXPECT_FLOAT_EQ(Top()->plates[1]->root->translation.target.x, 1226.0f);
  EXPECT_FLOAT_EQ(KeyHelp("formation")->color.current.x, 1.0f);
}

TEST_F(TopMenuTest, WithoutActiveMembersFormationIsGreyAndRefused) {
  SetParty({{5, Party::kReserve}});
  OpenOnTopPage();
  EXPECT_TRUE(Top()->plates.IsEmpty());
  EXPECT_FALSE(Top()->IsMenuAvailable(8));
  EXPECT_FLOAT_EQ(KeyHelp("formation")->color.current.x, 0.5f);
  Ext(kMenuDown, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateMain);
}

TEST_F(TopMenuTest, TheSaveShortcutWaitsOutItsGraceAndIsRefusedInATurnBattle) {
  SetParty({{1, 0}});
  OpenCamp(1, nullptr, false);
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateOpen));
  ASSERT_TRUE(tenvo::campmenu::IsSavingAllowed());
  // Pressed early in the opening: ignored.
  Ext(kSaveKey, kFresh);
  Frame();
  EXPECT_FALSE(Top()->saveLatched);
  while (Top()->openingTime < 0.15f) Frame();
  ASSERT_EQ(Top()->GetState(), TopMenu::kStateOpen);
  Ext(kSaveKey, kFresh);
  Frame();
  EXPECT_TRUE(Top()->saveLatched);
  // The save starts once the page takes input.
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateSaveOut));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_FALSE(Top()->saveLatched);
  // The dialog ends and the page is back.
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateSave));
  EXPECT_EQ(save_->saveLoad.dialogFinished, 0);
  for (int i = 0; i < 60 && Top()->GetState() != TopMenu::kStateMain; ++i) {
    save_->Update(campmenu_test::kFrameTime);
    Frame();
  }
  ASSERT_EQ(Top()->GetState(), TopMenu::kStateMain);
  ClearSoundEffects();

  tenvo::battle::Manager::GetInstance()->turnBattleActive = 1;
  EXPECT_FALSE(tenvo::campmenu::IsSavingAllowed());
  EXPECT_FLOAT_EQ(KeyHelp("system")->color.current.x, 1.0f);  // greyed only on the next opening
  Ext(kSaveKey, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateMain);
  tenvo::battle::Manager::GetInstance()->turnBattleActive = 0;

  // A press latched while saving was allowed and answered once it is not: refused once, not again.
  tenvo::scenario::SetFlag(tenvo::campmenu::kFlagNoSaving);
  EXPECT_FALSE(tenvo::campmenu::IsSavingAllowed());
  ClearSoundEffects();
  Top()->saveLatched = true;
  Frame();
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_FALSE(Top()->saveLatched);
}

TEST_F(TopMenuTest, ASaveRefusedWhileAnotherRunsIsAskedAgainUntilTheDialogOpens) {
  SetParty({{1, 0}});
  OpenCamp(1, nullptr, false);
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateOpen));
  while (Top()->openingTime < 0.15f) Frame();
  Ext(kSaveKey, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateSaveOut));
  // Another operation of the flow comes first (as an autosave may): the dialog waits for it.
  save_->saveLoad.Request(tenvo::savedata::SaveLoadState::kWaitInstaller);
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateSave));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateSave);
  EXPECT_EQ(save_->saveLoad.GetState(), tenvo::savedata::SaveLoadState::kWaitInstaller);
  bool opened = false;
  for (int i = 0; i < 60 && Top()->GetState() != TopMenu::kStateMain; ++i) {
    save_->Update(campmenu_test::kFrameTime);
    Frame();
    opened = opened || save_->saveLoad.GetState() == tenvo::savedata::SaveLoadState::kSaveDialog;
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateMain);
}

TEST_F(TopMenuTest, CancelAsksTheCloseHookWhichMayKeepThePageOpen) {
  SetParty({{1, 0}});
  Scripts()->SetGlobalWork(5, Int(0));
  OpenOnTopPage();
  Key(kEscapeKey, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateMain));
  EXPECT_EQ(Work(1), 0);
  EXPECT_FALSE(Top()->IsClosing());

  // Input still works: now the hook lets the camp close, with "out".
  Scripts()->SetGlobalWork(5, Int(1));
  Key(kEscapeKey, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateClose));
  EXPECT_TRUE(Top()->GetLayout()->IsAnimationClipPlaying("out"));
  ASSERT_TRUE(RunUntil(CampMenu::kStateEnd));
  EXPECT_TRUE(camp_->IsFinished());
}

TEST_F(TopMenuTest, CancelIsNotReadWhileTheOpeningScriptRuns) {
  SetParty({{1, 0}});
  Scripts()->SetGlobalWork(6, vrx::script::Value::FromFloat(0.5f).GetWord());
  OpenCamp(1, nullptr, false);
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateOpenScript));
  EXPECT_EQ(Work(3), 0);
  ClearSoundEffects();
  Key(kEscapeKey, kFresh);
  Frame();
  EXPECT_TRUE(SoundEffects().empty());
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateOpenScript);
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateMain));
  EXPECT_TRUE(SoundEffects().empty());
}

TEST_F(TopMenuTest, ClosedBeforeItsLayoutThePageFinishesAtOnce) {
  TopMenu top(nullptr);
  top.Open();
  top.Close();
  top.Update(campmenu_test::kFrameTime);
  EXPECT_TRUE(top.IsFinished());
}

// From the field through its camp link: a page decided on the strip ends and the top page opens
// again with "prev", its plates in the party's new order with their fresh values.
TEST_F(TopMenuTest, BackFromAPageOpenedFromTheFieldThePlatesFollowTheNewOrder) {
  SetParty({{1, 0}, {2, 0}});
  tenvo::InstallCampMenuLink();
  EnterField();
  ASSERT_TRUE(Field().OpenCampMenu(1, nullptr));
  CampMenu* camp = Field().campMenu;
  ASSERT_NE(camp, nullptr);
  auto step = [this] {
    Step();
    ui_.Update(campmenu_test::kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  };
  auto top = [camp] { return static_cast<TopMenu*>(Page(camp, CampMenu::kPageTop)); };
  for (int i = 0; i < 60 && (top() == nullptr || top()->GetState() != TopMenu::kStateMain ||
                             camp->stateMachine.GetCurrentState() != CampMenu::kStateTopMenu);
       ++i) {
    step();
  }
  ASSERT_EQ(top()->GetState(), TopMenu::kStateMain);
  EXPECT_FALSE(top()->reopened);

  // The page decided meanwhile swaps the two and hurts the second.
  std::swap(Field().parties[0].entries[0], Field().parties[0].entries[1]);
  save_->roster[2].hp = 250;
  top()->strip->currentTab = 3;
  Action(kConfirm, kFresh);
  step();
  EXPECT_EQ(Work(0), 4);
  ASSERT_NE(Page(camp, CampMenu::kPageStatus), nullptr);
  for (int i = 0; i < 60 && (top()->GetState() != TopMenu::kStateMain || !top()->reopened); ++i) step();
  ASSERT_EQ(top()->GetState(), TopMenu::kStateMain);
  EXPECT_TRUE(top()->reopened);
  EXPECT_EQ(Page(camp, CampMenu::kPageStatus), nullptr);
  EXPECT_GT(top()->GetLayout()->GetAnimationClipTime("prev"), 0.0f);
  ASSERT_EQ(top()->plates.GetCount(), 2u);
  EXPECT_EQ(top()->plates[0]->chrId, 2);
  EXPECT_EQ(top()->plates[1]->chrId, 1);
  EXPECT_FLOAT_EQ(top()->plates[0]->root->translation.target.x, 694.0f);
  EXPECT_STREQ(top()->plates[0]->hpGauge.number->text.CStr(), "250");

  Field().DestroyMenus();
  tenvo::RemoveCampMenuLink();
}

}  // namespace
}  // namespace campmenu_top_menu_test
