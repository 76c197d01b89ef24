// The HUD's command selection over the HUD's main machine with its lists, item menu, weakness
// mark and damage bonus on a small layout: the command keys and the restriction notices they meet,
// the sub-command, the item path with its confirmation, the enemy information page's gate, the
// S-craft bonus text, the weakness colours and the skills the party acted with last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_target_cursor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_enemy_info.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "item/item_manager.h"
#include "savedata/savedata_game_data.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/hud/battleflow_hud_widget_fixture.h"
#include "tenvo/support/game_fixture.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message_help.h"

namespace battleflow_hud_commands_test {
namespace {

using battleflow_hud_widget_test::Node;
using tenvo::battle::Hud;
using tenvo::battle::ItemMenu;
using tenvo::battle::SkillSelectCommand;

constexpr float kFrame = 0.05f;
constexpr int32_t kAttack = 52;
constexpr int32_t kGuard = 53;
constexpr int32_t kArts = 55;
constexpr int32_t kCraft = 56;
constexpr int32_t kItem = 57;
constexpr int32_t kSubCommand = 59;
constexpr int32_t kEnemyInfo = 50;
constexpr int32_t kConfirm = 20;

std::string CommandLayout() {
  using battleflow_hud_widget_test::kNumberType;
  using game_test::kNullType;
  using game_test::kSpriteType;
  using game_test::kTextType;
  const std::string skillRow = Node(kSpriteType, "base_sel") + ", " + Node(kSpriteType, "base") + ", " +
                               Node(kTextType, "name") + ", " + Node(kSpriteType, "weak") + ", " +
                               Node(kNullType, "ctrl");
  const std::string list = Node(kNullType, "menu", Node(kNullType, "items")) + ", " +
                           Node(kNullType, "item_template", skillRow) + ", " +
                           Node(kNullType, "info_window", Node(kTextType, "txt"));
  const std::string itemRow = Node(kSpriteType, "icon") + ", " + Node(kTextType, "name") + ", " + Node(kNumberType, "num");
  const std::string itemMenu = Node(kNullType, "items") + ", " + Node(kNullType, "item_template", itemRow) + ", " +
                               Node(kNullType, "separator_template", Node(kTextType, "kind")) + ", " +
                               Node(kNullType, "select_cursor") + ", " + Node(kNullType, "scroll_arrow");
  return battleflow_hud_widget_test::Layout(
      Node(kNullType, "list_0", list) + ", " + Node(kNullType, "list_1", list) + ", " + Node(kNullType, "list_2", list) +
      ", " + Node(kNullType, "item_menu", itemMenu) + ", " + Node(kSpriteType, "weak") + ", " +
      Node(kNullType, "damage_bonus", Node(kSpriteType, "base") + ", " + Node(kTextType, "num")));
}

class HudCommandsTest : public battleflow_hud_widget_test::HudWidgetFixture {
 protected:
  void SetUp() override {
    HudWidgetFixture::SetUp();
    SetUpWidgets(CommandLayout(), {10000, 10001, 10002, 10004, 10019, 10021, 10027});
    tenvo::ui::Manager::SetInstance(&gameUi_);
    tenvo::item::Manager::SetInstance(&items_);
    // The normal attack 62 (CP 40), crafts 100 and 70 (an S-craft), art 300, the guard row 63.
    LoadSkills({{62, 0xFFFF, 1, "", 0, 0, 40}, {63, 0xFFFF, 1}, {100, 0xFFFF, 2}, {70, 0xFFFF, 3}, {300, 0xFFFF, 4}});
    chara_ = MakePlain(1, kParty);
    chara_->GetObject()->cp = 100;
    monster_ = MakePlain(2, kMonster);
    battles_.actingChara = chara_;
    battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kEscapeAllowed;
    battles_.targetCursor.validity = tenvo::battle::TargetCursor::kValidityUsable;
    tenvo::battle::InstallHudStates(hud_);
    for (uint32_t i = 0; i < Hud::kSkillListCount; ++i) {
      const std::string name = "list_" + std::to_string(i);
      hud_.skillLists[i] = new SkillSelectCommand(&hud_, nullptr, Find(name.c_str()), static_cast<int32_t>(i));
    }
    hud_.itemMenu = new ItemMenu(Find("item_menu"));
    hud_.weakItem = Find("weak");
    hud_.damageBonus.root = Find("damage_bonus");
    hud_.damageBonus.base = hud_.damageBonus.root->Find("base", vrx::ui::kFindWholeTree, false);
    hud_.damageBonus.num = hud_.damageBonus.root->Find("num", vrx::ui::kFindWholeTree, false);
  }
  void TearDown() override {
    hud_.ReleaseEnemyInfo();
    for (SkillSelectCommand*& list : hud_.skillLists) {
      delete list;
      list = nullptr;
    }
    delete hud_.itemMenu;
    hud_.itemMenu = nullptr;
    hud_.weakItem = nullptr;
    hud_.damageBonus = Hud::DamageBonus{};
    gameUi_.DestroyStaging();
    TearDownWidgets();
    tenvo::item::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    HudWidgetFixture::TearDown();
  }

