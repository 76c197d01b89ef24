// The orbment page opened from the camp hub over the sample layouts: the two locking open
// requests, the sub-menu switch and member change with their hooks, the cover choice, the
// information lists, the key help per state, the close through the hub's hook, and the page's
// layout ids after it is gone.
#include "campmenu/orbment/campmenu_orbment_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_cover_list.h"
#include "campmenu/orbment/campmenu_orbment_info_lists.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "tenvo/campmenu/orbment/orbment_menu_fixture.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/panels/ui_status_list.h"
#include "ui/panels/ui_status_panel.h"

namespace campmenu_orbment_menu_test {
namespace {

using orbment_menu_test::kAction1;
using orbment_menu_test::kAction2;
using orbment_menu_test::kAction3;
using orbment_menu_test::kAction4;
using orbment_menu_test::kHero;
using orbment_menu_test::kMage;
using orbment_menu_test::kNextTab;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::OrbmentMenu;
using campmenu_test::kUntouched;

using OrbmentMenuTest = orbment_menu_test::OrbmentMenuFixture;

// Requests 9 and 10 are opened one after the other in a single test, so the first hub has to be
// torn down completely and the script works it touched reset in between.
TEST_F(OrbmentMenuTest, TheTwoLockingRequestsKeepThePageOnOneSubMenu) {
  // Request 9: the arts sub-menu, the open hook and the tab hook told 9, no switch and no cover.
  OpenOnOrbment(9, OrbmentMenu::kStateArts);
  OrbmentMenu* page = Orbment();
  EXPECT_EQ(Work(3), 9);
  EXPECT_TRUE(page->header->locked);
  EXPECT_EQ(page->GetPage(), OrbmentMenu::kPageArts);
  // These are the actions that otherwise switch the sub-menu and open the cover list. On a locked
  // arts page both answer with sound 10019 and leave the state alone.
  for (int32_t action : {kAction1, kAction3}) {
    Press(action);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019}) << action;
    EXPECT_EQ(page->GetState(), OrbmentMenu::kStateArts);
    // Cleared on each pass, so the next press is judged by its own sound only.
    ClearSoundEffects();
  }
  // One more frame shows that the refused presses left no state request behind that would take
  // effect later.
  Frame();
  EXPECT_NE(page->GetState(), OrbmentMenu::kStateCoverEnter);
  EXPECT_FALSE(page->coverList->inputEnabled);
  Press(kNextTab);
  Frame();
  // Works(11) reads works 11 to 13, where the tab hook leaves the request, the sub-menu and the
  // member. The request is still 9 here, while a normal opening gives 2.
  EXPECT_EQ(Works(11), (std::vector<int32_t>{9, OrbmentMenu::kPageArts, kMage}));
  delete camp_;
  camp_ = nullptr;
  Field().DestroyMenus();
  // Work 3 still holds the 9 from the first opening. Without this reset, the check that request 10
  // runs no open hook would fail.
  Scripts()->SetGlobalWork(3, Int(kUntouched));

  // Request 10: the quartz sub-menu without an open hook; the switch refused, the automatic
  // equip still offered.
  OpenOnOrbment(10, OrbmentMenu::kStateQuartz);
  // The earlier pointer died with the first hub, so the page must be fetched again.
  page = Orbment();
  EXPECT_EQ(Work(3), kUntouched);
  EXPECT_TRUE(page->header->locked);
  EXPECT_EQ(page->GetPage(), OrbmentMenu::kPageQuartz);
  EXPECT_TRUE(KeyShown(OrbmentMenu::kKeyAutoEquip));
  Press(kAction1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->GetState(), OrbmentMenu::kStateQuartz);
  ClearSoundEffects();
  Press(kAction3);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  // No frame has run since the press, so the new state is still only a request and has to be read
  // from the state machine.
  EXPECT_EQ(page->stateMachine.GetRequestedState(), OrbmentMenu::kStateAutoEquip);
}

