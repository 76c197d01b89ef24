// The costume page opened from the camp hub over the sample layouts: dressing a slot, the remove
// key and its refusals, taking a costume over from its wearer, the back row, the model view (its
// pan across the screen's turned camera, the order of its zoom inputs) and closing through the
// close hook.
#include "campmenu/costume/campmenu_costume_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "camera/camera_controller.h"
#include "campmenu/costume/campmenu_costume_lists.h"
#include "campmenu/costume/campmenu_costume_preview.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_layout.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace campmenu_costume_menu_test {
namespace {

using campmenu_test::CampGameFixture;
using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::CostumeMenu;

constexpr int32_t kHero = 7;
constexpr int32_t kMage = 8;
constexpr int32_t kGuest = 9;  // in the party, not kept in the save
constexpr int32_t kRemoveKey = 74;  // "menu_action1"
constexpr int32_t kInfoKey = 75;    // "menu_action2"
constexpr int32_t kModelKey = 76;   // "menu_action3"
constexpr int32_t kNextTab = 30;   // "menu_tab_next"

// A costume row: id, category (15 an outfit, 16 slot 9), stack limit.
Row Costume(uint32_t id, uint8_t category, uint32_t stack) {
  // The sort key is the id itself, so candidates of one slot are listed in id order, and the name
  // "costume" plus the id is what the row texts are checked against.
  return Row()
      .U32(0, id)
      .U32(4, 0xFFFF)
      .U8(24, category)
      .U32(184, stack)
      .Str(200, "costume" + std::to_string(id))
      .I32(220, static_cast<int32_t>(id));
}

// Tests start from one fixed wardrobe: the hero wears 701, whose stack limit is 1, in slot 5; one
// spare 700 is held; and the mage wears 720 in slot 9 with no spare. A test sends input, steps
// frames until the page reaches a state, then compares the roster records, the item counts and the
// recorded sounds.
class CostumeMenuTest : public CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    // Repeats the ids the base fixture loads and adds 10002 and 10024; the second is the sound the
    // tests expect when a costume is put on or taken off.
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020, 10024});
    std::string error;
    for (const char* name : {"camp_costume", "chara_select"}) {
      ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    }
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Flags(8, "M").Str(32, "hero")});
    // The last argument sets the guest apart: 1 and 2 for the other two, 0 for it. The loop below
    // gives it a party entry and a roster entry just like theirs.
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "hero", "", 2),
               chara_test::NameRow(kGuest, "Guest", "guest_model", "", "hero", "", 0)});
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                   {Costume(700, 15, 9), Costume(701, 15, 1), Costume(720, 16, 9)},
                   {}}});
    std::vector<Row> texts;
    // The question takes the wearer's name, an icon number and the costume's name, in that order;
    // for the mage it starts with "Take Mage's".
    for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
             {"TXT_CAMP_EQUIP_CHANGE_CHOICES", "Take %s's <I%d>%s?"},
             {"TXT_YES", "Yes"},
             {"TXT_NO", "No"},
             {"TXT_CAMP_REMOVE_EQUIP", "Take off"},
             {"TXT_CAMP_BACK", "Back"}}) {
      texts.push_back(Row().Str(0, key).Str(8, text));
    }
    LoadSections(tenvo::datatable::kHolderText, {{"TextTableData", 16, texts, {}}});
    tenvo::fieldmap::Party& party = Field().parties[0];
    party.Clear();
    // Fills roster entries 1 to 3 in party order. Hero() and Mage() return entries 1 and 2
    // directly, so this order must stay as it is.
    uint32_t slot = 1;
    for (int32_t chrId : {kHero, kMage, kGuest}) {
      party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, 0};
      tenvo::battle::Status& record = save_->roster[slot++];
      record.chrId = static_cast<uint16_t>(chrId);
      record.level = 1;
      record.hp = record.maxHp = 1000;
    }
    Field().partyIndex = 0;
    Mage().equip[9] = 720;  // the only copy
    Hero().equip[5] = 701;
    Own(700, 1);
  }
  // Used here in place of Frame(), which does not update the game UI: without that update the
  // message window and the choice menu would never advance. Input is released at the end, so
  // whatever a test sets lasts for exactly one frame and must be set again to be held.
  void Step() {
    camp_->UpdateMenus(campmenu_test::kFrameTime);
    gameUi_->Update(campmenu_test::kFrameTime);
    ui_.Update(campmenu_test::kFrameTime);
    RunLoadingJobs();
    ReleaseAll();
  }
  bool RunUntilHub(int32_t state) {
    // Waits at most 90 frames, which is 1.5 seconds of menu time, and needs an open camp since
    // State() reads it unchecked.
    for (int i = 0; i < 90 && State() != state; ++i) Step();
    return State() == state;
  }
  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  void Own(uint32_t id, uint32_t count) { save_->GetItemRecord(id)->count = count; }
  CostumeMenu* Page7() const {
    // Null until the camp exists and has made the page, so that PageState() can answer -1 and
    // RunUntilPage() can poll from the first frame on.
    return camp_ != nullptr ? static_cast<CostumeMenu*>(Page(CampMenu::kPageCostume)) : nullptr;
  }
  int32_t PageState() const { return Page7() != nullptr ? Page7()->GetState() : -1; }
  bool RunUntilPage(int32_t state) {
    for (int i = 0; i < 90; ++i) {
      if (PageState() == state) return true;
      Step();
    }
    return PageState() == state;
  }
  // Leaves the page in slot selection with one more frame run and no sounds recorded. A failing
  // ASSERT ends only this helper, and the calling test carries on.
  void OpenOnCostumes() {
    OpenCamp(CampMenu::kPageCostume, nullptr, false);
    ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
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
  static void MoveTo(tenvo::ui::ListMenuBase* list, int32_t row) {
    // MoveCursor takes a distance, not a row: from row 3 to row 1 it is given -2. No call is made
    // if the cursor is already there.
    if (row != list->cursorIndex) list->MoveCursor(row - list->cursorIndex, false);
  }
  // Slots 5 to 9 are rows 0 to 4, so slot 9 is row 4.
  void SelectSlot(uint32_t slot) { MoveTo(Page7()->slotList, static_cast<int32_t>(slot) - 5); }
  // Item 0 stands for the remove row, and -1 means the costume is not listed. The remove row is
  // ruled out before the item row's id is read.
  int32_t CandidateRow(uint32_t itemId) const {
    const auto& rows = Page7()->itemList->rows;
    for (uint64_t i = 0; i < rows.GetCount(); ++i) {
      const auto* row = static_cast<const CostumeMenu::ItemListItem*>(rows[i]);
      if ((row->IsRemoveRow() && itemId == 0) || (!row->IsRemoveRow() && row->row->id == itemId)) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }
  // Has to start in slot selection and ends with the cursor resting on the wanted candidate, not
  // yet confirmed. Sounds are cleared last, so the next Confirm() is the only source of what a
  // test then reads.
  void OpenCandidates(uint32_t slot, uint32_t itemId) {
    SelectSlot(slot);
    Step();
    Confirm();
    ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateItemSelect)) << slot;
    Step();
    const int32_t row = CandidateRow(itemId);
    ASSERT_GE(row, 0) << itemId;
    MoveTo(Page7()->itemList, row);
    ClearSoundEffects();
  }
  tenvo::ui::Menu* Choice() const { return gameUi_->GetMenu(0); }
  // Waits up to 60 frames for the menu to take input, not merely to exist, so that the confirm
  // that follows reaches it.
  bool WaitForChoice() {
    for (int i = 0; i < 60 && (Choice() == nullptr || !Choice()->inputEnabled); ++i) Step();
    return Choice() != nullptr && Choice()->inputEnabled;
  }
};

