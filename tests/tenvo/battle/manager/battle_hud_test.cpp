// The battle HUD's party plates: which members of the selected list get status plates and in
// which order, which get accompany plates, and when the plates stay empty; the check that sets
// them up again over frames, kept faces and the face requests; and the player's any input that
// the idle tips wait for.
#include "battle/manager/battle_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/field/scenario_flag_store.h"

namespace battle_hud_test {
namespace {

using tenvo::battle::Hud;
using tenvo::battle::PlateMember;

constexpr int32_t E = Hud::kEmptyPlate;

std::vector<PlateMember> gParty;
bool gPartyInJob = false;

uint32_t ReadParty(PlateMember* members, uint32_t capacity) {
  if (gPartyInJob) return Hud::kPartyInJob;
  uint32_t n = 0;
  for (; n < gParty.size() && n < capacity; ++n) members[n] = gParty[n];
  return n;
}

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hud::readParty = ReadParty;
    tenvo::battle::Manager::SetInstance(&battles_);
    scenario_test::InstallFlagStore();
  }
  void TearDown() override {
    scenario_test::RemoveFlagStore();
    tenvo::battle::Manager::SetInstance(nullptr);
    Hud::readParty = nullptr;
    gParty.clear();
    gPartyInJob = false;
  }
  tenvo::battle::Manager battles_;
  Hud hud_;
};

TEST_F(HudTest, PlatesFollowTheLeadingMembersInReverseAndTheAccompanyingMembers) {
  struct Case {
    const char* what;
    std::vector<PlateMember> party;
    int32_t status[4];
    int32_t accompany[2];
  };
  const Case cases[] = {
      {"four regulars: the first on plate 3", {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}}, {4, 3, 2, 1}, {E, E}},
      {"a third member not fighting leaves two plates", {{1, 0, 1}, {2, 0, 1}, {3, 0x40, 1}, {4, 0, 1}}, {2, 1, E, E}, {E, E}},
      {"a benched member ends the run", {{1, 0, 1}, {2, 0x40, 1}, {3, 0, 1}}, {1, E, E, E}, {E, E}},
      {"guests and companions accompany, at most two",
       {{1, 0, 1}, {7, 0x1, 1}, {8, 0x2, 1}, {9, 0x2, 1}},
       {1, E, E, E},
       {7, 8}},
      {"a member flagged 0x200 is skipped, the rest close up", {{1, 0, 1}, {2, 0x200, 1}, {3, 0, 1}}, {3, 1, E, E}, {E, E}},
      {"a member without a field chara leaves its plate empty", {{1, 0, 1}, {2, 0, 0}}, {E, 1, E, E}, {E, E}},
      {"an accompanying member without a chara is passed over", {{1, 0, 1}, {7, 0x1, 0}, {8, 0x1, 1}}, {1, E, E, E}, {8, E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gParty = c.party;
    hud_.statusPlates[0] = 99;  // whatever was shown before goes
    hud_.SetupPartyPlates(false);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hud_.statusPlates[i], c.status[i]) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(hud_.accompanyPlates[i], c.accompany[i]) << i;
  }
}

TEST_F(HudTest, ABattleWithoutPlayerCommandsLeavesThePlatesEmpty) {
  gParty = {{1, 0, 1}, {7, 0x1, 1}};
  hud_.SetupPartyPlates(false);
  ASSERT_EQ(hud_.statusPlates[0], 1);
  battles_.startFlags = tenvo::battle::Manager::kStartNoPlayerCommands;
  std::fill(std::begin(hud_.plateRedraw), std::end(hud_.plateRedraw), false);
  hud_.SetupPartyPlates(false);
  EXPECT_EQ(hud_.statusPlates[0], E);
  EXPECT_EQ(hud_.accompanyPlates[0], E);
  // The plates' presentation redraws every plate, emptied ones too.
  for (bool redraw : hud_.plateRedraw) EXPECT_TRUE(redraw);
}

// The HUD's frame: the check, and a set-up keeping faces when it finds a difference.
int CountSetups(Hud& hud, int frames) {
  int setups = 0;
  for (int i = 0; i < frames; ++i) {
    if (hud.PlatesNeedSetup()) {
      hud.SetupPartyPlates(true);
      ++setups;
    }
  }
  return setups;
}

TEST_F(HudTest, TheCheckSetsThePlatesUpOnceForEachChange) {
  // A guest (0x01) before a companion (0x02): both accompany and the check compares both.
  gParty = {{1, 0, 1}, {7, 0x1, 1}, {8, 0x2, 1}};
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  EXPECT_EQ(hud_.accompanyPlates[0], 7);
  EXPECT_EQ(hud_.accompanyPlates[1], 8);
  // A member flagged 0x200 does not make the check differ from the set-up.
  gParty = {{1, 0, 1}, {2, 0x200, 1}, {3, 0, 1}};
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  // A member whose chara is not there yet sets up once when it comes.
  gParty = {{1, 0, 1}, {2, 0, 0}};
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  gParty[1].hasChara = 1;
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  EXPECT_EQ(hud_.statusPlates[0], 2);
  // Scenario flag 30 toggled: one set-up each way.
  scenario_test::Flags().insert(Hud::kPlateScenarioFlag);
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  scenario_test::Flags().clear();
  EXPECT_EQ(CountSetups(hud_, 5), 1);
}