TEST_F(OrbmentMenuTest, AMemberChangeRunsTheTabHookAndReturnsWithoutANewEntry) {
  OpenOnOrbment(3, OrbmentMenu::kStateArts);
  OrbmentMenu* page = Orbment();
  EXPECT_EQ(Work(3), 2);
  // The sample layout holds every part the page looks for.
  EXPECT_EQ(Log().find("layout has no item"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("UIアニメーションクリップが見つかりません"), std::string::npos) << Log();
  for (int32_t state : {OrbmentMenu::kStateArts, OrbmentMenu::kStateQuartz}) {
    // Works 8 to 10 belong to the menu hook and 11 to 13 to the tab hook. Resetting them on each
    // pass keeps values of the previous pass from satisfying the checks.
    for (uint32_t work = 8; work < 14; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
    // At depth 0 the sub-menu's entry is stack[0]. Its frame count is kept to tell a return from a
    // new entry.
    const int32_t before = page->stateMachine.stack[0].framesInState;
    // Next tab moves between these two members, so the expected one is whichever is not shown now.
    const uint32_t chara = page->GetChara() == kHero ? kMage : kHero;
    ClearSoundEffects();
    Press(kNextTab);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
    // The member change runs as a state on top of the sub-menu, which stays below it on the stack.
    EXPECT_EQ(page->stateMachine.depth, 1);
    Frame();
    Frame();
    EXPECT_EQ(page->GetState(), state);
    EXPECT_EQ(page->stateMachine.depth, 0);
    // A new entry would have started counting again; a count above the old one shows that the
    // sub-menu was resumed.
    EXPECT_GT(page->stateMachine.GetFramesInState(), before);
    const int32_t sub = state == OrbmentMenu::kStateArts ? OrbmentMenu::kPageArts : OrbmentMenu::kPageQuartz;
    EXPECT_EQ(Works(11), (std::vector<int32_t>{2, sub, static_cast<int32_t>(chara)}));
    EXPECT_EQ(page->statusPanel->charaId, static_cast<int32_t>(chara));
    // The quartz pass ends here, because the rest of the loop only leads from arts to quartz.
    if (state == OrbmentMenu::kStateQuartz) break;
    // The switch to the quartz sub-menu: 40388 and the menu hook with the new page.
    ClearSoundEffects();
    Press(kAction1);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{40388});
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
    EXPECT_EQ(Works(8), (std::vector<int32_t>{2, OrbmentMenu::kPageQuartz, static_cast<int32_t>(chara)}));
    Frame();
  }
}

TEST_F(OrbmentMenuTest, TheArtsKeysToggleTheListAndTheCoverListRunsNoHook) {
  OpenOnOrbment(3, OrbmentMenu::kStateArts);
  OrbmentMenu* page = Orbment();
  // Mode 0 is the list of available arts, mode 1 the element list. Only the list shown takes
  // input, and the key help names the other one, which the action would bring up.
  EXPECT_EQ(page->artsListMode, 0);
  EXPECT_TRUE(page->haveArtsList->inputEnabled);
  Press(kAction2);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_EQ(page->artsListMode, 1);
  EXPECT_TRUE(page->elemList->inputEnabled);
  EXPECT_FALSE(page->haveArtsList->inputEnabled);
  EXPECT_TRUE(KeyShown(OrbmentMenu::kKeyHaveArts));
  Press(kAction2);
  EXPECT_EQ(page->artsListMode, 0);

  // The cover list: the origin moves aside, the key help shows the cover keys.
  ClearSoundEffects();
  Press(kAction3);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateCover));
  Frame();
  EXPECT_TRUE(page->coverList->inputEnabled);
  EXPECT_EQ(page->header->coverMode, 1);
  ClearSoundEffects();
  Press(kNextTab);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  Frame();
  EXPECT_EQ(page->GetState(), OrbmentMenu::kStateCover);
  EXPECT_EQ(page->stateMachine.depth, 0);
  // On the sub-menus a member change writes the tab hook's values here. In the cover list the work
  // stays untouched, and the state machine does not go a level deeper.
  EXPECT_EQ(Work(11), kUntouched);
  EXPECT_EQ(page->coverList->chrId, static_cast<uint32_t>(kMage));
  // The cover opens with 40388 and closes silently; cancel goes back to the arts sub-menu.
  ClearSoundEffects();
  Press(kAction1);
  EXPECT_TRUE(page->view->coverOpen);
  Press(kAction1);
  EXPECT_FALSE(page->view->coverOpen);
  // The sounds were cleared before the first of the two presses, so a single entry covers opening
  // and closing together.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{40388});
  Cancel();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArts));
  EXPECT_EQ(page->header->coverMode, 0);
}