TEST_F(CostumeMenuTest, TheOpenHookHearsSixAndAChosenCostumeReplacesTheWornOne) {
  OpenOnCostumes();
  // The open hook stores its tab in work 3, which the fixture had set to -7, so a 6 proves that
  // the hook ran and what it was given.
  EXPECT_EQ(Work(3), 6);
  EXPECT_EQ(Page7()->chrId, static_cast<uint32_t>(kHero));
  ASSERT_EQ(Page7()->slotList->GetRowCount(), 5);
  OpenCandidates(5, 700);
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
  // The swap works on both costumes: the single spare 700 goes onto the hero, leaving 0, and the
  // worn 701 returns to the stock, which goes from 0 to its limit of 1.
  EXPECT_EQ(Hero().equip[5], 700u);
  EXPECT_EQ(save_->GetItemCount(700), 0u);
  EXPECT_EQ(save_->GetItemCount(701), 1u);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10024});
  EXPECT_STREQ(static_cast<CostumeMenu::CostumeListItem*>(Page7()->slotList->rows[0])->itemName->GetText(),
               "costume700");
}

TEST_F(CostumeMenuTest, TheRemoveKeyTakesACostumeOffUnlessItsStackIsFullOrTheSlotEmpty) {
  Own(701, 1);  // at its limit of 1: the worn copy would not fit back
  OpenOnCostumes();
  // One 701 is held and one is worn, so taking it off would make 2 against a limit of 1. The
  // refusal sounds 10019 and changes neither the slot nor the count.
  Press(kRemoveKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Hero().equip[5], 701u);
  EXPECT_EQ(save_->GetItemCount(701), 1u);
  ClearSoundEffects();
  // The remove row refuses the same way.
  OpenCandidates(5, 0);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  // A refused choice leaves the candidate list open, so the test has to cancel its way back to the
  // slots.
  EXPECT_EQ(PageState(), CostumeMenu::kStateItemSelect);
  EXPECT_EQ(Hero().equip[5], 701u);
  Cancel();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
  Step();

  // Dropping the spare makes room, as 0 held plus the worn copy just reaches the limit of 1.
  Own(701, 0);
  ClearSoundEffects();
  ASSERT_EQ(PageState(), CostumeMenu::kStateSlotSelect);
  ASSERT_EQ(Page7()->GetCursorSlot(), 5u);
  // Checked before the key is pressed, so that a failure further down points to the handling of
  // the key and not to the starting conditions.
  ASSERT_TRUE(Page7()->CanRemoveCostume());
  Press(kRemoveKey);
  Step();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10024});
  EXPECT_EQ(Hero().equip[5], 0u);
  EXPECT_EQ(save_->GetItemCount(701), 1u);
  Step();
  ClearSoundEffects();
  Press(kRemoveKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019}) << "nothing left to take off";
}