  // One HUD frame: the machine, then the lists and the item menu, as the HUD steps them.
  void Frame() {
    hud_.machine.Update(kFrame);
    hud_.state = hud_.machine.lastRun;
    for (SkillSelectCommand* list : hud_.skillLists) list->Update(kFrame);
    hud_.itemMenu->Update(kFrame);
    ui_->Update(kFrame);
    ReleaseAll();
  }
  // The chara's turn in command selection, its entry run.
  void Select() {
    hud_.FillSkillLists(chara_);
    hud_.command = Hud::Command{};
    hud_.machine.Reset(Hud::kStateCommandSelect);
    Frame();
    ForgetPlayed();
  }
  int32_t State() const { return hud_.machine.stack[hud_.machine.depth].requested; }
  void Flag(uint32_t flag, bool set) {
    if (set) {
      scripts_->SetScenarioFlag(flag);
    } else {
      scripts_->ClearScenarioFlag(flag);
    }
  }
  void SetShortcutsOff(bool off) {
    uint8_t& options = save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kMenuOptionsOffset];
    options = off ? static_cast<uint8_t>(options | tenvo::ui::MessageLogHelp::kOneKeyShortcutsOff)
                  : static_cast<uint8_t>(options & ~tenvo::ui::MessageLogHelp::kOneKeyShortcutsOff);
  }
  // Item 40 of the level-experience effect, owned.
  void LoadExperienceItem() {
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                   {table_test::Row().U32(0, 40).Flags(8, "B").U8(25, 1).U16(44, ItemMenu::kEffectLevelExperience).U32(184, 9).Str(200, "tome")},
                   {}}});
    save_->GetItemRecord(40)->count = 2;
  }
  // From state 5 through the sub-command's item key to the item decided in the list.
  void ChooseTheItem() {
    Select();
    Ext(kItem, kFresh);
    ASSERT_NO_FATAL_FAILURE(Frame());  // one-key item: into the sub-command
    Frame();                           // the sub-command opens the item menu
    ASSERT_EQ(State(), Hud::kStateItemSelect);
    for (int i = 0; i < 20 && hud_.itemMenu->list.GetState() != ItemMenu::kStateSelect; ++i) Frame();
    Action(kConfirm, kFresh);
    Frame();
    Frame();
    ASSERT_EQ(State(), Hud::kStateItemTarget);
    SkillSelectCommand* list = hud_.skillLists[SkillSelectCommand::kModeItem];
    for (int i = 0; i < 20 && list->GetState() != SkillSelectCommand::kStateInput; ++i) Frame();
    ASSERT_EQ(list->GetState(), SkillSelectCommand::kStateInput);
  }
  void TargetAtLevel(int32_t level) {
    monster_->GetObject()->GetStatus()->level = level;
    chara_->targets.Clear();
    chara_->targets.Add(tenvo::battle::TargetEntry{monster_, 0, 1});
  }

  tenvo::ui::Manager gameUi_;
  tenvo::item::Manager items_;
  tenvo::battle::Chara* chara_ = nullptr;
  tenvo::battle::Chara* monster_ = nullptr;
};

TEST_F(HudCommandsTest, RestrictedKeysShowTheirNoticeAndTheOverdriveOnlyNoticeComesFirst) {
  const struct {
    const char* what;
    std::vector<uint32_t> flags;
    int32_t key;
    int32_t notice;
  } cases[] = {
      {"attack under 77 and 76", {77, 76}, kAttack, 20},
      {"arts under 77 and 76", {77, 76}, kArts, 20},
      {"craft under 77 and 76", {77, 76}, kCraft, 20},
      {"sub-command under 77 and 76", {77, 76}, kSubCommand, 20},
      {"attack under 76", {76}, kAttack, 19},
      {"attack under 86", {86}, kAttack, 17},
      {"arts under 87", {87}, kArts, 18},
      {"arts under 75", {75}, kArts, 16},
      {"craft under 75", {75}, kCraft, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t flag : c.flags) Flag(flag, true);
    Select();
    Ext(c.key, kFresh);
    Frame();
    EXPECT_EQ(State(), c.notice);
    // The notice's entry: the sign up, then back to the selection once the message has closed.
    Frame();
    EXPECT_EQ(hud_.machine.GetCurrentState(), c.notice);
    EXPECT_EQ(State(), Hud::kStateCommandSelect);
    for (uint32_t flag : c.flags) Flag(flag, false);
  }
}

