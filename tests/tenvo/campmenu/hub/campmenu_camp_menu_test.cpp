// The camp menu over the field bench with its sample layouts: the page flow from the top page's
// strip and back, the tab remap and the close rules, the script hooks with their arguments, locked
// pages, the pages' 3D charas on the loading thread, and the party queries.
#include "campmenu/hub/campmenu_camp_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campmenu/hub/campmenu_page_menu.h"
#include "campmenu/hub/campmenu_top_menu.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_text.h"
#include "fieldmap/party/fieldmap_party.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "tenvo/support/sample_content.h"
#include "ui/list/ui_tab_control.h"

namespace campmenu_camp_menu_test {
namespace {

using tenvo::campmenu::CampMenu;
using tenvo::campmenu::PageMenu;
using tenvo::campmenu::TopMenu;

using campmenu_test::kConfirm;
using campmenu_test::kTabRight;
using campmenu_test::kUntouched;

class CampMenuTest : public campmenu_test::CampFixture {};

TEST_F(CampMenuTest, FromTheTopPageAChosenPageOpensAndItsEndReturnsToTheTopPage) {
  std::string error;
  for (const char* name : {"camp_item", "status_list"}) ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
  OpenCamp(1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10020});
  ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateMain));
  ClearSoundEffects();

  // Two steps right on the strip reach the items tab; the help line follows it.
  for (int step = 0; step < 2; ++step) {
    Ext(kTabRight, kFresh);
    Frame();
  }
  EXPECT_EQ(Top()->GetTabIndex(), 2);
  EXPECT_EQ((std::vector<int32_t>{10004, 10004}), SoundEffects());
  EXPECT_EQ(camp_->helpText->strKeyHash, TopMenu::kStripHelpKeys[2]);
  ClearSoundEffects();

  Action(kConfirm, kFresh);
  Frame();
  EXPECT_EQ(camp_->stateMachine.GetRequestedState(), CampMenu::kStateItemMenu);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_EQ(Work(0), 3);
  ASSERT_NE(Page(CampMenu::kPageItem), nullptr);

  // The item page takes input once the top page has gone; Escape leaves it, and the top page
  // opens again on its tab.
  using tenvo::campmenu::ItemMenu;
  for (int i = 0; i < 60 && Page(CampMenu::kPageItem)->GetState() != ItemMenu::kStateItemSelect; ++i) Frame();
  ASSERT_EQ(Page(CampMenu::kPageItem)->GetState(), ItemMenu::kStateItemSelect);
  Key(campmenu_test::kEscapeKey, kFresh);
  ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
  ASSERT_TRUE(RunUntilTop(TopMenu::kStateMain));
  EXPECT_EQ(Page(CampMenu::kPageItem), nullptr);
  EXPECT_TRUE(Top()->reopened);
  EXPECT_EQ(Top()->GetTabIndex(), 2);
  // The close hook heard the item page's code.
  EXPECT_EQ(Work(1), 3);
}

// The help line under the strip names what each tab's page is for, from the content's text table.
TEST_F(CampMenuTest, EveryTabShowsItsHelpLineFromTheContent) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleTexts(&error)) << error;
  tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
  OpenOnTopPage();
  std::vector<std::string> lines;
  for (int32_t tab = 0; tab < TopMenu::kStripCount; ++tab) {
    if (tab != 0) {
      Ext(kTabRight, kFresh);
      Frame();
    }
    ASSERT_EQ(Top()->GetTabIndex(), tab);
    EXPECT_FALSE(camp_->helpText->IsHidden());
    lines.emplace_back(camp_->helpText->text.CStr());
  }
  EXPECT_EQ(lines[2], "View and use the items the party carries.");
  for (const std::string& line : lines) EXPECT_FALSE(line.empty());
}

TEST_F(CampMenuTest, ALockedPageIsGreyAndItsDecisionPlaysTheRefusal) {
  tenvo::scenario::SetFlag(26);  // the system page
  OpenOnTopPage();
  EXPECT_NE(Top()->tabItems[6]->flags & tenvo::ui::TabControllItem::kFlagGreyed, 0u);
  Top()->strip->currentTab = 6;
  Action(kConfirm, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(State(), CampMenu::kStateTopMenu);
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateMain);
  EXPECT_EQ(Page(CampMenu::kPageSystem), nullptr);
  EXPECT_EQ(Work(0), kUntouched);
}

