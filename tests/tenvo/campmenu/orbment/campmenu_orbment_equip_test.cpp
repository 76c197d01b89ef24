// Setting quartz on the orbment page opened from the camp hub: the preview before a decision, set
// and remove with their sound and hook, the refusals with their messages, taking a quartz from
// another member (and giving it back when the set fails), moving it within the orbment, and the
// automatic equip's slot order and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "campmenu/orbment/campmenu_orbment_quartz_lists.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "core/ui/ui_item.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_status_panel.h"

namespace campmenu_orbment_equip_test {
namespace {

using campmenu_test::CampGameFixture;
using campmenu_test::kUntouched;
using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::OrbmentMenu;
using QuartzRow = OrbmentMenu::QuartzSelectMenu::ListMenuItem;
using WearerRow = OrbmentMenu::CharaListMenu::ListMenuItem;
using Slots = std::array<uint32_t, 6>;

constexpr int32_t kHero = 7;
constexpr int32_t kMage = 8;
constexpr int32_t kNextTab = 30;     // "menu_tab_next"
constexpr int32_t kAutoEquipKey = 76;  // "menu_action3"
constexpr uint32_t kHookChara = 18;
constexpr uint32_t kHookCalls = 19;

// A quartz item row: STR, ATS and SPD bonuses, auto-equip priority, next tier, stack limit.
struct QuartzSpec {
  uint32_t id;
  int32_t str = 0, ats = 0, spd = 0;
  int32_t priority = 0;
  uint32_t next = 0;
  uint32_t stack = 9;
};
Row QuartzItem(const QuartzSpec& q) {
  return Row()
      .U32(0, q.id)
      .U32(4, 0xFFFF)
      .U8(24, 18)
      .U8(30, 1)
      .I32(136, q.str)
      .I32(144, q.ats)
      .I32(176, q.spd)
      .U32(184, q.stack)
      .Str(200, "quartz" + std::to_string(q.id))
      .I32(216, q.priority)
      .I32(220, static_cast<int32_t>(q.id))
      .U32(224, q.next);
}

// The orbment's quartz rows: the group and its limits ("S" once per orbment, "L" once per line)
// and what it gives of element 1.
Row QuartzParamRow(uint32_t id, uint8_t group = 0, const char* limits = "", uint8_t element1 = 0) {
  return Row().U16(0, static_cast<uint16_t>(id)).U8(2, group).Flags(8, limits).U8(30, element1);
}

// A slot row: line (0xFF the centre), position, and whether the table opens it from the start
// (which only a new game's slot command reads; the slot's open state is the record's).
Row SlotRow(int32_t chrId, uint8_t line, uint8_t position, uint8_t fromStart = 0) {
  return Row().I32(0, chrId).U8(4, line).U8(5, position).U8(7, fromStart);
}

class OrbmentEquipTest : public CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020, 10022, 40388});
    std::string error;
    for (const char* name : {"camp_orbment", "status_window", "status_list", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Str(32, "hero"), Row().Str(0, "mage").Str(32, "mage")});
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "mage", "", 2)});
    const int16_t cost = 10;
    LoadRows(tenvo::datatable::kHolderSkill, "SkillParam", sizeof(tenvo::datatable::SkillParam),
             {Row().U16(0, 40).U16(2, tenvo::datatable::kNoSkillOwner).U8(16, 4).U8(17, 1).Bytes(136, &cost, 2).Str(152, "art40")});
    // The hero: the centre, line 0 (slots 1, 2) and line 1 (slots 3-5). The mage: the centre,
    // lines 0 and 1 of two slots each, line 0 listed first by its second slot.
    ASSERT_NO_FATAL_FAILURE(LoadOrbments(0));
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                   {QuartzItem({310, 0, 0, 0, 0, 0, 99999}), QuartzItem({500, 10, 0, 0, 1}), QuartzItem({501, 0, 0, 5, 5}),
                    QuartzItem({502}), QuartzItem({503}), QuartzItem({504}), QuartzItem({505}),
                    QuartzItem({506, 0, 10, 0, 2}), QuartzItem({510, 0, 0, 0, 0, 511}), QuartzItem({511, 0, 0, 0, 0, 512}),
                    QuartzItem({512}), QuartzItem({520, 0, 0, 0, 0, 0, 1})},
                   {}}});
    std::vector<Row> texts;
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"TXT_CAMP_ORBMENT_REMOVE_ITEM_MAX", "Full"},
             {"TXT_CAMP_ORBMENT_EQUIP_SAME_TYPE", "Same"},
             {"TXT_CAMP_ORBMENT_EQUIP_BLADE_SHIELD", "Line"},
             {"TXT_CAMP_ORBMENT_CHANGE_CHOICES", "Take %s's <I%d>%s %n?"},
             {"TXT_CAMP_ORBMENT_REMOVE_CHOICES", "Move <I%d>%s?"},
             {"TXT_CAMP_ORBMENT_AUTO_EQUIP", "Choose"},
             {"TXT_YES", "Yes"},
             {"TXT_NO", "No"}}) {
      texts.push_back(Row().Str(0, key).Str(8, text));
    }
    LoadSections(tenvo::datatable::kHolderText, {{"TextTableData", 16, texts, {}}});
    tenvo::fieldmap::Party& party = Field().parties[0];
    party.Clear();
    uint32_t slot = 1;
    for (int32_t chrId : {kHero, kMage}) {
      party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, 0};
      tenvo::battle::Status& record = save_->roster[slot++];
      record.chrId = static_cast<uint16_t>(chrId);
      record.level = 1;
      record.hp = record.maxHp = 1000;
      std::fill(std::begin(record.slotLevel), std::end(record.slotLevel), 1);
    }
    party.memberLimit = 2;
    Field().partyIndex = 0;
    for (uint32_t work = 8; work < 20; ++work) Scripts()->SetGlobalWork(work, Int(kUntouched));
    Scripts()->SetGlobalWork(kHookCalls, Int(0));
  }
  // The hero: the centre (open from the start by the table when `heroCentreFromStart`), line 0
  // (slots 1, 2) and line 1 (slots 3-5). The mage: the centre, lines 0 and 1 of two slots each,
  // line 0 listed first by its second slot.
  void LoadOrbments(uint8_t heroCentreFromStart) {
    std::vector<Row> slots = {SlotRow(kHero, 0xFF, 0, heroCentreFromStart),
                              SlotRow(kHero, 0, 1),    SlotRow(kHero, 0, 2),
                              SlotRow(kHero, 1, 1),    SlotRow(kHero, 1, 2), SlotRow(kHero, 1, 3),
                              SlotRow(kMage, 0xFF, 0), SlotRow(kMage, 1, 2), SlotRow(kMage, 1, 1),
                              SlotRow(kMage, 0, 1),    SlotRow(kMage, 0, 2), SlotRow(kMage, 2, 1)};
    std::vector<Row> params = {QuartzParamRow(500, 0, "", 2), QuartzParamRow(502, 1, "S"), QuartzParamRow(503, 1, "S"),
                               QuartzParamRow(504, 2, "L"),    QuartzParamRow(505, 2, "L"), QuartzParamRow(310)};
    for (uint32_t id : {501u, 506u, 510u, 511u, 512u, 520u}) params.push_back(QuartzParamRow(id));
    LoadSections(tenvo::datatable::kHolderOrbment, {{"OrbmentSlotParam", 32, slots, {}},
                                                    {"QuartzParam", 40, params, {}},
                                                    {"ArtsParam", 16, {Row().I32(0, 40).U8(4, 2)}, {}}});
  }
  void Step() {
    camp_->UpdateMenus(campmenu_test::kFrameTime);
    gameUi_->Update(campmenu_test::kFrameTime);
    ui_.Update(campmenu_test::kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  }
  OrbmentMenu* Page() const { return camp_ != nullptr ? static_cast<OrbmentMenu*>(CampFixture::Page(CampMenu::kPageOrbment)) : nullptr; }
  int32_t PageState() const { return Page() != nullptr ? Page()->GetState() : -1; }
  bool RunUntilPage(int32_t state) {
    for (int i = 0; i < 90 && PageState() != state; ++i) Step();
    return PageState() == state;
  }
  void OpenOnQuartz() {
    OpenCamp(10, nullptr, false);
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
    Step();
    ClearSoundEffects();
  }
  void Press(int32_t extAction) {
    Ext(extAction, kFresh);
    Step();
  }
  void Confirm() {
    Action(campmenu_test::kConfirm, kFresh);
    Step();
  }
  static void MoveTo(tenvo::ui::ListMenuBase* list, int32_t row) {
    if (row != list->cursorIndex) list->MoveCursor(row - list->cursorIndex, false);
  }
  // The view's cursor on the slot, decided: the quartz list of the slot taking input.
  void OpenSlot(int32_t slot) {
    Page()->view->cursorSlot = slot;
    Confirm();
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot)) << slot;
    Step();
  }
  // The quartz list's cursor onto the quartz's row (0: the remove row).
  void PickQuartz(uint32_t id) {
    const auto& rows = Page()->quartzList->rows;
    for (uint64_t i = 0; i < rows.GetCount(); ++i) {
      const auto* row = static_cast<const QuartzRow*>(rows[i]);
      if (row->IsRemoveRow() ? id == 0 : row->row->id == id) {
        MoveTo(Page()->quartzList, static_cast<int32_t>(i));
        ClearSoundEffects();
        return;
      }
    }
    ADD_FAILURE() << "no quartz row of " << id;
  }
  // The quartz row decided; frames until the list is back after the one-frame change.
  void DecideRow() {
    Confirm();
    for (int i = 0; i < 5 && PageState() == OrbmentMenu::kStateSlot; ++i) Step();
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
  }
  tenvo::ui::Menu* Choice() const { return gameUi_->GetMenu(0); }
  bool WaitForChoice() {
    for (int i = 0; i < 60 && (Choice() == nullptr || !Choice()->inputEnabled); ++i) Step();
    return Choice() != nullptr && Choice()->inputEnabled;
  }
  void Answer(int32_t row) {
    ASSERT_TRUE(WaitForChoice());
    MoveTo(Choice(), row);
    ClearSoundEffects();
    Confirm();
  }
  std::string MessageText() const {
    const tenvo::ui::Message* message = gameUi_->FindMessage();
    return message != nullptr && message->GetText() != nullptr ? message->GetText() : "";
  }
  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  static Slots QuartzOf(const tenvo::battle::Status& record) {
    Slots out{};
    std::copy(std::begin(record.quartz), std::end(record.quartz), out.begin());
    return out;
  }
  int64_t Played(int32_t id) {
    const std::vector<int32_t> sounds = SoundEffects();
    return std::count(sounds.begin(), sounds.end(), id);
  }
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }
  uint32_t Owned(uint32_t id) { return save_->GetItemCount(id); }
  static bool HasArt(const tenvo::battle::Status& record, uint16_t art) {
    return std::find(std::begin(record.arts), std::end(record.arts), art) != std::end(record.arts);
  }
};