TEST_F(HudCommandsTest, TheAttackKeyWinsTheFrameAndASealedAttackSoundsItsRefusal) {
  Select();
  Ext(kAttack, kFresh);
  Ext(kArts, kFresh);
  Frame();
  EXPECT_EQ(hud_.command.kind, 3u);
  EXPECT_EQ(hud_.command.skill, chara_->GetAttackSkill());
  EXPECT_EQ(State(), Hud::kStateCommandSelect);

  // Too little CP for the attack: nothing happens.
  chara_->GetObject()->cp = 30;
  Select();
  Ext(kAttack, kFresh);
  Frame();
  EXPECT_EQ(hud_.command.kind, 0u);
  EXPECT_EQ(Played(), std::vector<std::string>{});
  // A sealed attack sounds the refusal.
  chara_->GetObject()->cp = 100;
  chara_->GetObject()->conditions.Add(6, 100, 3, 0);
  Ext(kAttack, kFresh);
  Frame();
  EXPECT_EQ(hud_.command.kind, 0u);
  EXPECT_EQ(Played(), std::vector<std::string>{"se10019"});
}

TEST_F(HudCommandsTest, TheSubCommandNeedsTheSubInfoClosedAndGuardsWithoutTheShortcut) {
  Select();
  hud_.subInfoOpen = true;
  Ext(kSubCommand, kFresh);
  Frame();
  EXPECT_EQ(State(), Hud::kStateCommandSelect);
  hud_.subInfoOpen = false;

  // With the shortcuts off the guard and item keys do nothing in the selection.
  SetShortcutsOff(true);
  for (int32_t key : {kGuard, kItem}) {
    Ext(key, kFresh);
    Frame();
    EXPECT_EQ(State(), Hud::kStateCommandSelect) << key;
    EXPECT_EQ(hud_.guardRequest + hud_.itemRequest, 0) << key;
  }
  // A pad button is no one-key shortcut either.
  SetShortcutsOff(false);
  ExtPad(kGuard, kFresh);
  Frame();
  EXPECT_EQ(State(), Hud::kStateCommandSelect);

  // Held, the sub-command opens and previews the guard row; its guard key still guards.
  SetShortcutsOff(true);
  Ext(kSubCommand, kFresh);
  Frame();
  ASSERT_EQ(State(), Hud::kStateSubCommand);
  Ext(kSubCommand, kFresh);
  Frame();
  EXPECT_EQ(hud_.command.skill, Row(63));
  EXPECT_EQ(Played(), std::vector<std::string>{"se10027"});
  Ext(kSubCommand, kFresh);
  ExtPad(kGuard, kFresh);
  Frame();
  EXPECT_EQ(hud_.command.kind, 2u);
  // Let go, the sub-command ends.
  hud_.command = Hud::Command{};
  Frame();
  EXPECT_EQ(State(), Hud::kStateCommandSelect);
}

TEST_F(HudCommandsTest, AnSCraftShowsTheBonusAndTheWeakMarkTakesItsBand) {
  tenvo::datatable::SkillParam sCraft{};
  sCraft.id = 70;
  sCraft.kind = 3;
  sCraft.effects[0].id = 1;
  chara_->GetObject()->sCraftRatio = 150;
  // A preview restarts the enemy panel's long look, with a skill as without one.
  tenvo::battle::EnemyInfoPanel panel(nullptr, nullptr);
  hud_.enemyInfoPanel = &panel;
  panel.dwellTimer = 4.5f;
  hud_.PreviewSkill(&sCraft);
  EXPECT_EQ(panel.previewSkill, &sCraft);
  EXPECT_FLOAT_EQ(panel.dwellTimer, 0.0f);
  panel.dwellTimer = 4.5f;
  hud_.PreviewSkill(nullptr);
  EXPECT_FLOAT_EQ(panel.dwellTimer, 0.0f);
  hud_.enemyInfoPanel = nullptr;
  hud_.PreviewSkill(&sCraft);
  EXPECT_EQ(hud_.command.skill, &sCraft);
  EXPECT_FALSE(hud_.damageBonus.root->IsHidden());
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(hud_.damageBonus.num)->GetText(), "1.5");
  hud_.PreviewSkill(nullptr);
  EXPECT_TRUE(hud_.damageBonus.root->IsHidden());

  // The arts list's strongest weakness of the target colours the mark.
  tenvo::datatable::SkillParam art{};
  art.kind = 4;
  art.element = 2;
  art.effects[0].id = 1;
  hud_.skillLists[SkillSelectCommand::kModeArts]->arts.PushBack(&art);
  tenvo::datatable::StatusParam row = *monster_->actor->statusParam;
  monster_->actor->statusParam = &row;
  battles_.targetCursor.target = monster_->actor;
  for (const auto& [efficacy, green] : {std::pair<uint16_t, float>{249, 228.0f / 255.0f}, {250, 136.0f / 255.0f}}) {
    std::memcpy(reinterpret_cast<uint8_t*>(&row) + 348 + 2 * 2, &efficacy, sizeof efficacy);
    hud_.UpdateWeakMark();
    EXPECT_FALSE(hud_.weakItem->IsHidden()) << efficacy;
    EXPECT_FLOAT_EQ(hud_.weakItem->color.current.y, green) << efficacy;
  }
  // Without a target the mark keeps its colour.
  battles_.targetCursor.target = nullptr;
  hud_.UpdateWeakMark();
  EXPECT_FALSE(hud_.weakItem->IsHidden());
  EXPECT_FLOAT_EQ(hud_.weakItem->color.current.y, 136.0f / 255.0f);
  monster_->actor->statusParam = nullptr;
}

