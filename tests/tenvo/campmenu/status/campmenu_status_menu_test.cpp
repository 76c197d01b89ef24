// The status page opened from the camp hub over the sample layouts: the S-break decision, the rings
// between sibling lists, the pages behind the page key, a chara change with its twins and
// portrait, and the close through the hub's hook.
#include "campmenu/status/campmenu_status_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/status/campmenu_status_lists.h"
#include "core/resource/resource_base.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/panels/ui_status_panel.h"

namespace campmenu_status_menu_test {
namespace {

using campmenu_test::CampFixture;
using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::StatusImageView;
using tenvo::campmenu::StatusMenu;

// Opens the real camp hub on its status page and drives it with key presses, one frame at a time.
// Each press goes through the page's input to the active list, which decides, moves, or passes a
// step beyond its end on to a sibling list. The tests then read the page's state machine, the
// lists, the sounds, the save record and the script works that the hub's hooks write. A change of
// list is requested in the frame of the key press and entered in the next, which is why many
// presses are followed by an extra frame.
constexpr int32_t kHero = 7;
constexpr int32_t kMage = 8;
constexpr int32_t kDown = 27;      // "menu_down"
constexpr int32_t kUp = 26;        // "menu_up"
constexpr int32_t kNextTab = 30;   // "menu_tab_next"
constexpr int32_t kPageKey = 74;   // "menu_action1"
constexpr uint32_t kNoOverdriveFlag = 60;

// Kind 3 makes an S-craft and kind 2 a craft; the owner separates the hero's skills from the
// mage's.
Row Skill(uint16_t id, uint16_t owner, uint8_t kind, const std::string& name) {
  Row row;
  row.U16(0, id).U16(2, owner).U8(16, kind).Str(152, name);
  return row;
}

// A party of the hero and the mage with their records, tables, layouts and portrait images, all in
// place before a test opens the page.
class StatusMenuTest : public CampFixture {
 protected:
  void SetUp() override {
    CampFixture::SetUp();
    // The cues tell the outcomes apart: 10000 for an accepted decision, 10019 for a refused one,
    // 10001 for cancel, 10002 for a cursor step and 10004 for a change of page or chara.
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020});
    std::string error;
    for (const char* name : {"camp_status", "status_window", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    // The hero: S-crafts 20 and 21 (21 its S-break), crafts 10 to 14. The mage: crafts 30 and 31.
    LoadRows(tenvo::datatable::kHolderSkill, "SkillParam", sizeof(tenvo::datatable::SkillParam),
             {Skill(10, kHero, 2, "Slash"), Skill(11, kHero, 2, "Cut"), Skill(12, kHero, 2, "Jab"),
              Skill(13, kHero, 2, "Kick"), Skill(14, kHero, 2, "Sweep"), Skill(20, kHero, 3, "Blaze"),
              Skill(21, kHero, 3, "Storm"), Skill(30, kMage, 2, "Spark"), Skill(31, kMage, 2, "Bolt"),
              Skill(40, kHero, 2, "Lost")});
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Str(32, "hero"), Row().Str(0, "mage").Str(32, "mage"),
              Row().Str(0, "ghost").Str(32, "ghost")});
    // Member 9 has names, status and images here but no place in the party; the portrait test adds
    // it.
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "mage", "", 2),
               chara_test::NameRow(9, "Ghost", "ghost_model", "", "ghost", "", 3)});
    // The hero's support levels: level 1 unlocks ability 4.
    Row ability;
    ability.U8(0, 4).Str(48, "Second Wind").Str(56, "Heals a little each turn.");
    Row level;
    // The threshold is 0, so no support points are needed for this level. The mage gets no level
    // row, which leaves its ability list empty.
    level.U16(0, kHero).U8(2, 1).U32(4, 0).U8(8, 4);
    LoadSections(tenvo::datatable::kHolderSupportAbility,
                 {{"SupportAbilityParam", 64, {ability}, {}}, {"SupportLevelData", 12, {level}, {}}});
    for (const char* image : {"st_hero", "sn_hero", "st_mage", "sn_mage", "st_ghost", "sn_ghost"}) WriteTexture(image, 8, 8);
    tenvo::fieldmap::Party& party = Field().parties[0];
    party.Clear();
    uint32_t slot = 1;
    // Roster records are filled from index 1 in party order, which is what Hero() and Mage() rely
    // on.
    for (int32_t chrId : {kHero, kMage}) {
      party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, 0};
      tenvo::battle::Status& record = save_->roster[slot++];
      record.chrId = static_cast<uint16_t>(chrId);
      record.level = 1;
      record.hp = record.maxHp = 1000;
    }
    Field().partyIndex = 0;
    // S-crafts and crafts are mixed on purpose: slots 0 and 3 hold the S-crafts 20 and 21, which
    // become S-craft rows 0 and 1, and the other five slots become craft rows 0 to 4.
    const uint16_t heroCrafts[] = {20, 10, 11, 21, 12, 13, 14};
    for (uint32_t i = 0; i < 7; ++i) Hero().crafts[i] = heroCrafts[i];
    Hero().sbreakCraftId = 21;
    Mage().crafts[0] = 30;
    Mage().crafts[1] = 31;
  }
  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  // Null while the page isn't live, both before it opens and after it has closed, so waiting code
  // must check it.
  StatusMenu* Status() const { return static_cast<StatusMenu*>(Page(CampMenu::kPageStatus)); }
  StatusMenu::SkillListMenu* List(int32_t list) const { return Status()->lists[list]; }

  // Frames until the page is in `state` (at most 60).
  bool RunUntilPage(int32_t state) {
    // The state is tested before each frame, so a page already there costs no frame, and once more
    // after the last one.
    for (int i = 0; i < 60; ++i) {
      if (Status() != nullptr && Status()->GetState() == state) return true;
      Frame();
    }
    return Status() != nullptr && Status()->GetState() == state;
  }
  // The camp opened on the status page, its S-craft list taking input.
  void OpenOnStatus(int32_t listState = StatusMenu::kStateSCraftList) {
    // Tests that leave the hero without S-crafts pass another list state, since the page then
    // starts elsewhere. The sounds of opening are cleared so that a test sees just those of its
    // own keys.
    OpenCamp(CampMenu::kPageStatus, nullptr, false);
    ASSERT_TRUE(RunUntilPage(listState));
    Frame();
    ClearSoundEffects();
  }
  void Press(int32_t extAction) {
    Ext(extAction, kFresh);
    Frame();
  }
  void Confirm() {
    Action(campmenu_test::kConfirm, kFresh);
    Frame();
  }
  // Gives 0 both for a texture the cache doesn't know and for one without users; a test that must
  // tell them apart asks Find itself.
  int TextureRefs(const char* name) {
    vrx::ResourceInfo* record = Find(name, vrx::kResourceTypeTexture);
    return record != nullptr ? record->refCount.load() : 0;
  }
  bool EquipIconShown(uint64_t row) const {
    auto* item = static_cast<StatusMenu::SCraftListItem*>(List(StatusMenu::kListSCraft)->rows[row]);
    return !item->rowItem->Find("equip_icon", 1, false)->IsHidden();
  }
};