TEST_F(OrbmentMenuTest, AnInformationListReturnsToTheSubMenuItWasOpenedFrom) {
  OpenOnOrbment(3, OrbmentMenu::kStateArts);
  OrbmentMenu* page = Orbment();
  // The first round starts from arts and ends by switching to quartz, from where the second round
  // starts. The start state has to survive the step through both information lists.
  for (int32_t from : {OrbmentMenu::kStateArts, OrbmentMenu::kStateQuartz}) {
    ClearSoundEffects();
    Press(kAction4);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArtsInfo));
    // The target is compared, not the current value, because the fade may still be under way when
    // the state is reached.
    EXPECT_FLOAT_EQ(page->fade->alpha.target, 0.5f);
    ASSERT_NE(page->artsInfoList, nullptr);
    EXPECT_TRUE(KeyShown(OrbmentMenu::kKeyQuartzList));
    EXPECT_FALSE(KeyShown(OrbmentMenu::kKeyArtsList));
    // The action switches to the quartz list on the same clone root.
    Press(kAction4);
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartzInfo));
    // Only one information list exists at a time; the arts list is gone before the quartz list is
    // checked.
    EXPECT_EQ(page->artsInfoList, nullptr);
    ASSERT_NE(page->quartzInfoList, nullptr);
    // The clone root now hangs below the quartz item. Leaving the lists clears both the list and
    // this root.
    EXPECT_EQ(page->infoListRoot->parent, page->quartzInfoItem);
    Cancel();
    ASSERT_TRUE(RunUntilPage(from));
    EXPECT_FLOAT_EQ(page->fade->alpha.target, 0.0f);
    EXPECT_EQ(page->quartzInfoList, nullptr);
    EXPECT_EQ(page->infoListRoot, nullptr);
    if (from == OrbmentMenu::kStateQuartz) break;
    Frame();
    Press(kAction1);
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
    Frame();
  }
}

TEST_F(OrbmentMenuTest, TheKeyHelpFollowsTheState) {
  OpenOnOrbment(3, OrbmentMenu::kStateArts);
  OrbmentMenu* page = Orbment();
  struct Case {
    const char* name;
    std::vector<int32_t> shown;
    // Expected brightness of the keys: 1.0 is normal, 0.5 is dimmed.
    float autoEquip, lists, arts, cover;
  };
  using K = OrbmentMenu;
  const Case arts{"arts", {K::kKeyNeedElement, K::kKeyArtsList, K::kKeyCoverChange}, 1.0f, 1.0f, 1.0f, 1.0f};
  const Case cover{"cover", {K::kKeyBack, K::kKeyRotation, K::kKeyCoverOpen, K::kKeyReset}, 0.5f, 0.5f, 0.5f, 0.5f};
  const Case quartz{"quartz", {K::kKeyNeedElement, K::kKeyArtsList, K::kKeyAutoEquip}, 1.0f, 1.0f, 1.0f, 1.0f};
  // All key ids are walked, so a key that shows without being listed fails as well. Colours are
  // checked even for hidden keys: in the cover case the automatic equip is not shown but must
  // still be 0.5.
  const auto check = [&](const Case& c) {
    for (int32_t key = 0; key < K::kKeyHelpCount; ++key) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), key) != c.shown.end();
      EXPECT_EQ(KeyShown(key), expected) << c.name << " " << key;
    }
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyAutoEquip), c.autoEquip) << c.name;
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyArtsList), c.lists) << c.name;
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyQuartzList), c.lists) << c.name;
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyHaveArts), c.arts) << c.name;
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyNeedElement), c.arts) << c.name;
    EXPECT_FLOAT_EQ(KeyColor(K::kKeyCoverChange), c.cover) << c.name;
  };
  check(arts);
  Press(kAction3);
  ASSERT_TRUE(RunUntilPage(K::kStateCover));
  check(cover);
  Cancel();
  ASSERT_TRUE(RunUntilPage(K::kStateArts));
  Frame();
  Press(kAction1);
  ASSERT_TRUE(RunUntilPage(K::kStateQuartz));
  Frame();
  check(quartz);
  // A member whose orbment cannot be edited dims the automatic equip.
  save_->roster[2].chrId = tenvo::battle::Status::kUnusedChrId;
  // The roster record was changed before this press, so the page meets the unusable member when it
  // moves there.
  Press(kNextTab);
  ASSERT_TRUE(RunUntilPage(K::kStateQuartz));
  Frame();
  EXPECT_FALSE(page->CanEditOrbment());
  EXPECT_FLOAT_EQ(KeyColor(K::kKeyAutoEquip), 0.5f);
  ClearSoundEffects();
  // The dimmed key still receives the press, which is refused with 10019.
  Press(kAction3);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
}

