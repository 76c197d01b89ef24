// The equipment page opened from the camp hub over the sample layouts: changing a slot with its
// preview and sound, the refusals, the stock-full message, taking an item over from its wearer,
// the automatic choice's row that empties the accessories, and closing.
#include "campmenu/equip/campmenu_equip_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_lists.h"
#include "core/ui/ui_layout.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_status_panel.h"

namespace campmenu_equip_menu_test {
namespace {

using campmenu_test::CampGameFixture;
using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::EquipMenu;

constexpr int32_t kHero = 7;
constexpr int32_t kMage = 8;
constexpr int32_t kDown = 27;        // "menu_down"
constexpr int32_t kRemoveKey = 74;   // "menu_action1"
constexpr int32_t kAutoEquipKey = 76;  // "menu_action3"

// An equipment row: id, category (11 weapon, 12 and 13 armour, 14 accessory), STR bonus, stack limit.
Row Gear(uint32_t id, uint8_t category, int32_t str = 0, uint32_t stack = 9) {
  return Row()
      .U32(0, id)
      .U32(4, 0xFFFF)
      .U8(24, category)
      .I32(136, str)
      .U32(184, stack)
      .Str(200, "item" + std::to_string(id))
      .I32(220, static_cast<int32_t>(id));
}

class EquipMenuTest : public CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020, 10023, 10024, 10026});
    std::string error;
    for (const char* name : {"camp_equip", "status_window", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Flags(8, "M").Str(32, "hero")});
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "hero", "", 2)});
    std::vector<Row> kinds;
    for (int32_t kind = 8; kind <= 14; ++kind) kinds.push_back(Row().I32(0, kind).Str(8, "kind"));
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                   {Gear(100, 11, 10), Gear(101, 11, 30), Gear(200, 12, 0, 1), Gear(210, 13), Gear(300, 14),
                    Gear(301, 14), Gear(302, 14), Gear(303, 14, 0, 1)},
                   {}},
                  {"ItemKindParam2", 16, kinds, {}}});
    std::vector<Row> texts;
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"TXT_CAMP_EQUIP_REMOVE_ITEM_MAX", "Too many"},
             {"TXT_CAMP_EQUIP_CHANGE_CHOICES", "Take %s's <I%d>%s %n?"},
             {"TXT_CAMP_EQUIP_AUTO_EQUIP", "Choose"},
             {"TXT_YES", "Yes"},
             {"TXT_NO", "No"},
             {"TXT_CAMP_REMOVE_EQUIP", "Take off"},
             {"TXT_CAMP_BACK", "Back"}}) {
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
    }
    Field().partyIndex = 0;
    const uint32_t heroGear[5] = {100, 200, 0, 300, 0};
    for (uint32_t i = 0; i < 5; ++i) Hero().equip[i] = heroGear[i];
    Mage().equip[3] = 302;
    Own(101, 1);
    Own(210, 1);
    Own(301, 1);
    Own(200, 1);  // at its limit of 1: the armour in slot 1 cannot go back
  }
  // One frame of the camp tree, the game UI (its message window and choice menus), the layouts
  // and the loading jobs; the frame's input is let go afterwards.
  void Step() {
    camp_->UpdateMenus(campmenu_test::kFrameTime);
    gameUi_->Update(campmenu_test::kFrameTime);
    ui_.Update(campmenu_test::kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  }
  bool RunUntilHub(int32_t state) {
    for (int i = 0; i < 90 && State() != state; ++i) Step();
    return State() == state;
  }

  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }
  EquipMenu* Equip() const { return camp_ != nullptr ? static_cast<EquipMenu*>(Page(CampMenu::kPageEquip)) : nullptr; }
  int32_t PageState() const { return Equip() != nullptr ? Equip()->GetState() : -1; }

  bool RunUntilPage(int32_t state) {
    for (int i = 0; i < 90; ++i) {
      if (PageState() == state) return true;
      Step();
    }
    return PageState() == state;
  }
  void OpenOnEquip() {
    OpenCamp(CampMenu::kPageEquip, nullptr, false);
    ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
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
  void Cancel() {
    Key(campmenu_test::kEscapeKey, kFresh);
    Step();
  }
  // The cursor of a list onto `row` as a key move would put it there.
  static void MoveTo(tenvo::ui::ListMenuBase* list, int32_t row) {
    if (row != list->cursorIndex) list->MoveCursor(row - list->cursorIndex, false);
  }
  void SelectSlot(uint32_t slot) { MoveTo(Equip()->slotListA, static_cast<int32_t>(slot)); }
  // The candidate row of the item (0: the remove row).
  int32_t CandidateRow(uint32_t itemId) const {
    const auto& rows = Equip()->itemList->rows;
    for (uint64_t i = 0; i < rows.GetCount(); ++i) {
      const auto* row = static_cast<const EquipMenu::ItemListItem*>(rows[i]);
      if ((row->IsRemoveRow() && itemId == 0) || (!row->IsRemoveRow() && row->row->id == itemId)) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }
  // Slot, then the candidate list open on the item's row.
  void OpenCandidates(uint32_t slot, uint32_t itemId) {
    SelectSlot(slot);
    Step();
    Confirm();
    ASSERT_TRUE(RunUntilPage(EquipMenu::kStateItemSelect)) << slot;
    Step();
    const int32_t row = CandidateRow(itemId);
    ASSERT_GE(row, 0) << itemId;
    MoveTo(Equip()->itemList, row);
    ClearSoundEffects();
  }
  tenvo::ui::Menu* Choice() const { return gameUi_->GetMenu(0); }
  // Frames until the choice menu has faded in and takes input.
  bool WaitForChoice() {
    for (int i = 0; i < 60 && (Choice() == nullptr || !Choice()->inputEnabled); ++i) Step();
    return Choice() != nullptr && Choice()->inputEnabled;
  }
  // The wearer list's cursor onto the member's row.
  void PickWearer(int32_t chrId) {
    const auto& rows = Equip()->charaList->rows;
    for (uint64_t i = 0; i < rows.GetCount(); ++i) {
      if (static_cast<const EquipMenu::CharaListItem*>(rows[i])->chrId == chrId) {
        MoveTo(Equip()->charaList, static_cast<int32_t>(i));
        return;
      }
    }
    ADD_FAILURE() << "no wearer row of " << chrId;
  }
};

TEST_F(EquipMenuTest, ASlotChangesAtTheDecideWithItsSoundAfterThePanelPreviewedIt) {
  OpenOnEquip();
  EXPECT_EQ(Equip()->chrId, static_cast<uint32_t>(kHero));
  EXPECT_EQ(Work(3), 1);
  struct Case {
    uint32_t slot;
    uint32_t item;
    int32_t sound;
  };
  for (const Case& c : {Case{0, 101, 10023}, Case{2, 210, 10024}, Case{4, 301, 10026}}) {
    SCOPED_TRACE(c.slot);
    const uint32_t before = Hero().equip[c.slot];
    OpenCandidates(c.slot, c.item);
    tenvo::ui::StatusPanel* panel = Equip()->frame.panel;
    EXPECT_EQ(panel->baseStatus.equip[c.slot], c.item);
    EXPECT_EQ(Hero().equip[c.slot], before);
    if (c.slot == 0) {
      EXPECT_GT(panel->paramRows[0].shown, Hero().str) << "the stronger weapon's STR";
    }
    Confirm();
    ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
    EXPECT_EQ(Hero().equip[c.slot], c.item);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{c.sound});
    Step();
  }
}

