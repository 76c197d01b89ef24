// The party formation on the camp top page's own layout: the cursor over the plates (a held key
// stops at the end, a fresh press wraps), picking and swapping members in the plates and the party
// list, cancelling, and the formation opened alone that asks the close hook.
#include "campmenu/hub/campmenu_formation_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "campmenu/hub/campmenu_party_plate.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/campmenu/campmenu_fixture.h"

namespace campmenu_formation_menu_test {
namespace {

using campmenu_test::CampMenu;
using campmenu_test::kConfirm;
using campmenu_test::kEscapeKey;
using campmenu_test::TopMenu;
using Formation = TopMenu::FormationMenu;

constexpr int32_t kMenuDown = tenvo::campmenu::kExtMenuDown;
// Action numbers that Press hands to Ext. In these tests kRight steps the cursor to the next plate
// and kLeft to the previous one.
constexpr int32_t kLeft = 28;
constexpr int32_t kRight = 29;
// A repeat without a fresh press: the cursor still steps with these bits but does not wrap past
// the last plate.
constexpr uint8_t kHeld = tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld;

// Each test fills the party first and opens the formation after it, so that the plates match the
// members given.
class FormationTest : public campmenu_test::CampFixture {
 protected:
  void SetUp() override {
    CampFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019, 10020});
  }
  // Looks the formation up by menu id on every call instead of keeping a pointer, because it is
  // gone once it closes. The result is null without a top page or while no formation is open.
  Formation* Form() const {
    if (Top() == nullptr) return nullptr;
    for (tenvo::menu::MenuBase* child : Top()->GetChildren()) {
      if (child->GetMenuId() == Formation::kMenuId) return static_cast<Formation*>(child);
    }
    return nullptr;
  }
  // Tests the state before each frame, so a formation already in that state costs none. A
  // formation not created yet counts as not there, and after 60 frames the wait fails.
  bool RunUntilForm(int32_t state) {
    for (int i = 0; i < 60; ++i) {
      if (Form() != nullptr && Form()->stateMachine.GetCurrentState() == state) return true;
      Frame();
    }
    return false;
  }
  // From the top page: menu_down opens the formation, which then takes input.
  void OpenFormation() {
    OpenOnTopPage();
    Ext(kMenuDown, kFresh);
    Frame();
    // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
    ASSERT_TRUE(RunUntilForm(Formation::kStateMain));
    ClearSoundEffects();
  }
  // Member ids in plate order, left by the last swap. Form() is dereferenced unchecked, so call
  // this only while the formation is open.
  std::vector<int32_t> FormIds() const {
    std::vector<int32_t> ids;
    for (const TopMenu::PartyPlate* plate : Form()->plates) ids.push_back(plate->chrId);
    return ids;
  }
  // The top page has plates of its own, which can still be read after the formation has closed.
  std::vector<int32_t> TopIds() const {
    std::vector<int32_t> ids;
    for (const TopMenu::PartyPlate* plate : Top()->plates) ids.push_back(plate->chrId);
    return ids;
  }
  // One input and one frame, so two calls in a row are two separate steps of the cursor.
  void Press(int32_t action, uint8_t bits = kFresh) {
    Ext(action, bits);
    Frame();
  }
  void Confirm() {
    Action(kConfirm, kFresh);
    Frame();
  }
  void Cancel() {
    Key(kEscapeKey, kFresh);
    Frame();
  }
};

TEST_F(FormationTest, OnePlateKeepsTheCursorSilentlyAndRefusesPickingTheSameMemberTwice) {
  SetParty({{1, 0}});
  OpenFormation();
  EXPECT_FALSE(Form()->cursor->IsHidden());
  EXPECT_FLOAT_EQ(Form()->cursor->alpha.current, 1.0f);
  Press(kLeft);
  Press(kRight);
  EXPECT_EQ(Form()->cursorIndex, 0);
  EXPECT_TRUE(SoundEffects().empty());
  Confirm();
  EXPECT_EQ(Form()->pickedChrId, 1);
  // The cursor is still on the picked member, so this plays the refusal 10019 after the pick's
  // 10000, and no swap begins.
  Confirm();
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 10019}));
  EXPECT_EQ(Form()->stateMachine.GetCurrentState(), Formation::kStateMain);
  // "swap" is grey while the member under the cursor is the one picked.
  const vrx::ui::Item* swap = Form()->keyHelp->Find("swap", vrx::ui::kFindWholeTree, false);
  EXPECT_FLOAT_EQ(swap->color.current.x, 0.5f);
}

TEST_F(FormationTest, AHeldKeyStopsOnTheLastPlateAndAFreshPressWraps) {
  SetParty({{1, 0}, {2, 0}, {3, 0}});
  OpenFormation();
  // The fresh press goes from plate 0 to 1 and the held one from 1 to 2, with one 10002 for each
  // step.
  Press(kRight);
  Press(kRight, kHeld);
  EXPECT_EQ(Form()->cursorIndex, 2);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10002, 10002}));
  ClearSoundEffects();
  // Already on the last plate: the held key neither moves the cursor nor plays a sound.
  Press(kRight, kHeld);
  EXPECT_EQ(Form()->cursorIndex, 2);
  EXPECT_TRUE(SoundEffects().empty());
  Press(kRight);
  EXPECT_EQ(Form()->cursorIndex, 0);
  EXPECT_EQ(Form()->cursorChrId, 1);
  // Wrapping works to the left as well: from plate 0 back to plate 2.
  Press(kLeft);
  EXPECT_EQ(Form()->cursorIndex, 2);
  // The cursor glides to the plate's cursor node.
  EXPECT_FLOAT_EQ(Form()->cursor->translation.target.x,
                  Form()->plates[2]->root->Find("cursor_node", 1, false)->worldMatrix.GetTranslation().x);
}