TEST_F(OrbmentEquipTest, ThePreviewShowsTheArtsBeforeASetThatMovesTheQuartzWithItsSoundAndHook) {
  Own(500, 1);
  OpenOnQuartz();
  OpenSlot(1);
  PickQuartz(500);
  // The panel's copy holds the quartz and the art it gives; the record is untouched.
  tenvo::ui::StatusPanel* panel = Page()->statusPanel;
  EXPECT_EQ(panel->baseStatus.quartz[1], 500u);
  EXPECT_TRUE(HasArt(panel->baseStatus, 40));
  EXPECT_EQ(Hero().quartz[1], 0u);
  EXPECT_FALSE(HasArt(Hero(), 40));
  EXPECT_EQ(Work(kHookCalls), 0);

  DecideRow();
  EXPECT_EQ(Hero().quartz[1], 500u);
  EXPECT_TRUE(HasArt(Hero(), 40));
  EXPECT_EQ(Owned(500), 0u);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10022});
  EXPECT_EQ(Work(kHookChara), kHero);
  EXPECT_EQ(Work(kHookCalls), 1);
  EXPECT_EQ(panel->baseStatus.quartz[1], 500u) << "the panel shows the record again";

  // The remove row takes it back; for the now empty slot it changes nothing and runs no hook.
  for (int32_t pass = 0; pass < 2; ++pass) {
    PickQuartz(0);
    DecideRow();
    EXPECT_EQ(Hero().quartz[1], 0u) << pass;
    EXPECT_EQ(Owned(500), 1u) << pass;
    EXPECT_EQ(SoundEffects(), pass == 0 ? std::vector<int32_t>{10022} : std::vector<int32_t>{}) << pass;
    EXPECT_EQ(Work(kHookCalls), 2) << pass;
  }
}