TEST_F(HudCommandsTest, AnExperienceItemOnTargetsBelowTheCapIsUsedAtOnce) {
  LoadExperienceItem();
  ASSERT_NO_FATAL_FAILURE(ChooseTheItem());
  TargetAtLevel(119);
  Action(kConfirm, kFresh);
  Frame();
  Frame();
  EXPECT_EQ(hud_.command.kind, 7u);
  EXPECT_EQ(State(), Hud::kStateCommandSelect);
}

TEST_F(HudCommandsTest, AtTheCapTheQuestionAsksAndNoOrAnEmptyQuestionReopensTheList) {
  LoadExperienceItem();
  const struct {
    const char* what;
    bool empty;
  } cases[] = {{"no", false}, {"a question without rows", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(ChooseTheItem());
    TargetAtLevel(120);
    ForgetPlayed();
    Action(kConfirm, kFresh);
    Frame();
    Frame();
    ASSERT_EQ(State(), Hud::kStateItemConfirm);
    const std::vector<std::string> played = Played();
    EXPECT_NE(std::find(played.begin(), played.end(), "se10021"), played.end());
    tenvo::ui::Menu* question = gameUi_.GetMenu(0);
    ASSERT_NE(question, nullptr);
    if (c.empty) {
      question = gameUi_.CreateMenu(0, 2, 24, 0);
    } else {
      question->SetCursorIndex(1, 0, false);
    }
    question->decided = true;
    Frame();
    EXPECT_EQ(hud_.command.kind, 0u);
    EXPECT_EQ(State(), Hud::kStateItemSelect);
    // Reopened on the item decided last.
    EXPECT_EQ(hud_.itemMenu->list.CursorItem()->id, 40u);
    for (int i = 0; i < 20 && hud_.itemMenu->list.GetState() != ItemMenu::kStateSelect; ++i) Frame();
    gameUi_.DestroyStaging();
  }
}

TEST_F(HudCommandsTest, CancelsStepBackThroughTheTargetsTheListAndTheSubCommand) {
  LoadExperienceItem();
  ASSERT_NO_FATAL_FAILURE(ChooseTheItem());
  Ext(25, kFresh);
  Frame();
  Frame();
  EXPECT_EQ(State(), Hud::kStateItemSelect);
  for (int i = 0; i < 20 && hud_.itemMenu->list.GetState() != ItemMenu::kStateSelect; ++i) Frame();
  // The list's cancel goes back to the sub-command, which stays while its key is held.
  Ext(25, kFresh);
  Frame();
  Ext(kSubCommand, kFresh);
  Frame();
  EXPECT_EQ(State(), Hud::kStateSubCommand);
  Ext(kSubCommand, kFresh);
  Frame();
  EXPECT_EQ(hud_.machine.GetCurrentState(), Hud::kStateSubCommand);
  Frame();
  EXPECT_EQ(State(), Hud::kStateCommandSelect);
}

// A cancel at the item's targets while the list still closes is kept: the HUD waits in the item
// state, the list opens again on the item decided as soon as its close ends, and a second cancel
// reaches the sub-command.
TEST_F(HudCommandsTest, ACancelWhileTheItemListClosesReopensItOnTheDecidedItem) {
  LoadExperienceItem();
  Select();
  Ext(kItem, kFresh);
  Frame();
  Frame();
  ASSERT_EQ(State(), Hud::kStateItemSelect);
  for (int i = 0; i < 20 && hud_.itemMenu->list.GetState() != ItemMenu::kStateSelect; ++i) Frame();
  Action(kConfirm, kFresh);
  Frame();
  Frame();
  ASSERT_EQ(State(), Hud::kStateItemTarget);
  ASSERT_EQ(hud_.itemMenu->list.GetState(), ItemMenu::kStateClose);
  const tenvo::datatable::ItemTableData* decided = hud_.itemMenu->list.decidedItem;
  ASSERT_NE(decided, nullptr);
  for (int i = 0; i < 4; ++i) Frame();
  Ext(25, kFresh);
  Frame();
  // No bounce back to the targets while the list closes and opens again.
  for (int i = 0; i < 40 && hud_.itemMenu->list.GetState() != ItemMenu::kStateSelect; ++i) {
    Frame();
    ASSERT_EQ(State(), Hud::kStateItemSelect) << i;
  }
  ASSERT_EQ(hud_.itemMenu->list.GetState(), ItemMenu::kStateSelect);
  EXPECT_EQ(hud_.itemMenu->list.CursorItem(), decided);
  Ext(25, kFresh);
  Frame();
  for (int i = 0; i < 20 && State() == Hud::kStateItemSelect; ++i) Frame();
  EXPECT_EQ(State(), Hud::kStateSubCommand);
}

// The page reads its key through the script manager's application link.
bool gEnemyInfoKey = false;
uint8_t EnemyInfoKey(int32_t action) { return gEnemyInfoKey && action == kEnemyInfo ? 0x7 : 0; }

TEST_F(HudCommandsTest, EnemyInformationOpensOnAMonsterFromTheSelectionOnly) {
  scripts_->application.extActionInput = EnemyInfoKey;
  gEnemyInfoKey = true;
  battles_.targetCursor.target = chara_->actor;
  Select();
  Ext(kEnemyInfo, kFresh);
  Frame();
  EXPECT_EQ(hud_.enemyInfo, nullptr);
  battles_.targetCursor.target = monster_->actor;
  for (uint32_t flag : {75u, 76u, 77u, 86u, 87u}) {
    Flag(flag, true);
    Ext(kEnemyInfo, kFresh);
    Frame();
    EXPECT_EQ(hud_.enemyInfo, nullptr) << flag;
    Flag(flag, false);
  }
  // Not from the craft list.
  hud_.skillLists[SkillSelectCommand::kModeCraft]->crafts.PushBack(Row(100));
  hud_.machine.Reset(Hud::kStateCraftSelect);
  Frame();
  Frame();
  EXPECT_EQ(hud_.enemyInfo, nullptr);
  EXPECT_EQ(hud_.machine.GetCurrentState(), Hud::kStateCraftSelect);
  Select();
  // The craft list's opening let the target go.
  battles_.targetCursor.target = monster_->actor;
  Ext(kEnemyInfo, kFresh);
  Frame();
  ASSERT_NE(hud_.enemyInfo, nullptr);
  EXPECT_EQ(hud_.machine.depth, 1);
  EXPECT_EQ(State(), Hud::kStateEnemyInfo);
  // Once the page has released itself the selection resumes below it.
  gEnemyInfoKey = false;
  hud_.ReleaseEnemyInfo();
  Frame();
  Frame();
  EXPECT_EQ(hud_.machine.depth, 0);
  EXPECT_EQ(hud_.machine.GetCurrentState(), Hud::kStateCommandSelect);
  scripts_->application.extActionInput = nullptr;
}

TEST_F(HudCommandsTest, TheListsOpenOnTheSkillEachCharaActedWithLast) {
  hud_.RememberSkill(chara_->chrId, 70);
  hud_.RememberSkill(99, 100);
  Select();
  SkillSelectCommand* crafts = hud_.skillLists[SkillSelectCommand::kModeCraft];
  crafts->crafts.PushBack(Row(100));
  crafts->crafts.PushBack(Row(70));
  Ext(kCraft, kFresh);
  Frame();
  Frame();
  ASSERT_EQ(crafts->GetState(), SkillSelectCommand::kStateOpening);
  ASSERT_EQ(crafts->GetRowCount(), 2);
  EXPECT_EQ(static_cast<SkillSelectCommand::MenuItem*>(crafts->GetCursorItem())->skill->id, 70);
  EXPECT_EQ(hud_.RememberedSkill(99), 100);
  EXPECT_EQ(hud_.RememberedSkill(5), 0);
}

}  // namespace
}  // namespace battleflow_hud_commands_test