TEST_F(OrbmentMenuTest, TheOpeningWaitsUntilThePageIsTheHubsOnlyOpenChild) {
  OpenCamp(3, nullptr, false);
  tenvo::menu::MenuBase* other = camp_->CreateMenu(CampMenu::kPageSystem);
  ASSERT_NE(other, nullptr);
  // Sixty frames make sure that the page is really held back by the other child and not just slow
  // to open. The open hook must not have run either.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(Orbment()->GetState(), OrbmentMenu::kStateOpen);
  EXPECT_EQ(Work(3), kUntouched);
  other->Close();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArts));
  EXPECT_EQ(Work(3), 2);
}

TEST_F(OrbmentMenuTest, CancelAsksTheCloseHookAndTheHubReopensItsTopPage) {
  OpenOnTopPage();
  Top()->strip->currentTab = 1;
  Action(campmenu_test::kConfirm, kFresh);
  Frame();
  EXPECT_EQ(Work(0), 2);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArts));
  Frame();
  OrbmentMenu* page = Orbment();

  // The hook answers 0: the page stays on its sub-menu, the list taking input.
  Scripts()->SetGlobalWork(5, Int(0));
  // Work 5 holds the answer the close hook will give, so it has to be set before each cancel.
  ClearSoundEffects();
  Cancel();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  for (int i = 0; i < 3; ++i) Frame();
  // The hook did run, although the page stays open. The input flags below show that the refused
  // close gave control back to the sub-menu.
  EXPECT_EQ(Work(1), 2);
  EXPECT_EQ(page->GetState(), OrbmentMenu::kStateArts);
  EXPECT_TRUE(page->haveArtsList->inputEnabled);
  EXPECT_TRUE(page->view->rotationInput);

  // It answers 1: "out" plays, the page finishes, the hub shows its top page again and the
  // page's layout ids are free.
  Scripts()->SetGlobalWork(5, Int(1));
  Cancel();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateClose));
  EXPECT_TRUE(page->GetLayout()->IsAnimationClipPlaying("out"));
  ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
  ASSERT_TRUE(RunUntilTop(tenvo::campmenu::TopMenu::kStateMain));
  // The page object no longer exists from here on, so the page pointer taken earlier must not be
  // used.
  EXPECT_EQ(Orbment(), nullptr);
  for (int32_t id : {OrbmentMenu::kLayoutId, OrbmentMenu::kTabLayoutId, OrbmentMenu::kPanelLayoutId,
                     OrbmentMenu::kStatusListLayoutId}) {
    // Registering succeeds only if the id is free. One path serves for all four ids because only
    // the id matters, and each is released again at once.
    EXPECT_TRUE(ui_.RegisterLayout(OrbmentMenu::kPanelLayoutPath, id)) << id;
    ui_.UnregisterLayout(id);
  }
}

TEST_F(OrbmentMenuTest, WithoutACloseScriptCancelClosesTheQuartzSubMenu) {
  // The named close script does not exist, and cancel then closes the page as if the hook had
  // agreed.
  OpenOnOrbment(10, OrbmentMenu::kStateQuartz, "system.NoSuchClose");
  Cancel();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateClose));
  EXPECT_TRUE(Orbment()->GetLayout()->IsAnimationClipPlaying("out"));
  // On the quartz sub-menu the line panel has its own closing clip, which plays together with the
  // page's.
  EXPECT_TRUE(Orbment()->GetLayout()->IsAnimationClipPlaying("quartz_line_out"));
  // This page was opened directly by request 10, so the hub ends instead of going back to its top
  // page.
  ASSERT_TRUE(RunUntil(CampMenu::kStateEnd));
}

}  // namespace
}  // namespace campmenu_orbment_menu_test