TEST_F(OrbmentEquipTest, RefusalsShowTheirMessageFirstAndChangeNothing) {
  struct Case {
    const char* name;
    Slots worn;
    int32_t slot;
    uint32_t pick;
    const char* message;
    int32_t state;
  };
  const Case cases[] = {
      // The slot's quartz at its stock limit: its row's limit, or the sepith limit for 310-317;
      // checked before anything else, also for a quartz the slot would refuse anyway.
      {"row limit", {0, 520, 0, 0, 0, 0}, 1, 500, "Full", OrbmentMenu::kStateMessageStockFull},
      {"sepith limit", {0, 310, 0, 0, 0, 0}, 1, 500, "Full", OrbmentMenu::kStateMessageStockFull},
      {"full before same type", {0, 520, 502, 0, 0, 0}, 1, 503, "Full", OrbmentMenu::kStateMessageStockFull},
      {"same type", {0, 0, 502, 0, 0, 0}, 1, 503, "Same", OrbmentMenu::kStateMessageSameType},
      {"same line", {0, 0, 504, 0, 0, 0}, 1, 505, "Line", OrbmentMenu::kStateMessageBladeShield},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(c.worn.begin(), c.worn.end(), Hero().quartz);
    Own(500, 1);
    Own(503, 1);
    Own(505, 1);
    Own(520, 1);
    save_->counters[0] = 99999;
    Scripts()->SetGlobalWork(kHookCalls, Int(0));
    OpenOnQuartz();
    OpenSlot(c.slot);
    PickQuartz(c.pick);
    Confirm();
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
    Step();
    EXPECT_EQ(PageState(), c.state);
    EXPECT_EQ(MessageText(), c.message);
    gameUi_->FindMessage()->Close();
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
    EXPECT_EQ(QuartzOf(Hero()), c.worn);
    EXPECT_EQ(Owned(c.pick), 1u);
    EXPECT_TRUE(Page()->quartzList->inputEnabled);
    EXPECT_EQ(Work(kHookCalls), 1);
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
  }
}

