// Every page of the camp menu over the sample layouts, reached as a player reaches it: from the top
// page, the strip stepped with the menu's right action and the tab decided with confirm; the page
// takes input, Escape leaves it and the top page takes input again on the same tab.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "campmenu/costume/campmenu_costume_menu.h"
#include "campmenu/equip/campmenu_equip_menu.h"
#include "campmenu/hub/campmenu_system_menu.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/status/campmenu_status_menu.h"
#include "datatable/chara/datatable_battle.h"
#include "item/item_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_tab_control.h"
#include "ui/manager/ui_manager.h"

namespace campmenu_camp_pages_test {
namespace {

using campmenu_test::kConfirm;
using campmenu_test::kEscapeKey;
using campmenu_test::kTabRight;
using table_test::Row;
using tenvo::campmenu::AchievementMenu;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::TopMenu;

constexpr int32_t kHero = 7;

class CampPagesTest : public campmenu_test::CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020, 10023, 10024, 10026});
    std::string error;
    for (const char* name : {"camp_achievement", "camp_equip", "camp_costume", "camp_item", "camp_orbment", "camp_status", "camp_system", "option_menu",
                             "status_window", "status_list", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Str(32, "hero")});
    SetParty({{kHero, 0}});
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1)});
    Field().parties[0].memberLimit = 1;
    ClearSoundEffects();
  }
  // A frame of the camp and of the game UI.
  void Frame() {
    gameUi_->Update(campmenu_test::kFrameTime);
    CampFixture::Frame();
  }
  // Frames until `done` holds (at most 120).
  template <typename Done>
  bool RunUntilDone(Done done) {
    for (int i = 0; i < 120; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool TopTakesInput() const {
    return State() == CampMenu::kStateTopMenu && Top() != nullptr && Top()->GetState() == TopMenu::kStateMain &&
           camp_->CountOpenPages() == 1;
  }
};

TEST_F(CampPagesTest, EveryTabOpensItsPageAndEscapeReturnsToTheTopPage) {
  struct Case {
    const char* name;
    int32_t page;
    int32_t campState;
    std::vector<int32_t> inputStates;  // the page's states that take input
  };
  using tenvo::campmenu::CostumeMenu;
  using tenvo::campmenu::EquipMenu;
  using tenvo::campmenu::ItemMenu;
  using tenvo::campmenu::OrbmentMenu;
  using tenvo::campmenu::StatusMenu;
  using tenvo::campmenu::SystemMenu;
  const Case cases[] = {
      {"equipment", CampMenu::kPageEquip, CampMenu::kStateEquipMenu, {EquipMenu::kStateSlotSelect}},
      {"orbment", CampMenu::kPageOrbment, CampMenu::kStateOrbmentMenu, {OrbmentMenu::kStateArts, OrbmentMenu::kStateQuartz}},
      {"items", CampMenu::kPageItem, CampMenu::kStateItemMenu, {ItemMenu::kStateItemSelect}},
      {"status", CampMenu::kPageStatus, CampMenu::kStateStatusMenu,
       {StatusMenu::kStateSCraftList, StatusMenu::kStateCraftList, StatusMenu::kStateOverdriveList,
        StatusMenu::kStateAbilityList}},
      {"achievements", CampMenu::kPageAchievement, CampMenu::kStateAchievementMenu, {AchievementMenu::kStateRewardList}},
      {"costumes", CampMenu::kPageCostume, CampMenu::kStateCostumeMenu, {CostumeMenu::kStateSlotSelect}},
      {"system", CampMenu::kPageSystem, CampMenu::kStateSystemMenu, {SystemMenu::kStateMain}},
  };
  static_assert(sizeof cases / sizeof cases[0] == TopMenu::kStripCount);
  OpenOnTopPage();
  // The strip opens on its first tab, the equipment page's.
  ASSERT_EQ(Top()->GetTabIndex(), 0);
  for (int32_t tab = 0; tab < TopMenu::kStripCount; ++tab) {
    const Case& c = cases[tab];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TopMenu::kStripPages[tab], c.page);
    if (tab > 0) {
      Ext(kTabRight, kFresh);
      Frame();
    }
    ASSERT_EQ(Top()->GetTabIndex(), tab);
    ClearSoundEffects();

    Action(kConfirm, kFresh);
    Frame();
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
    ASSERT_TRUE(RunUntilDone([&] { return State() == c.campState; }));
    // The page takes input once the top page has gone.
    ASSERT_TRUE(RunUntilDone([&] {
      const tenvo::campmenu::PageMenu* page = Page(c.page);
      if (page == nullptr || camp_->CountOpenPages() != 1) return false;
      for (int32_t state : c.inputStates) {
        if (page->GetState() == state) return true;
      }
      return false;
    })) << "page state " << (Page(c.page) != nullptr ? Page(c.page)->GetState() : -1);
    Frame();
    EXPECT_EQ(State(), c.campState);
    ClearSoundEffects();

    Key(kEscapeKey, kFresh);
    Frame();
    ASSERT_TRUE(RunUntilDone([&] { return TopTakesInput(); }));
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
    EXPECT_EQ(Page(c.page), nullptr);
    EXPECT_TRUE(Top()->reopened);
    EXPECT_EQ(Top()->GetTabIndex(), tab);
    EXPECT_FALSE(camp_->IsFinished());
  }
  // From the top page Escape leaves the camp menu.
  Key(kEscapeKey, kFresh);
  Frame();
  EXPECT_TRUE(RunUntilDone([&] { return camp_->IsFinished(); }));
}

TEST_F(CampPagesTest, ThePageKeptByTheCloseHookStaysOpenUntilTheHookLetsItGo) {
  Scripts()->SetGlobalWork(5, Int(0));  // the close hook keeps the page
  OpenOnTopPage();
  Top()->strip->currentTab = 4;  // achievements
  Action(kConfirm, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilDone([&] {
    const auto* page = Page(CampMenu::kPageAchievement);
    return page != nullptr && page->GetState() == AchievementMenu::kStateRewardList;
  }));
  // The open hook heard the page's number.
  EXPECT_EQ(Work(3), tenvo::campmenu::AchievementMenu::kOpenHookTab);
  EXPECT_FALSE(Logged("content is not built"));

  Key(kEscapeKey, kFresh);
  Frame();
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_NE(Page(CampMenu::kPageAchievement), nullptr);
  EXPECT_EQ(Page(CampMenu::kPageAchievement)->GetState(), AchievementMenu::kStateRewardList);
  EXPECT_EQ(Work(1), 5);  // the close code of the achievement page

  Scripts()->SetGlobalWork(5, Int(1));
  Key(kEscapeKey, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilDone([&] { return TopTakesInput(); }));
  EXPECT_EQ(Page(CampMenu::kPageAchievement), nullptr);
}

}  // namespace
}  // namespace campmenu_camp_pages_test