TEST_F(EquipMenuTest, RefusedActionsPlayTheRefusalAndAFullStockShowsItsMessage) {
  OpenOnEquip();
  // The weapon slot is never emptied.
  Press(kRemoveKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(PageState(), EquipMenu::kStateSlotSelect);
  ClearSoundEffects();

  // The armour in slot 1 cannot go back: the message shows and nothing changes.
  SelectSlot(1);
  Step();
  ClearSoundEffects();
  Press(kRemoveKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  Step();
  EXPECT_EQ(PageState(), EquipMenu::kStateStockFullMessage);
  tenvo::ui::Message* message = gameUi_->FindMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->GetText(), "Too many");
  message->Close();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
  EXPECT_EQ(Hero().equip[1], 200u);
  EXPECT_TRUE(Equip()->slotListA->inputEnabled);

  // The candidate already in the slot, and the remove row of an empty slot: the list stays open.
  OpenCandidates(0, 100);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(PageState(), EquipMenu::kStateItemSelect);
  EXPECT_TRUE(Equip()->itemList->inputEnabled);
  Cancel();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
  Step();
  OpenCandidates(2, 0);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(PageState(), EquipMenu::kStateItemSelect);
  EXPECT_TRUE(Equip()->itemList->inputEnabled);
}

TEST_F(EquipMenuTest, AnItemTakenFromItsWearerMovesOnYesAndTheWearerListLeadsBack) {
  OpenOnEquip();
  OpenCandidates(3, 302);  // worn by the mage, owned by nobody
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateCharaSelect));
  Step();
  // Cancel goes back to the candidates, replaying their slide-in.
  Cancel();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateCharaListOut));
  EXPECT_TRUE(Equip()->GetLayout()->IsAnimationClipPlaying("item_list_in"));
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateItemSelect));
  Step();
  // The mage's row, then "no": back to the wearer list.
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateCharaSelect));
  Step();
  PickWearer(kMage);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSwapConfirm));
  ASSERT_TRUE(WaitForChoice());
  MoveTo(Choice(), 1);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateCharaSelect));
  EXPECT_EQ(Mage().equip[3], 302u);
  Step();
  // "Yes": the item moves and the page is back on its slots.
  PickWearer(kMage);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSwapConfirm));
  Step();
  EXPECT_NE(std::string(gameUi_->FindMessage()->GetText()).find("Take Mage's"),
            std::string::npos);
  ASSERT_TRUE(WaitForChoice());
  ClearSoundEffects();
  MoveTo(Choice(), 0);
  Confirm();
  Step();  // the menu decides in the game UI's step, the page acts on the next frame
  ASSERT_FALSE(SoundEffects().empty());
  EXPECT_EQ(SoundEffects().back(), 10024);
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
  EXPECT_EQ(Hero().equip[3], 302u);
  EXPECT_EQ(Mage().equip[3], 0u);
  EXPECT_EQ(save_->GetItemCount(300), 1u);
}