TEST_F(OrbmentEquipTest, AQuartzTakenFromItsWearerGoesBackWhenTheSetFails) {
  Mage().quartz[3] = 500;  // owned by nobody else
  OpenOnQuartz();
  OpenSlot(1);
  PickQuartz(500);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateWearer));
  Step();
  const auto pickMage = [this] {
    const auto& rows = Page()->wearerList->rows;
    for (uint64_t i = 0; i < rows.GetCount(); ++i) {
      if (static_cast<const WearerRow*>(rows[i])->chrId == static_cast<uint32_t>(kMage)) {
        MoveTo(Page()->wearerList, static_cast<int32_t>(i));
        return;
      }
    }
    ADD_FAILURE() << "no wearer row";
  };
  pickMage();
  Confirm();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateTakeFromWearer));
  Step();
  EXPECT_EQ(MessageText().find("Take Mage's <I"), 0u) << MessageText();
  EXPECT_NE(MessageText().find(">quartz500"), std::string::npos) << MessageText();
  // The hero's slot closes while the question is open: the set fails after the wearer let go.
  Hero().slotLevel[1] = 0;
  Answer(0);
  Step();
  EXPECT_EQ(Mage().quartz[3], 500u);
  EXPECT_EQ(Hero().quartz[1], 0u);
  EXPECT_EQ(Owned(500), 0u);
  EXPECT_EQ(Played(10019), 1);
  EXPECT_EQ(Played(10022), 0);
  EXPECT_EQ(Work(kHookCalls), 1);

  // With the slot open again "yes" moves it.
  Hero().slotLevel[1] = 1;
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
  Step();
  PickQuartz(500);
  Confirm();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateWearer));
  Step();
  pickMage();
  Confirm();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateTakeFromWearer));
  Answer(0);
  Step();
  EXPECT_EQ(Mage().quartz[3], 0u);
  EXPECT_EQ(Hero().quartz[1], 500u);
  EXPECT_EQ(Owned(500), 0u);
  EXPECT_EQ(Played(10022), 1);
  EXPECT_EQ(Played(10019), 0);
  EXPECT_EQ(Work(kHookCalls), 2);
}