// A map load restoring a save rewrites the lists on the loading thread: the plates keep what they
// show and ask nothing until the field has the lists back, then set up once.
TEST_F(HudTest, ThePlatesWaitWhileTheListIsInAJob) {
  gParty = {{1, 0, 1}, {2, 0, 1}};
  hud_.SetupPartyPlates(false);
  std::fill(std::begin(hud_.plateRedraw), std::end(hud_.plateRedraw), false);
  gPartyInJob = true;
  gParty = {{3, 0, 1}};
  EXPECT_EQ(CountSetups(hud_, 5), 0);
  hud_.SetupPartyPlates(false);
  EXPECT_EQ(hud_.statusPlates[0], 2);
  EXPECT_EQ(hud_.statusPlates[1], 1);
  for (bool redraw : hud_.plateRedraw) EXPECT_FALSE(redraw);
  gPartyInJob = false;
  EXPECT_EQ(CountSetups(hud_, 5), 1);
  EXPECT_EQ(hud_.statusPlates[0], 3);
}

TEST_F(HudTest, InATurnBattleOnlyABattleWithoutCommandsShowingACharaNeedsASetup) {
  gParty = {{1, 0, 1}, {2, 0, 1}};
  hud_.SetupPartyPlates(false);
  battles_.turnBattleActive = 1;
  gParty = {{3, 0, 1}};
  EXPECT_FALSE(hud_.PlatesNeedSetup());
  battles_.startFlags = tenvo::battle::Manager::kStartNoPlayerCommands;
  EXPECT_TRUE(hud_.PlatesNeedSetup());
  hud_.SetupPartyPlates(true);
  EXPECT_FALSE(hud_.PlatesNeedSetup());
}

TEST_F(HudTest, KeptFacesRedrawOnlyThePlatesWhoseCharaChanged) {
  gParty = {{1, 0, 1}, {2, 0, 1}, {7, 0x2, 1}};
  hud_.SetupPartyPlates(false);
  std::fill(std::begin(hud_.plateRedraw), std::end(hud_.plateRedraw), false);
  gParty = {{1, 0, 1}, {3, 0, 1}, {7, 0x2, 1}};
  hud_.SetupPartyPlates(true);
  // Plate 1 keeps member 1, plate 0 changes to member 3, the companion stays.
  const bool kept[6] = {true, false, false, false, false, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(hud_.plateRedraw[i], kept[i]) << i;
  std::fill(std::begin(hud_.plateRedraw), std::end(hud_.plateRedraw), false);
  hud_.SetupPartyPlates(false);
  for (bool redraw : hud_.plateRedraw) EXPECT_TRUE(redraw);
}

TEST_F(HudTest, AFaceRequestWaitsForEveryTakerAndGoesWithItsActor) {
  tenvo::chara::Actor charaA;
  tenvo::chara::Actor charaB;
  const tenvo::chara::Actor* a = &charaA;
  const tenvo::chara::Actor* b = &charaB;
  hud_.RefreshCharaFaces(a, true);
  hud_.RefreshCharaFaces(a, false);  // the newer request for a replaces the first
  hud_.RefreshCharaFaces(b, true);
  ASSERT_EQ(hud_.faceRefreshes.GetCount(), 2u);
  EXPECT_FALSE(hud_.faceRefreshes[0].clear);
  hud_.TakeFaceRefreshes(Hud::kFaceForPlates);
  EXPECT_EQ(hud_.faceRefreshes.GetCount(), 2u);
  hud_.ForgetActor(b);
  EXPECT_EQ(hud_.faceRefreshes.GetCount(), 1u);
  hud_.TakeFaceRefreshes(Hud::kFaceForAtBar);
  EXPECT_EQ(hud_.faceRefreshes.GetCount(), 1u);
  hud_.TakeFaceRefreshes(Hud::kFaceForSBreak);
  EXPECT_TRUE(hud_.faceRefreshes.IsEmpty());
}

class StillMouse : public vrx::MouseDevice {
 public:
  void Update(float) override {}
};

TEST(HudInputTest, AnyKeyButtonStickOrMouseMovementCountsAsPlayerInput) {
  EXPECT_FALSE(Hud::HasPlayerInput());  // no input at all
  struct Case {
    const char* what;
    int32_t code;  // -1: none
    float stickX;
    float mouseX;
    bool input;
  };
  const Case cases[] = {
      {"nothing", -1, 0.0f, 0.0f, false},        {"a key released", 65, 0.0f, 0.0f, true},
      {"the last pad button", 288, 0.0f, 0.0f, true}, {"a mouse button", 256, 0.0f, 0.0f, true},
      {"a code past the pad", 289, 0.0f, 0.0f, false}, {"a stick leaned", -1, 0.3f, 0.0f, true},
      {"the mouse moved", -1, 0.0f, 2.0f, true},
  };
  for (const Case& c : cases) {
    test::FakeInput input;
    StillMouse mouse;
    input.mouse = &mouse;
    input.mouseCount = 1;
    vrx::Input::SetInstance(&input);
    if (c.code >= 0) input.states[{c.code, false}] = vrx::kKeyStateReleased;
    input.rightStick.x = c.stickX;
    mouse.motion.x = c.mouseX;
    EXPECT_EQ(Hud::HasPlayerInput(), c.input) << c.what;
    input.mouse = nullptr;
    vrx::Input::SetInstance(nullptr);
  }
}

}  // namespace
}  // namespace battle_hud_test