TEST_F(CostumeMenuTest, ATabChangeRefillsBothSlotListsAndAMemberOutsideTheSaveCannotBeDressed) {
  OpenOnCostumes();
  // Tabs follow the party order: the first press goes from the hero to the mage, the second on to
  // the guest.
  Press(kNextTab);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  EXPECT_TRUE(Page7()->GetLayout()->IsAnimationClipPlaying("chara_change"));
  EXPECT_EQ(Page7()->tempSlotList->chrId, kHero) << "the previous member's slots slide out";
  // Two slot lists take part in the slide: the main one already belongs to the new member while
  // the temporary one keeps the old member's slots for the animation.
  EXPECT_EQ(Page7()->slotList->chrId, kMage);
  Step();
  Press(kNextTab);
  Step();
  ClearSoundEffects();
  ASSERT_EQ(Page7()->GetSelectedChara(), kGuest);
  // The guest's slots can be looked at, but confirming one only sounds the refusal and opens no
  // candidates.
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(PageState(), CostumeMenu::kStateSlotSelect);
}

TEST_F(CostumeMenuTest, ACostumeWornByAnotherMovesOnYesAndTheBackRowReturnsToTheCandidates) {
  OpenOnCostumes();
  OpenCandidates(9, 720);  // worn by the mage, none held
  Confirm();
  // With no spare 720 the confirm cannot dress the hero directly. It opens the list of wearers
  // with the plain decide sound 10000 instead of the dressing sound 10024.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateCharaSelect));
  Step();
  // The back row and the mage. The cursor starts on the back row, so a confirm without moving goes
  // back.
  ASSERT_EQ(Page7()->charaList->GetRowCount(), 2);
  // The back row rides "item_list_in" back to the candidates.
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateCharaListOut));
  EXPECT_TRUE(Page7()->GetLayout()->IsAnimationClipPlaying("item_list_in"));
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateItemSelect));
  Step();
  // The mage's row, then "no": back to the wearer list; then "yes".
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateCharaSelect));
  Step();
  // Row 1 is the mage. The list is opened anew each time with its cursor on the back row, so the
  // move has to be repeated after "no".
  MoveTo(Page7()->charaList, 1);
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateTakeOverConfirm));
  ASSERT_TRUE(WaitForChoice());
  MoveTo(Choice(), 1);
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateCharaSelect));
  // "No" leaves the costume on the mage and returns to the wearers, not to the candidates.
  EXPECT_EQ(Mage().equip[9], 720u);
  Step();
  MoveTo(Page7()->charaList, 1);
  Confirm();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateTakeOverConfirm));
  Step();
  EXPECT_NE(std::string(gameUi_->FindMessage()->GetText()).find("Take Mage's"), std::string::npos);
  ASSERT_TRUE(WaitForChoice());
  ClearSoundEffects();
  MoveTo(Choice(), 0);
  Confirm();
  Step();
  ASSERT_FALSE(SoundEffects().empty());
  // Only the last sound is compared, so a sound made by answering the question itself does not
  // disturb the check.
  EXPECT_EQ(SoundEffects().back(), 10024);
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
  // The copy goes straight from the mage's slot to the hero's. The held count is 0 before and
  // after, so nothing is duplicated or lost on the way.
  EXPECT_EQ(Hero().equip[9], 720u);
  EXPECT_EQ(Mage().equip[9], 0u);
  EXPECT_EQ(save_->GetItemCount(720), 0u);
}