TEST_F(OrbmentEquipTest, AQuartzInAnotherSlotMovesWithOneSoundAndOneHook) {
  Hero().quartz[3] = 500;
  OpenOnQuartz();
  OpenSlot(1);
  PickQuartz(500);
  // The preview empties the other slot.
  EXPECT_EQ(Page()->statusPanel->baseStatus.quartz[3], 0u);
  EXPECT_EQ(Page()->statusPanel->baseStatus.quartz[1], 500u);
  Confirm();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateMoveQuartz));
  Step();
  EXPECT_NE(MessageText().find(">quartz500?"), std::string::npos) << MessageText();
  // "No" keeps it where it was.
  Answer(1);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
  EXPECT_EQ(QuartzOf(Hero()), (Slots{0, 0, 0, 500, 0, 0}));
  EXPECT_EQ(Work(kHookCalls), 1);
  Step();
  PickQuartz(500);
  Confirm();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateMoveQuartz));
  Answer(0);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
  EXPECT_EQ(QuartzOf(Hero()), (Slots{0, 500, 0, 0, 0, 0}));
  EXPECT_EQ(Owned(500), 0u);
  EXPECT_EQ(Played(10022), 1);
  EXPECT_EQ(Played(10019), 0);
  EXPECT_EQ(Work(kHookCalls), 2);
}

TEST_F(OrbmentEquipTest, WithoutASlotUnderTheViewsCursorTheDecidedSlotKeepsTheList) {
  OpenOnQuartz();
  OpenSlot(2);
  EXPECT_EQ(Page()->decidedSlot, 2);
  EXPECT_EQ(Page()->quartzList->slot, 2u);
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
  // The view lost its slot: the decided slot stays and the list is built for it.
  Page()->decidedSlot = 2;
  Page()->view->cursorSlot = -1;
  Page()->stateMachine.ChangeState(OrbmentMenu::kStateSlotEnter);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
  EXPECT_EQ(Page()->decidedSlot, 2);
  ASSERT_NE(Page()->quartzList, nullptr);
  EXPECT_EQ(Page()->quartzList->slot, 2u);
}