TEST_F(StatusMenuTest, DecidingAnotherSCraftMakesItTheSBreakAndEveryOtherDecisionIsRefused) {
  OpenOnStatus();
  StatusMenu* page = Status();
  ASSERT_EQ(List(StatusMenu::kListSCraft)->GetRowCount(), 2);
  EXPECT_EQ(List(StatusMenu::kListCraft)->GetRowCount(), 5);
  EXPECT_FALSE(EquipIconShown(0));
  EXPECT_TRUE(EquipIconShown(1));
  // The cursor is on row 0, S-craft 20, while the S-break is 21, so there is something to set.
  EXPECT_TRUE(page->CanSetSBreak());
  // The layouts of the page, the strip and both windows are live; the hook ran with the page's tab.
  EXPECT_NE(page->GetLayout(), nullptr);
  EXPECT_NE(page->frame.tabStrip->tree->parent, nullptr);
  EXPECT_NE(page->frame.panel->root->parent, nullptr);
  EXPECT_NE(page->frame.previousPanel->root->parent, nullptr);
  EXPECT_EQ(Work(3), 4);

  Confirm();
  EXPECT_EQ(Hero().sbreakCraftId, 20);
  EXPECT_TRUE(EquipIconShown(0));
  EXPECT_FALSE(EquipIconShown(1));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  // The row under the cursor has become the S-break itself, so there is nothing left to set.
  EXPECT_FALSE(page->CanSetSBreak());
  EXPECT_TRUE(List(StatusMenu::kListSCraft)->inputEnabled);
  ClearSoundEffects();

  // The current S-break, then a craft, an overdrive and an ability: refused, the list still usable.
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Hero().sbreakCraftId, 20);
  EXPECT_TRUE(List(StatusMenu::kListSCraft)->inputEnabled);
  // The first step goes to S-craft row 1, the second passes the end and requests the craft list,
  // and the frame after it enters that list.
  Press(kDown);
  Press(kDown);
  Frame();
  ASSERT_EQ(page->GetState(), StatusMenu::kStateCraftList);
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_TRUE(List(StatusMenu::kListCraft)->inputEnabled);
  Press(kPageKey);
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateOverdriveList));
  Frame();
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_TRUE(List(StatusMenu::kListOverdrive)->inputEnabled);
  Press(kDown);
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateAbilityList));
  // The help text comes from the ability row's second string, found through the hero's level 1.
  EXPECT_STREQ(camp_->helpText->text.CStr(), "Heals a little each turn.");
  Frame();
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_TRUE(List(StatusMenu::kListAbility)->inputEnabled);
  EXPECT_EQ(Hero().sbreakCraftId, 20);
}