TEST_F(CostumeMenuTest, TheModelViewOpensTogglesItsKeyHelpAndGoesBackToTheSlots) {
  OpenOnCostumes();
  Press(kModelKey);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateModelConfirm));
  EXPECT_FALSE(Page7()->keyHelpModelInfo->IsHidden());
  Press(kInfoKey);
  // The key help's visibility and the page's own flag have to change together, which is why both
  // are checked after the one press.
  EXPECT_TRUE(Page7()->keyHelpModelInfo->IsHidden());
  EXPECT_FALSE(Page7()->modelKeyHelpShown);
  ClearSoundEffects();
  Cancel();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateSlotSelect));
  // Leaving the model view must hand the input back to the slot list, or the page would sit in
  // slot selection without reacting.
  EXPECT_TRUE(Page7()->slotList->inputEnabled);
}

// The page over a live off-screen renderer, so that the member's model shows and the model
// view's camera input reaches it.
class CostumeModelViewPageTest : public CostumeMenuTest {
 protected:
  using Renderer = tenvo::graphics::OffScreenRenderer;
  static constexpr int32_t kMoveRight = 37;  // "move_right"
  static constexpr int32_t kZoomIn = 78;     // "menu_zoom_in"
  static constexpr int32_t kZoomOut = 79;    // "menu_zoom_out"
  // The wheel arrives as key codes, so tests send it through Key(), while the zoom and move
  // actions go through Ext().
  static constexpr int32_t kWheelForward = 289;
  static constexpr int32_t kWheelBackward = 290;
  // Page frames are 1/60 s: half a 1/30 s step each.
  static constexpr float kTicks = 0.5f;

  void SetUp() override {
    CostumeMenuTest::SetUp();
    // The graphics manager and the renderer are in place before a test opens the camp, so the page
    // finds them when it sets up its preview.
    graphics_.SetRenderSize(1280, 720);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    Renderer::SetInstance(&renderer_);
  }
  void TearDown() override {
    // The camp goes while the renderer and the graphics manager are still the current instances,
    // and the loading jobs left over are run before those are withdrawn. Setting the pointer to
    // null keeps the base class's own delete harmless.
    delete camp_;
    camp_ = nullptr;
    RunLoadingJobs();
    Renderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
    CostumeMenuTest::TearDown();
  }
  // A page frame, then the screens' cameras and drawing.
  void ViewFrame() {
    Step();
    // Runs after the page's frame, so a camera change made by this frame's input is already
    // applied when the screens are prepared.
    renderer_.GetImpl().Update(campmenu_test::kFrameTime);
    renderer_.GetImpl().PrepareScreens(nullptr);
  }
  // The model view open with the hero's model taking its camera input.
  void OpenModelView() {
    OpenOnCostumes();
    Press(kModelKey);
    ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateModelConfirm));
    // The page reaches its model state before the preview takes camera input, so this waits up to
    // 60 more frames for the preview's own state machine.
    for (int i = 0; i < 60 && Preview().machine.GetCurrentState() != tenvo::campmenu::EquipModelView::kStateControl; ++i) {
      ViewFrame();
    }
    ASSERT_EQ(Preview().machine.GetCurrentState(), tenvo::campmenu::EquipModelView::kStateControl);
    // ScreenCamera() casts the screen number to unsigned; a negative one would turn into a huge
    // index.
    ASSERT_GE(Preview().screen, 0);
  }
  tenvo::campmenu::CostumeModelView& Preview() const { return Page7()->preview; }
  tenvo::camera::Controller& ScreenCamera() {
    return *renderer_.GetCameraController(static_cast<uint32_t>(Preview().screen));
  }

  tenvo::graphics::Manager graphics_;
  Renderer renderer_;
};