TEST_F(OrbmentEquipTest, AutoEquipFillsTheCentreThenTheHeaviestLineInLineOrder) {
  OpenOnQuartz();
  struct Case {
    int32_t chara;
    uint32_t centre;  // the quartz already in slot 0
    int32_t expected;
  };
  // The hero's line 1 outweighs line 0; the mage's lines 0 and 1 weigh the same and line 0
  // (listed as its slot 3) goes first though line 1 has an earlier slot.
  for (const Case& c : {Case{kHero, 0, 0}, Case{kHero, 520, 3}, Case{kMage, 520, 3}}) {
    SCOPED_TRACE(c.chara);
    tenvo::battle::Status& record = c.chara == kHero ? Hero() : Mage();
    std::fill(std::begin(record.quartz), std::end(record.quartz), 0u);
    record.quartz[0] = c.centre;
    Own(500, 1);
    if (Page()->GetChara() != static_cast<uint32_t>(c.chara)) {
      Press(kNextTab);
      ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
      Step();
    }
    ASSERT_TRUE(Page()->AutoEquip(1));
    Slots expected{};
    expected[0] = c.centre;
    expected[static_cast<size_t>(c.expected)] = 500;
    EXPECT_EQ(QuartzOf(record), expected);
  }
  EXPECT_EQ(Page()->PickBalanceQuartz(kHero, 1), 0u) << "nothing owned is left";
  EXPECT_FALSE(Page()->AutoEquip(7));
}

TEST_F(OrbmentEquipTest, ASlotOpenFromTheStartButClosedInItsRecordIsClosedToTheRulesThePageAndAutoEquip) {
  // The hero's centre is open from the start by its table row while its record keeps it closed (a
  // record no new game's slot command has seen): the record's flag decides everywhere.
  ASSERT_NO_FATAL_FAILURE(LoadOrbments(1));
  Hero().slotLevel[0] = 0;
  Own(500, 1);
  EXPECT_EQ(items_.CheckQuartz(kHero, 0, 500), tenvo::item::Manager::kQuartzRefused);
  EXPECT_FALSE(items_.SetOrbmentQuartz(kHero, 0, 500, false));
  EXPECT_EQ(items_.CheckQuartz(kHero, 3, 500), tenvo::item::Manager::kQuartzAllowed);
  OpenOnQuartz();
  Page()->view->cursorSlot = 0;
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(PageState(), OrbmentMenu::kStateQuartz);
  // Automatic equip passes the closed centre by and fills the heaviest line's first slot.
  ASSERT_TRUE(Page()->AutoEquip(1));
  EXPECT_EQ(QuartzOf(Hero()), (Slots{0, 0, 0, 500, 0, 0}));

  // Opened in the record, the centre takes a quartz by hand and is filled first by auto-equip.
  Hero().slotLevel[0] = 1;
  std::fill(std::begin(Hero().quartz), std::end(Hero().quartz), 0u);
  Own(500, 1);
  EXPECT_EQ(items_.CheckQuartz(kHero, 0, 500), tenvo::item::Manager::kQuartzAllowed);
  ASSERT_TRUE(Page()->AutoEquip(1));
  EXPECT_EQ(QuartzOf(Hero()), (Slots{500, 0, 0, 0, 0, 0}));
  ClearSoundEffects();
  Page()->view->cursorSlot = 0;
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_TRUE(RunUntilPage(OrbmentMenu::kStateSlot));
}

TEST_F(OrbmentEquipTest, TheSelectedTabIsMarkedWhileTheQuartzListOrTheAutoEquipDialogIsOpen) {
  OpenOnQuartz();
  tenvo::ui::CharaSelectTab* strip = Page()->charaTab;
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->GetTabCount(), 2);
  const auto marks = [strip] { return std::vector<bool>{strip->tabs[0]->marker, strip->tabs[1]->marker}; };
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  OpenSlot(1);
  EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(strip->IsSelectedMarked());
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));

  // On the second member, the automatic equip's dialog.
  Step();
  Press(kNextTab);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
  Step();
  Press(kAutoEquipKey);
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateAutoEquip));
  Step();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
  ASSERT_TRUE(WaitForChoice());
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
}

