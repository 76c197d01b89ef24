// The battle manager's areas of the acting chara: the move area's radius from the chara's move
// range, the skill range's fades, the chara held inside a resized move area, and the party's
// moves that reach the field's event boxes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_option_controller.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnAreaActor;

// The manager works on a small flat grid, and its two area actors are members of the fixture that
// it reaches through plain pointers. Tests place a chara, change its range and read the areas
// back.
class BattleManagerAreaTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // The battle area lies around (10, 0, 10) with the size 9, which is why the move radius below
    // ends at 18.
    ground_.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), 9.0f);
    battles_.moveArea = &move_;
    battles_.skillRange = &range_;
  }
  void TearDown() override {
    battleflow_test::GridArea::Remove(battles_);
    // The area actors belong to the fixture, so the manager lets go of them before they are
    // destroyed.
    battles_.moveArea = nullptr;
    battles_.skillRange = nullptr;
    TurnFixture::TearDown();
  }
  // Puts a new chara on the floor at (x, z) and writes its move range straight into the battle
  // object, past whatever the status row gave it.
  Chara* At(uint32_t chrId, uint32_t kind, float x, float z, int32_t mov) {
    Chara* chara = MakePlain(chrId, kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
    chara->GetObject()->mov = mov;
    return chara;
  }

  battleflow_test::GridArea ground_;
  TurnAreaActor move_;
  TurnAreaActor range_;
};

TEST_F(BattleManagerAreaTest, TheMoveAreaIsTheMoveRangeAtLeastOneAndAtMostTwiceTheBattleArea) {
  Chara* chara = At(1, kParty, 10.0f, 10.0f, 0);
  // The MOV of the status record, and a condition's change to it.
  struct Case {
    int32_t mov;
    int32_t change;
    bool fixed;
    float radius;
  };
  // 3 - 3 gives 0, but a range that a condition has brought down is raised to 1, while a MOV of 0
  // without a condition stays 0. A chara fixed in place gets 0 whatever its MOV, and 40 is cut to
  // 2 * 9 = 18.
  for (const Case& c : {Case{3, -3, false, 1.0f}, Case{0, 0, false, 0.0f}, Case{4, 0, false, 4.0f},
                        Case{4, 0, true, 0.0f}, Case{40, 0, false, 18.0f}}) {
    chara->GetObject()->mov = c.mov;
    // The battle object is shared by all rows, so the condition of the row before must go first or
    // its -3 would count again.
    chara->GetObject()->conditions.entries.Clear();
    if (c.change != 0) chara->GetObject()->conditions.Add(42, 100, 3, c.change);
    // Assigned rather than added, so the row after the fixed one is free to move again.
    chara->actor->charaFlags = c.fixed ? Chara::kCharaFlagFixedInPlace : 0u;
    battles_.ShowMoveArea(chara);
    EXPECT_FLOAT_EQ(move_.GetRadius(), c.radius) << c.mov << " " << c.change << " " << c.fixed;
    EXPECT_EQ(move_.GetType(), TurnAreaActor::kTypeMoveArea);
  }
}

TEST_F(BattleManagerAreaTest, TheSkillRangeShowsAReachAndFadesForNoneOrTheAttack) {
  Chara* chara = At(1, kParty, 4.0f, 5.0f, 3);
  tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0, Chara::kShapeSingle, 6.0f);
  battles_.ShowSkillRange(chara, &skill);
  EXPECT_FLOAT_EQ(range_.GetRadius(), 6.0f);
  // The range is centred on the chara, which stands at x = 4.
  EXPECT_FLOAT_EQ(range_.GetInfo().matrix.GetTranslation().x, 4.0f);
  EXPECT_FLOAT_EQ(range_.fade.target, 1.0f);
  EXPECT_FLOAT_EQ(range_.fade.duration, 0.15f);
  // Kind 1 is the attack: the same skill with the same reach now fades the range out, and in 0.1
  // instead of 0.15.
  skill.kind = 1;
  battles_.ShowSkillRange(chara, &skill);
  EXPECT_FLOAT_EQ(range_.fade.target, 0.0f);
  EXPECT_FLOAT_EQ(range_.fade.duration, 0.1f);
  // Without a skill the radius drops to 0 as well as the fade.
  battles_.ShowSkillRange(chara, nullptr);
  EXPECT_FLOAT_EQ(range_.GetRadius(), 0.0f);
  EXPECT_FLOAT_EQ(range_.fade.target, 0.0f);
}