TEST_F(CostumeModelViewPageTest, ThePanMovesTheModelAcrossTheScreenAsTheCameraIsTurned) {
  OpenModelView();
  // The screen's camera turned 0.6 past its unturned half circle: its across is
  // up x (eye - look-at) = (-cos yaw, 0, sin yaw).
  const float yaw = 3.14159265f + 0.6f;
  ScreenCamera().Rotate(vmath::Vector3(0.0f, yaw, 0.0f), 0.0f, 0);
  ViewFrame();
  // A copy taken before the pan, to show afterwards that the camera's target did not move along
  // with the model.
  const vmath::Vector3 lookAt = ScreenCamera().data->lookAt.current;
  for (int i = 0; i < 4; ++i) {
    // Each frame ends by releasing the input, so a held key has to be set again for every one of
    // the four frames.
    Ext(kMoveRight, kRepeatHeld);
    ViewFrame();
  }
  // Four frames of half a tick at 0.05 per tick make 0.1. With a yaw of pi + 0.6, -cos is about
  // 0.825 and sin about -0.565, so the model ends near x 0.083 and z -0.056.
  const float travel = 4.0f * 0.05f * kTicks;
  EXPECT_NEAR(Preview().modelX, -std::cos(yaw) * travel, 1e-4f);
  EXPECT_NEAR(Preview().modelZ, std::sin(yaw) * travel, 1e-4f);
  EXPECT_GT(std::fabs(Preview().modelZ), 0.05f) << "a turned camera pans along z as well";
  tenvo::chara::Actor* actor = Preview().FindLoadedActor();
  ASSERT_NE(actor, nullptr);
  // The actor must stand where the preview says it does, or the pan would change numbers without
  // moving the model on screen.
  EXPECT_FLOAT_EQ(actor->GetTransform()->position.x, Preview().modelX);
  EXPECT_FLOAT_EQ(actor->GetTransform()->position.z, Preview().modelZ);
  // The camera stays where it was turned; only the model moves.
  EXPECT_NEAR(std::cos(ScreenCamera().GetEulerAngles().y), std::cos(yaw), 1e-4f);
  EXPECT_FLOAT_EQ(ScreenCamera().data->lookAt.current.x, lookAt.x);
  EXPECT_FLOAT_EQ(ScreenCamera().data->lookAt.current.z, lookAt.z);
}

TEST_F(CostumeModelViewPageTest, OfTwoZoomInputsHeldAtOnceOnlyTheFirstInItsOrderCounts) {
  OpenModelView();
  struct Case {
    const char* what;
    std::vector<int32_t> exts;
    std::vector<int32_t> keys;
    // Change of camera distance per 1/30 s tick, positive when moving away. Keys give 0.1 and the
    // wheel 0.15, so the size alone tells which input won.
    float perTick;
  };
  // The cases pin the order out key, wheel forward, in key, wheel backward. In the first one,
  // adding both inputs up would give 0.1 - 0.15 = -0.05 per tick, while the out key alone gives
  // 0.1.
  const Case cases[] = {
      {"out key before the wheel forward", {kZoomOut}, {kWheelForward}, 0.1f},
      {"wheel forward before the in key", {kZoomIn}, {kWheelForward}, -0.15f},
      {"in key before the wheel backward", {kZoomIn}, {kWheelBackward}, -0.1f},
      {"wheel backward alone", {}, {kWheelBackward}, 0.15f},
      {"all four", {kZoomOut, kZoomIn}, {kWheelForward, kWheelBackward}, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance carries over from case to case, so each one measures its own change. A frame is
    // half a tick, so the first case adds 0.05 and the second takes off 0.075.
    const float before = Preview().cameraDistance;
    for (int32_t ext : c.exts) Ext(ext, kRepeatHeld);
    for (int32_t key : c.keys) Key(key, kRepeatHeld);
    ViewFrame();
    EXPECT_NEAR(Preview().cameraDistance - before, c.perTick * kTicks, 1e-5f);
    EXPECT_FLOAT_EQ(ScreenCamera().data->distance.current, Preview().cameraDistance);
  }
}

TEST_F(CostumeMenuTest, TheCloseHookKeepsThePageOnZeroAndClosesItOnOne) {
  OpenOnCostumes();
  // The close hook answers with work 5, which the fixture sets to 1; a 0 refuses the closing.
  Scripts()->SetGlobalWork(5, Int(0));
  Cancel();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  // A few more frames give a closing that was wrongly begun time to show itself in the page's
  // state.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(PageState(), CostumeMenu::kStateSlotSelect);
  // A refused closing must also leave the list taking input, since the second cancel below depends
  // on it.
  EXPECT_TRUE(Page7()->slotList->inputEnabled);
  Scripts()->SetGlobalWork(5, Int(1));
  Cancel();
  ASSERT_TRUE(RunUntilPage(CostumeMenu::kStateClose));
  EXPECT_TRUE(Page7()->GetLayout()->IsAnimationClipPlaying("out"));
  // Closing the page takes the hub with it: once the "out" animation has been started, the camp
  // menu runs on to its end state.
  ASSERT_TRUE(RunUntilHub(CampMenu::kStateEnd));
}

}  // namespace
}  // namespace campmenu_costume_menu_test