TEST_F(FormationTest, ASwapExchangesPlatesAndPartyEntriesAndTheTopPageKeepsTheNewOrder) {
  SetParty({{1, 0}, {2, 0}, {3, tenvo::fieldmap::Party::kForcedAttacker}});
  OpenFormation();
  Confirm();  // pick member 1
  Press(kRight);
  Press(kRight);
  EXPECT_EQ(Form()->cursorChrId, 3);
  // Drops the sounds of the pick and of the two steps, leaving only the swap's own to compare.
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  // The swap may spend frames outside kStateMain, so up to 30 are given for its return, and the
  // one after them must leave it there.
  for (int i = 0; i < 30 && Form()->stateMachine.GetCurrentState() != Formation::kStateMain; ++i) Frame();
  Frame();
  ASSERT_EQ(Form()->stateMachine.GetCurrentState(), Formation::kStateMain);
  EXPECT_EQ(FormIds(), (std::vector<int32_t>{3, 2, 1}));
  // The cursor stays on its plate while the members change places: index 2 held member 3 and now
  // holds member 1.
  EXPECT_EQ(Form()->cursorIndex, 2);
  EXPECT_EQ(Form()->cursorChrId, 1);
  EXPECT_EQ(Form()->pickedChrId, Formation::kNoChara);
  const tenvo::fieldmap::Party& party = Field().parties[0];
  EXPECT_EQ(party.entries[0].chrId, 3);
  // The flags travel with the member, not with the position: kForcedAttacker moves from entry 2 to
  // entry 0 together with member 3.
  EXPECT_EQ(party.entries[0].flags, tenvo::fieldmap::Party::kForcedAttacker);
  EXPECT_EQ(party.entries[2].chrId, 1);
  EXPECT_EQ(party.entries[2].flags, 0u);
  // The top page's order is the party's until the formation hands its own back.
  Cancel();
  for (int i = 0; i < 30 && Top()->GetState() != TopMenu::kStateMain; ++i) Frame();
  ASSERT_EQ(Top()->GetState(), TopMenu::kStateMain);
  EXPECT_EQ(TopIds(), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(Form(), nullptr);
}

TEST_F(FormationTest, CancelFirstUnpicksThenLeaves) {
  SetParty({{1, 0}, {2, 0}});
  OpenFormation();
  Confirm();
  ASSERT_EQ(Form()->pickedChrId, 1);
  ClearSoundEffects();
  Cancel();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  EXPECT_EQ(Form()->pickedChrId, Formation::kNoChara);
  EXPECT_EQ(Form()->stateMachine.GetCurrentState(), Formation::kStateMain);
  // With nothing picked any more, the same key now closes the formation.
  Cancel();
  // The list was not cleared between the two cancels, so it holds the sound of both.
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10001, 10001}));
  for (int i = 0; i < 10 && Top()->GetState() != TopMenu::kStateMain; ++i) Frame();
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Top()->GetState(), TopMenu::kStateMain);
}

TEST_F(FormationTest, OpenedAloneACloseHookAnsweringZeroKeepsItOpen) {
  SetParty({{1, 0}, {2, 0}});
  // Global work 5 is the close hook's answer, so it has to be set before the cancel that asks for
  // it.
  Scripts()->SetGlobalWork(5, Int(0));
  OpenCamp(CampMenu::kTabFormation, nullptr, false);
  // Form() searches below Top(), so even when opened by its own tab the formation is a child of a
  // top page.
  ASSERT_TRUE(RunUntilForm(Formation::kStateMain));
  EXPECT_EQ(Work(3), Formation::kOpenHookTab);
  Cancel();
  // Ten frames give a wrongly accepted close time to show before the formation is checked.
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(Form()->stateMachine.GetCurrentState(), Formation::kStateMain);
  EXPECT_EQ(Work(1), 0);
  // Agreed: the formation closes, and the camp menu with it.
  Scripts()->SetGlobalWork(5, Int(1));
  Cancel();
  for (int i = 0; i < 60 && !camp_->IsFinished(); ++i) Frame();
  EXPECT_TRUE(camp_->IsFinished());
}

TEST_F(FormationTest, TheSelectIconsClickAsTheLeftAndRightButtons) {
  SetParty({{1, 0}, {2, 0}});
  OpenFormation();
  ASSERT_NE(Form()->leftIcon, nullptr);
  ASSERT_NE(Form()->rightIcon, nullptr);
  EXPECT_STREQ(Form()->rightIcon->name.CStr(), "select_right");
  ASSERT_NE(Form()->leftIcon->mouseControl, nullptr);
  ASSERT_NE(Form()->rightIcon->mouseControl, nullptr);
  // No click is sent here: the test compares the button number each icon's mouse control is set to
  // simulate.
  EXPECT_EQ(Form()->leftIcon->mouseControl->simulateButton, 262);
  EXPECT_EQ(Form()->rightIcon->mouseControl->simulateButton, 260);
  EXPECT_EQ(Form()->rightIcon->strKeyHash, vrx::NameHash("TXT_STEAM_BUTTON_MENU_RIGHT"));
  // Hovering another plate moves the cursor there.
  ClearSoundEffects();
  // The hover alone moves the cursor from plate 0 to 1, with the same 10002 as a key step and no
  // button pressed.
  ItemState(Form()->plates[1]->root, vrx::ui::kMouseMoved);
  Frame();
  EXPECT_EQ(Form()->cursorIndex, 1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10002});
}

}  // namespace
}  // namespace campmenu_formation_menu_test