TEST_F(EquipMenuTest, TheMembersOwnItemMovesBetweenItsAccessorySlots) {
  Hero().equip[4] = 302;
  Mage().equip[3] = 0;
  OpenOnEquip();
  OpenCandidates(3, 302);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateCharaSelect));
  Step();
  PickWearer(kHero);
  Step();
  // The preview shows the item leaving slot 4 for slot 3.
  EXPECT_EQ(Equip()->frame.panel->baseStatus.equip[4], 0u);
  EXPECT_EQ(Equip()->frame.panel->baseStatus.equip[3], 302u);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSwapConfirm));
  ASSERT_TRUE(WaitForChoice());
  MoveTo(Choice(), 0);
  Confirm();
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
  EXPECT_EQ(Hero().equip[3], 302u);
  EXPECT_EQ(Hero().equip[4], 0u);
}

TEST_F(EquipMenuTest, TheAutoEquipRowForAccessoriesEmptiesSlotsThreeAndFourOnly) {
  Hero().equip[4] = 303;
  Own(303, 1);  // at its limit: it stays in its slot
  OpenOnEquip();
  Press(kAutoEquipKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateAutoEquipMenu));
  ASSERT_TRUE(WaitForChoice());
  ASSERT_EQ(Choice()->GetRowCount(), 5);
  MoveTo(Choice(), 4);
  ClearSoundEffects();
  Confirm();
  Step();
  ASSERT_FALSE(SoundEffects().empty());
  EXPECT_EQ(SoundEffects().back(), 10024);
  ASSERT_TRUE(RunUntilPage(EquipMenu::kStateSlotSelect));
  EXPECT_EQ(Hero().equip[0], 100u);
  EXPECT_EQ(Hero().equip[1], 200u);
  EXPECT_EQ(Hero().equip[3], 0u);
  EXPECT_EQ(Hero().equip[4], 303u);
  EXPECT_EQ(save_->GetItemCount(300), 1u);
}

TEST_F(EquipMenuTest, ClosingFromASubListAndThroughTheCloseHook) {
  OpenOnEquip();
  OpenCandidates(2, 210);
  Equip()->Close();
  Step();
  EXPECT_EQ(PageState(), EquipMenu::kStateClose);
  EXPECT_TRUE(Equip()->GetLayout()->IsAnimationClipPlaying("out"));
  ASSERT_TRUE(RunUntilHub(CampMenu::kStateEnd));
  delete camp_;
  camp_ = nullptr;

  // The hook answers 0: the slot list takes input again; 1: the page and the menu opened on it end.
  OpenOnEquip();
  Scripts()->SetGlobalWork(5, Int(0));
  Cancel();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Work(1), 1);
  EXPECT_EQ(PageState(), EquipMenu::kStateSlotSelect);
  EXPECT_TRUE(Equip()->slotListA->inputEnabled);
  Scripts()->SetGlobalWork(5, Int(1));
  Cancel();
  ASSERT_TRUE(RunUntilHub(CampMenu::kStateEnd));
  delete camp_;
  camp_ = nullptr;
  for (int32_t id : {EquipMenu::kLayoutId, EquipMenu::kTabLayoutId, EquipMenu::kPanelLayoutId,
                     EquipMenu::kPreviousPanelLayoutId}) {
    EXPECT_TRUE(ui_.RegisterLayout(tenvo::campmenu::MemberFrame::kPanelLayoutPath, id)) << id;
    ui_.UnregisterLayout(id);
  }
}

}  // namespace
}  // namespace campmenu_equip_menu_test