TEST_F(StatusMenuTest, AnSCraftTheCharaNoLongerHoldsIsRefusedWithTheRecordsMessage) {
  OpenOnStatus();
  // The rows were built when the page opened, so only the decision itself can notice that the
  // record has changed.
  Hero().crafts[0] = 0;  // S-craft 20 is gone from the record, its row is still shown
  ClearLog();
  Confirm();
  EXPECT_NE(Log().find("所持していないクラフトをSブレイクに設定出来ません(ID:20)"), std::string::npos) << Log();
  EXPECT_EQ(Hero().sbreakCraftId, 21);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_TRUE(EquipIconShown(1));
  EXPECT_TRUE(List(StatusMenu::kListSCraft)->inputEnabled);
}

TEST_F(StatusMenuTest, TheCursorRunsRoundTheSiblingListsOfAPage) {
  OpenOnStatus();
  StatusMenu* page = Status();
  Press(kDown);
  Press(kDown);  // past the last S-craft
  // The press has requested the craft list but not entered it yet; both steps, inside the list and
  // past its end, sound the same.
  EXPECT_EQ(page->stateMachine.GetRequestedState(), StatusMenu::kStateCraftList);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10002, 10002}));
  Frame();
  EXPECT_EQ(page->activeList, StatusMenu::kListCraft);
  EXPECT_EQ(List(StatusMenu::kListCraft)->cursorIndex, 0);
  // The list left behind returns to its first row, although the cursor left it from row 1.
  EXPECT_EQ(List(StatusMenu::kListSCraft)->cursorIndex, 0);
  EXPECT_FALSE(List(StatusMenu::kListSCraft)->inputEnabled);
  Press(kUp);  // up past the first craft
  Frame();
  EXPECT_EQ(page->GetState(), StatusMenu::kStateSCraftList);
  // Entering a list upwards lands on its last row, here row 1 of 2, while entering it downwards
  // lands on row 0.
  EXPECT_EQ(List(StatusMenu::kListSCraft)->cursorIndex, 1);

  // The ability page's ring: the overdrive row and the ability rows.
  Press(kPageKey);
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateOverdriveList));
  Frame();
  Press(kDown);
  Frame();
  EXPECT_EQ(page->GetState(), StatusMenu::kStateAbilityList);
  Press(kUp);
  Frame();
  EXPECT_EQ(page->GetState(), StatusMenu::kStateOverdriveList);

  // The mage has no support levels: its overdrive list wraps within itself.
  Press(kNextTab);
  Frame();
  ASSERT_EQ(page->GetSelectedChara(), kMage);
  EXPECT_EQ(List(StatusMenu::kListAbility)->GetRowCount(), 0);
  ClearSoundEffects();
  Press(kDown);
  Frame();
  // With the sibling list empty, the step past the end comes back to the same list, which must be
  // taking input again.
  EXPECT_EQ(page->GetState(), StatusMenu::kStateOverdriveList);
  EXPECT_EQ(List(StatusMenu::kListOverdrive)->cursorIndex, 0);
  EXPECT_TRUE(List(StatusMenu::kListOverdrive)->inputEnabled);
}