// The page over a system script without its two quartz hooks.
class OrbmentEquipWithoutHooksTest : public OrbmentEquipTest {
 protected:
  std::string SystemScript() const override {
    std::string script = campmenu_test::kSystemScript;
    for (const char* hook : {"function OnCampOrbmentEquipQuartz\n", "function OnCampOrbmentAutoEquipStart\n"}) {
      const size_t begin = script.find(hook);
      const size_t end = script.find("function ", begin + 1);
      if (begin != std::string::npos && end != std::string::npos) script.erase(begin, end - begin);
    }
    return script;
  }
};

TEST_F(OrbmentEquipWithoutHooksTest, AMissingQuartzHookIsLoggedAndTheChoiceStands) {
  Own(500, 1);
  OpenOnQuartz();
  OpenSlot(1);
  PickQuartz(500);
  ClearLog();
  DecideRow();
  EXPECT_EQ(Hero().quartz[1], 500u);
  EXPECT_NE(LogText().find("スクリプト関数名が不正 (system.OnCampOrbmentEquipQuartz)"), std::string::npos) << LogText();
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
  Step();
  ClearLog();
  Press(kAutoEquipKey);
  EXPECT_TRUE(RunUntilPage(OrbmentMenu::kStateAutoEquip));
  EXPECT_NE(LogText().find("スクリプト関数名が不正 (system.OnCampOrbmentAutoEquipStart)"), std::string::npos) << LogText();
}

TEST_F(OrbmentEquipTest, EachDialogOptionRunsItsModeAndCancelChangesNothing) {
  struct Case {
    const char* name;
    int32_t row;  // -1: cancel
    Slots expected;
    int32_t sound;
  };
  // Worn: 510 in slot 1 (its tiers 511 then 512 owned for the upgrade); owned: 500 STR, 501 SPD
  // and the highest priority, 506 ATS. A parameter no quartz raises takes the balance pick.
  const Case cases[] = {
      {"upgrade", 0, {0, 512, 0, 0, 0, 0}, 10022},
      {"balance", 1, {501, 510, 0, 506, 500, 0}, 10022},
      {"physical", 2, {500, 510, 0, 501, 506, 0}, 10022},
      {"arts", 3, {506, 510, 0, 501, 500, 0}, 10022},
      {"speed", 4, {501, 510, 0, 506, 500, 0}, 10022},
      {"remove all", 5, {0, 0, 0, 0, 0, 0}, 10022},
      {"cancel", -1, {0, 510, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(std::begin(Hero().quartz), std::end(Hero().quartz), 0u);
    Hero().quartz[1] = 510;
    for (uint32_t id : {500u, 501u, 506u}) Own(id, 1);
    Own(510, 0);
    Own(511, c.row == 0 ? 1 : 0);
    Own(512, c.row == 0 ? 1 : 0);
    Scripts()->SetGlobalWork(kHookCalls, Int(0));
    OpenOnQuartz();
    Press(kAutoEquipKey);
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateAutoEquip));
    Step();
    EXPECT_EQ(MessageText(), "Choose");
    ASSERT_TRUE(WaitForChoice());
    // The header's pages take no clicks while the dialog is open, and take them again after.
    const vrx::ui::Item* headerMain = Page()->header != nullptr ? Page()->header->main : nullptr;
    const auto headerTakesClicks = [headerMain] {
      return headerMain != nullptr && headerMain->mouseControl != nullptr &&
             (headerMain->mouseControl->flags & vrx::ui::kMouseControlDisabled) == 0;
    };
    EXPECT_FALSE(headerTakesClicks());
    ClearSoundEffects();
    if (c.row < 0) {
      Key(campmenu_test::kEscapeKey, kFresh);
      Step();
    } else {
      Answer(c.row);
    }
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateQuartz));
    EXPECT_EQ(QuartzOf(Hero()), c.expected);
    EXPECT_EQ(Played(10022), c.sound == 10022 ? 1 : 0);
    EXPECT_EQ(Work(kHookCalls), 1);
    EXPECT_TRUE(headerTakesClicks());
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
  }
}

}  // namespace
}  // namespace campmenu_orbment_equip_test