TEST_F(BattleManagerAreaTest, ACharaOutsideTheResizedMoveAreaIsBroughtBackOntoTheGrid) {
  Chara* chara = At(1, kParty, 10.0f, 10.0f, 5);
  // Shown while the chara stands at (10, 10): this fixes the centre that the later distances are
  // measured from.
  battles_.ShowMoveArea(chara);
  EXPECT_FLOAT_EQ(move_.GetRadius(), 5.0f);
  // 4 away from the centre is still inside the radius of 5. The height of 0.5 is there to show
  // later that the chara is set down on the floor.
  chara->actor->GetTransform()->position = vmath::Vector3(14.0f, 0.5f, 10.0f);
  // The same range: nothing moves, the hidden area is shown.
  battles_.FitCharaToMoveArea(chara, nullptr);
  EXPECT_FLOAT_EQ(chara->actor->GetTransform()->position.x, 14.0f);
  EXPECT_FLOAT_EQ(move_.fade.target, 1.0f);
  EXPECT_NE(move_.GetFlags() & TurnAreaActor::kMarkerFlag, 0u);
  // A shorter range: the chara comes back to the rim, on the floor.
  chara->GetObject()->mov = 2;
  battles_.FitCharaToMoveArea(chara, nullptr);
  EXPECT_FLOAT_EQ(move_.GetRadius(), 2.0f);
  const vmath::Vector3 at = chara->actor->GetTransform()->position;
  EXPECT_NEAR(at.x, 12.0f, 1e-4f);
  EXPECT_FLOAT_EQ(at.z, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 0.0f);
  // The previous position moves along with the chara, so no step from 14 to 12 is left between the
  // two.
  EXPECT_FLOAT_EQ(chara->actor->GetTransform()->previousPosition.x, at.x);
}

TEST_F(BattleManagerAreaTest, ACharaBroughtBackTakesItsFollowersAlong) {
  Chara* chara = At(1, kParty, 10.0f, 10.0f, 5);
  // The follower starts far off at (30, 30), so it can end up 1 away from the chara only if the
  // call moved it.
  Chara* follower = At(2, kParty, 30.0f, 30.0f, 0);
  tenvo::chara::OptionController option(follower->actor);
  option.parent = chara->actor;
  // One unit from the parent, which is the distance checked at the end.
  option.offset = vmath::Vector3(1.0f, 0.0f, 0.0f);
  follower->actor->optionController = &option;
  chara->followers.Add(follower);
  battles_.ShowMoveArea(chara);
  chara->actor->GetTransform()->position = vmath::Vector3(14.0f, 0.5f, 10.0f);
  chara->GetObject()->mov = 2;
  battles_.FitCharaToMoveArea(chara, nullptr);
  const float apart = vmath::Length(follower->actor->GetTransform()->position - chara->actor->GetTransform()->position);
  EXPECT_NEAR(apart, 1.0f, 1e-3f);
  // The option controller is a local of this test, so the follower's actor must not keep its
  // address past the end.
  chara->followers.Clear();
  follower->actor->optionController = nullptr;
}

// An event box between the party chara's recorded position and where it stands now queues its
// event even in a turn state that refuses touches; the monster's moves and a held sweep do not.
std::vector<std::string> g_queued;
// The mover's recorded position is the start of the sweep and its actor's position the end. A
// sweep that is carried out also moves the recorded position forward, which the last column
// checks.
TEST_F(BattleManagerAreaTest, ThePartysMovesSweepTheFieldsEventBoxesUnlessTheFlagHoldsThemBack) {
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  // The callback is a lambda without captures, so it can serve as a plain function pointer; it
  // therefore gathers the names in a global.
  static const tenvo::fieldmap::EventBoxEventLink link{nullptr, [](const char* name) { g_queued.push_back(name); }};
  tenvo::fieldmap::InstallEventBoxEventLink(&link);
  tenvo::fieldmap::EventBox box;
  box.SetName("gate");
  box.GetTransform()->position = vmath::Vector3(6.0f, 0.0f, 10.0f);
  // The box is thin along x and 40 long along z, so the way from x = 3 to x = 9 crosses it both at
  // z = 10 for the party chara and at z = 12 for the monster.
  box.GetTransform()->scale = vmath::Vector3(1.0f, 2.0f, 40.0f);
  box.CreateCollider();
  field->eventBoxes.PushBack(&box);
  Chara* party = At(1, kParty, 3.0f, 10.0f, 1);
  Chara* monster = At(2, kMonster, 3.0f, 12.0f, 1);
  // Both recorded positions start where the charas stand, or the first sweep would begin somewhere
  // else.
  for (Chara* chara : {party, monster}) chara->triggerPosition = chara->actor->GetTransform()->position;
  struct Case {
    const char* name;
    uint32_t flags;
    Chara* mover;
    bool queued;
    float recordedX;
  };
  // The row that queues comes last because it moves the party chara's recorded position on to 9.
  // The held row must leave it at 3, so that the crossing is still there to be swept once the flag
  // is gone.
  const Case cases[] = {{"held back", 0x8, party, false, 3.0f},
                        {"a monster's move", 0, monster, false, 3.0f},
                        {"the party chara across the box", 0, party, true, 9.0f}};
  for (const Case& c : cases) {
    g_queued.clear();
    battles_.flags = c.flags;
    c.mover->actor->GetTransform()->position.x = 9.0f;
    battles_.UpdatePartyTriggerPositions();
    EXPECT_EQ(!g_queued.empty(), c.queued) << c.name;
    for (const std::string& name : g_queued) EXPECT_EQ(name, "gate");
    EXPECT_FLOAT_EQ(c.mover->triggerPosition.x, c.recordedX) << c.name;
    // The actor goes back to the near side of the box, so the next row crosses it again.
    c.mover->actor->GetTransform()->position.x = 3.0f;
  }
  battles_.flags = 0;
  tenvo::fieldmap::InstallEventBoxEventLink(nullptr);
  // The list holds the address of a local box, so it is emptied before the field manager is
  // destroyed.
  field->eventBoxes.Clear();
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

}  // namespace