TEST_F(StatusMenuTest, ThePageKeyChangesPagesAndTheFirstListFollowsWhatTheCharaHas) {
  // The flag and the emptied slots must be set before the page opens, because the lists are filled
  // then.
  tenvo::scenario::SetFlag(kNoOverdriveFlag);
  Hero().crafts[0] = Hero().crafts[3] = 0;  // no S-crafts left
  OpenOnStatus(StatusMenu::kStateCraftList);
  StatusMenu* page = Status();
  EXPECT_EQ(page->activeList, StatusMenu::kListCraft);
  EXPECT_EQ(List(StatusMenu::kListSCraft)->GetRowCount(), 0);
  vrx::ui::Item* root = page->GetLayout()->root;
  // Visibility follows the page and not the rows: the empty S-craft list is shown and the
  // overdrive list of the other page is hidden.
  EXPECT_FALSE(root->Find("scraft_list", vrx::ui::kFindWholeTree, false)->IsHidden());
  EXPECT_TRUE(root->Find("overdrive_list", vrx::ui::kFindWholeTree, false)->IsHidden());

  Press(kPageKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  EXPECT_EQ(page->stateMachine.GetRequestedState(), StatusMenu::kStateChangeToAbilityPage);
  // With flag 60 the overdrive list is empty: the ability page opens on the ability list.
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateAbilityList));
  EXPECT_EQ(List(StatusMenu::kListOverdrive)->GetRowCount(), 0);
  EXPECT_TRUE(root->Find("scraft_list", vrx::ui::kFindWholeTree, false)->IsHidden());
  EXPECT_FALSE(root->Find("ability_list", vrx::ui::kFindWholeTree, false)->IsHidden());
  Frame();
  Press(kPageKey);
  // The way back chooses its first list by the same rule: there are still no S-crafts, so the
  // craft list takes input.
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateCraftList));
}

TEST_F(StatusMenuTest, ACharaChangeKeepsThePreviousCharaOnTheTwinsAndTheCursorInRange) {
  OpenOnStatus();
  StatusMenu* page = Status();
  Press(kDown);
  Press(kDown);
  Frame();
  // From craft row 0, three steps reach row 3, a row the mage's shorter list doesn't have.
  for (int i = 0; i < 3; ++i) Press(kDown);
  ASSERT_EQ(page->GetState(), StatusMenu::kStateCraftList);
  ASSERT_EQ(List(StatusMenu::kListCraft)->cursorIndex, 3);
  Frame();
  ClearSoundEffects();

  Press(kNextTab);
  EXPECT_EQ(page->GetSelectedChara(), kMage);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  EXPECT_TRUE(page->GetLayout()->IsAnimationClipPlaying("chara_change"));
  EXPECT_EQ(page->frame.panel->charaId, kMage);
  EXPECT_EQ(page->frame.previousPanel->charaId, kHero);
  EXPECT_EQ(page->twins[StatusMenu::kListCraft]->GetRowCount(), 5);
  // The twins show the hero's five crafts with the cursor still on row 3 while the change
  // animation plays.
  EXPECT_EQ(page->twins[StatusMenu::kListCraft]->cursorIndex, 3);
  EXPECT_EQ(List(StatusMenu::kListCraft)->GetRowCount(), 2);
  // The mage has two crafts, so row 3 is brought down to the last row, 1; state and active list
  // stay as they were.
  EXPECT_EQ(List(StatusMenu::kListCraft)->cursorIndex, 1);
  EXPECT_EQ(page->activeList, StatusMenu::kListCraft);
  EXPECT_TRUE(List(StatusMenu::kListCraft)->inputEnabled);
  EXPECT_EQ(page->GetState(), StatusMenu::kStateCraftList);
}