TEST_F(CampMenuTest, OpenedOnAPageTheMenuClosesWithItAndTheCloseHookFollowsTheTab) {
  struct Case {
    int32_t tab;
    const char* closeScript;
    int32_t page;
    int32_t state;
    bool hookCalled;
    int32_t closeCode;  // global work 1 after RunOnCampMenuClose
    int32_t closeScriptWork;
  };
  const Case cases[] = {
      {10, nullptr, CampMenu::kPageOrbment, CampMenu::kStateOrbmentMenu, false, kUntouched, kUntouched},
      {9, nullptr, CampMenu::kPageOrbment, CampMenu::kStateOrbmentMenu, true, 9, kUntouched},
      {3, nullptr, CampMenu::kPageOrbment, CampMenu::kStateOrbmentMenu, true, 2, kUntouched},
      {12, nullptr, CampMenu::kPageSystem, CampMenu::kStateSystemMenu, true, 8, kUntouched},
      {2, "system.MyClose", CampMenu::kPageEquip, CampMenu::kStateEquipMenu, true, kUntouched, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    for (uint32_t work = 0; work < 3; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
    OpenCamp(c.tab, c.closeScript, false);
    ASSERT_TRUE(RunUntil(CampMenu::kStateOpen));
    EXPECT_EQ(camp_->openTab, c.tab);
    EXPECT_EQ(camp_->currentTab, c.page);
    ASSERT_NE(Page(c.page), nullptr);
    EXPECT_EQ(camp_->RunOnCampMenuClose(), c.hookCalled);
    EXPECT_EQ(Work(1), c.closeCode);
    EXPECT_EQ(Work(2), c.closeScriptWork);
    // The page closes at once, and the menu opened on it closes with it, never via the top page.
    bool sawPageState = false;
    for (int i = 0; i < 60 && !camp_->IsFinished(); ++i) {
      Frame();
      sawPageState |= State() == c.state;
      EXPECT_NE(State(), CampMenu::kStateTopMenu);
    }
    EXPECT_TRUE(sawPageState);
    EXPECT_TRUE(camp_->IsFinished());
    EXPECT_EQ(Top(), nullptr);
    delete camp_;
    camp_ = nullptr;
  }
}

TEST_F(CampMenuTest, TabsRemapToTheirPagesAndStates) {
  const int32_t pages[][3] = {{1, 1, CampMenu::kStateTopMenu},       {8, 1, CampMenu::kStateTopMenu},
                              {9, 3, CampMenu::kStateOrbmentMenu},   {10, 3, CampMenu::kStateOrbmentMenu},
                              {11, 11, CampMenu::kStateSystemMenu},  {12, 11, CampMenu::kStateSystemMenu},
                              {7, 7, CampMenu::kStateCostumeMenu},   {13, 13, CampMenu::kStateClose}};
  for (const auto& row : pages) {
    EXPECT_EQ(CampMenu::RemapTab(row[0]), row[1]) << row[0];
    EXPECT_EQ(CampMenu::StateOfTab(row[0]), row[2]) << row[0];
  }
  // A tab with no page gives no child, and the menu closes rather than wait.
  OpenCamp(13, nullptr, false);
  ASSERT_TRUE(RunUntil(CampMenu::kStateEnd));
  EXPECT_TRUE(camp_->GetChildren().IsEmpty());
}

TEST_F(CampMenuTest, ACharaLoadsOnceWhileQueuedReloadsWhenAskedAgainAndIsDroppedWithNoPageShowingIt) {
  OpenCamp(1, nullptr, false);
  ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
  int loaded = 0;
  HoldLoading();
  tenvo::chara::Actor* first = camp_->CreateChara(7, [&loaded](tenvo::chara::Actor*) { ++loaded; });
  ASSERT_NE(first, nullptr);
  const uint32_t job = camp_->charas[0]->loadJobId.load();
  EXPECT_EQ(camp_->CreateChara(7, [&loaded](tenvo::chara::Actor*) { ++loaded; }), first);
  EXPECT_EQ(camp_->charas.GetCount(), 1u);
  EXPECT_EQ(camp_->charas[0]->loadJobId.load(), job);
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(camp_->charas[0]->state.load(), tenvo::campmenu::CampChara::kLoaded);

  // Asked again once loaded: a reload.
  EXPECT_EQ(camp_->CreateChara(7, [&loaded](tenvo::chara::Actor*) { ++loaded; }), first);
  RunLoadingJobs();
  EXPECT_EQ(loaded, 2);

  // On the top page no page shows a 3D chara: the loaded one goes with the next frame.
  Frame();
  EXPECT_TRUE(camp_->charas.IsEmpty());
}

TEST_F(CampMenuTest, CharasReleasedWithTheMenuAreNeverHandedToThePageAndAreDeletedAfterTheirJob) {
  OpenCamp(3, nullptr, false);
  ASSERT_TRUE(RunUntil(CampMenu::kStateOrbmentMenu));
  int loaded = 0;
  HoldLoading();
  ASSERT_NE(camp_->CreateChara(7, [&loaded](tenvo::chara::Actor*) { ++loaded; }), nullptr);
  ASSERT_NE(camp_->CreateChara(8, [&loaded](tenvo::chara::Actor*) { ++loaded; }), nullptr);
  delete camp_;  // releases both while their loads wait
  camp_ = nullptr;
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_EQ(loaded, 0);
}

TEST_F(CampMenuTest, PartyQueries) {
  tenvo::fieldmap::Party& party = Field().parties[0];
  party.Clear();
  ASSERT_TRUE(party.Join(1, 0));
  ASSERT_TRUE(party.Join(3, 0));
  Field().partyIndex = 0;
  EXPECT_TRUE(tenvo::campmenu::IsActivePartyMember(3, 0));
  EXPECT_TRUE(tenvo::campmenu::IsActivePartyMember(3, -1));
  EXPECT_FALSE(tenvo::campmenu::IsActivePartyMember(3, 4));
  EXPECT_FALSE(tenvo::campmenu::IsActivePartyMember(0xFFFF, 0));
  EXPECT_FALSE(tenvo::campmenu::IsActivePartyMember(9, 0));
  EXPECT_TRUE(tenvo::campmenu::IsDifferentMember(1, 0xFFFF, 0));
  EXPECT_TRUE(tenvo::campmenu::IsDifferentMember(1, 3, 0));
  EXPECT_FALSE(tenvo::campmenu::IsDifferentMember(3, 3, 0));
  EXPECT_FALSE(tenvo::campmenu::IsDifferentMember(1, 3, 4));
}

}  // namespace
}  // namespace campmenu_camp_menu_test