TEST_F(StatusMenuTest, TwoQuickCharaChangesFadeThePortraitOutAndLoadOnlyTheLatest) {
  Field().parties[0].entries[Field().parties[0].count++] = tenvo::fieldmap::PartyMember{9, 0};
  OpenOnStatus();
  StatusMenu* page = Status();
  // The portrait runs its own state machine beside the page, so reaching the list state doesn't
  // mean the image is shown yet.
  for (int i = 0; i < 30 && page->portrait.machine.GetCurrentState() != StatusImageView::kStateShown; ++i) Frame();
  ASSERT_EQ(page->portrait.machine.GetCurrentState(), StatusImageView::kStateShown);
  EXPECT_EQ(TextureRefs("st_hero"), 1);
  EXPECT_EQ(TextureRefs("sn_hero"), 1);

  Press(kNextTab);  // the mage
  Frame();
  Press(kNextTab);  // member 9
  // The portrait takes the new chara at once, while the hero's image is still fading out.
  EXPECT_EQ(page->portrait.chrId, 9);
  EXPECT_EQ(page->portrait.machine.GetCurrentState(), StatusImageView::kStateFadeOut);
  // 0.2 s of fading at 60 frames a second.
  int frames = 0;
  // The limit of 30 ends the loop if the fade never finishes. At 60 frames a second, 0.2 s is 12
  // frames, and the bounds below allow one less and two more.
  while (page->portrait.machine.GetCurrentState() == StatusImageView::kStateFadeOut && frames < 30) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 11);
  EXPECT_LE(frames, 14);
  // The mage's image was never loaded; the hero's went back to the cache.
  EXPECT_EQ(Find("st_mage", vrx::kResourceTypeTexture), nullptr);
  EXPECT_EQ(TextureRefs("st_hero"), 0);
  EXPECT_EQ(TextureRefs("st_ghost"), 1);
  Frame();
  EXPECT_EQ(page->portrait.machine.GetCurrentState(), StatusImageView::kStateFadeIn);
}

TEST_F(StatusMenuTest, CancelRunsTheCloseHookAndTheHubGoesBackToItsTopPage) {
  OpenOnTopPage();
  // Tab 3 of the top page's strip leads to the status page, so this test enters through the hub
  // instead of requesting the page directly.
  Top()->strip->currentTab = 3;
  Confirm();
  EXPECT_EQ(Work(0), 4);
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateSCraftList));
  Frame();
  ClearSoundEffects();

  // The hook answers 0: the page stays on its list, input on.
  Scripts()->SetGlobalWork(5, Int(0));
  Key(campmenu_test::kEscapeKey, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  // Leaves the hook time to run and its answer to reach the page before the state is read.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Work(1), 4);
  EXPECT_EQ(Status()->GetState(), StatusMenu::kStateSCraftList);
  EXPECT_TRUE(List(StatusMenu::kListSCraft)->inputEnabled);

  // It answers 1: "out" plays, the page finishes and the hub shows its top page again.
  Scripts()->SetGlobalWork(5, Int(1));
  Key(campmenu_test::kEscapeKey, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilPage(StatusMenu::kStateClose));
  EXPECT_TRUE(Status()->GetLayout()->IsAnimationClipPlaying("out"));
  ASSERT_TRUE(RunUntil(CampMenu::kStateTopMenu));
  ASSERT_TRUE(RunUntilTop(tenvo::campmenu::TopMenu::kStateMain));
  EXPECT_EQ(Status(), nullptr);
  for (int32_t id : {StatusMenu::kLayoutId, StatusMenu::kTabLayoutId, StatusMenu::kPanelLayoutId,
                     StatusMenu::kPreviousPanelLayoutId}) {
    // Registering succeeds only for a free id, so this shows that the page gave back all four
    // layouts; the id is freed again right away.
    EXPECT_TRUE(ui_.RegisterLayout(tenvo::campmenu::MemberFrame::kPanelLayoutPath, id)) << id;
    ui_.UnregisterLayout(id);
  }
}

}  // namespace
}  // namespace campmenu_status_menu_test
