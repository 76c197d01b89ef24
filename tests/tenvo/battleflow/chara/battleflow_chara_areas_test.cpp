// The battle chara's skill area display: the shape of a skill's area, its colour scheme, the move
// marker and the dimming, the highlight effect of the aims, the fades and the size rings, and the
// making of a turn-area actor in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/scene/scene.h"
#include "core/vfx/vfx_instance.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnAreaActor;
using tenvo::battle::TurnAreaInfo;
using tenvo::datatable::SkillParam;

// Charas here are built from the status rows loaded in SetUp, and the ring sizes in those rows are
// what the radius and size ring checks below depend on.
class BattleCharaAreasTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // "Tiny" rings at 0.1, "Big" at 4 (a size ring of its own).
    LoadStatus({{"Plain", "", "", "", "", 1.0f, 1.0f}, {"Tiny", "", "", "", "", 0.1f, 0.1f}, {"Big", "", "", "", "", 4.0f, 4.0f}});
  }
  // The area code gives the numbers a meaning by shape: for a line, reach is the length and size
  // the full width; for a fan, size is the radius and angle the whole opening in degrees.
  static SkillParam Skill(uint32_t letters, uint16_t shape, float reach, float size, float angle = 0.0f) {
    return battleflow_test::MakeSkill(letters, shape, reach, size, angle);
  }
  static void Place(Chara* chara, float x, float z) {
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
  }
  // Columns 0 to 2 are the box axes scaled by its extents and column 3 is its centre. The w parts
  // are not compared.
  static void ExpectColumn(const vmath::Matrix4& m, int column, float x, float y, float z, const char* name) {
    EXPECT_NEAR(m.col[column].x, x, 1e-5f) << name << " column " << column;
    EXPECT_NEAR(m.col[column].y, y, 1e-5f) << name << " column " << column;
    EXPECT_NEAR(m.col[column].z, z, 1e-5f) << name << " column " << column;
  }
};

// The same area is passed through the cases. It is reset where a kind or radius left by the case
// before could satisfy the next check, and left as it is where the overwriting itself is the
// point.
TEST_F(BattleCharaAreasTest, AreaShapesOfLinesCirclesFansAndSingles) {
  Chara* user = MakePlain(1, kParty);
  Chara* tiny = MakePlain(2, kMonster, 100, "Tiny");
  Place(user, 0.0f, 0.0f);
  Place(tiny, 3.0f, 4.0f);
  const vmath::Vector3 origin(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 ahead(0.0f, 0.0f, 10.0f);
  TurnAreaInfo area;

  const SkillParam line = Skill(0x200, 0x10, 6.0f, 2.0f);
  // Aim and origin coincide, so there is no direction to build axes from. The matrix must come out
  // with unit axes at the origin, not as the 2 by 6 box turned by a zero vector.
  user->ComputeSkillArea(area, &line, nullptr, origin, origin);  // aimed at its own feet
  EXPECT_EQ(area.kind, TurnAreaInfo::kKindBox);
  ExpectColumn(area.matrix, 0, 1.0f, 0.0f, 0.0f, "upright");
  ExpectColumn(area.matrix, 2, 0.0f, 0.0f, 1.0f, "upright");
  ExpectColumn(area.matrix, 3, 0.0f, 0.0f, 0.0f, "upright");
  // Width 2 goes to column 0, a height of 10 to column 1 and the reach of 6 to column 2. The aim
  // lies 10 away but does not stretch the line, and the centre sits at half the reach, z = 6 / 2 =
  // 3.
  user->ComputeSkillArea(area, &line, nullptr, ahead, origin);
  ExpectColumn(area.matrix, 0, 2.0f, 0.0f, 0.0f, "line");
  ExpectColumn(area.matrix, 1, 0.0f, 10.0f, 0.0f, "line");
  ExpectColumn(area.matrix, 2, 0.0f, 0.0f, 6.0f, "line");
  ExpectColumn(area.matrix, 3, 0.0f, 0.0f, 3.0f, "line");

  // This shape stops at the aim when that is nearer than the reach: the aim is 4 away and the
  // reach is 20, so the length is 4. The corner radius is half the width, 2 / 2 = 1.
  const SkillParam wide = Skill(0x200, 0x50, 20.0f, 2.0f);
  area = TurnAreaInfo{};
  user->ComputeSkillArea(area, &wide, nullptr, vmath::Vector3(0.0f, 0.0f, 4.0f), origin);
  EXPECT_EQ(area.kind, TurnAreaInfo::kKindRoundedBox);
  EXPECT_FLOAT_EQ(area.radius, 1.0f);
  ExpectColumn(area.matrix, 2, 0.0f, 0.0f, 4.0f, "wide line ends at the aim");

  // The 60 degree opening is stored as half of it in radians, pi / 6, and the radius is the size
  // 4, not the reach 5. Column 2 holds the facing, here +x towards the aim.
  const SkillParam fan = Skill(0x200, 0x20, 5.0f, 4.0f, 60.0f);
  area = TurnAreaInfo{};
  user->ComputeSkillArea(area, &fan, nullptr, vmath::Vector3(10.0f, 0.0f, 0.0f), origin);
  EXPECT_EQ(area.kind, TurnAreaInfo::kKindFan);
  EXPECT_NEAR(area.halfAngle, 3.14159265f / 6.0f, 1e-6f);
  EXPECT_FLOAT_EQ(area.radius, 4.0f);
  ExpectColumn(area.matrix, 2, 1.0f, 0.0f, 0.0f, "fan faces the aim");
  // Both points lie about 3.16 from the origin, inside the radius of 4, so only the angle decides.
  // The first is about 18 degrees off the facing and within the half angle of 30; the second is
  // about 72 degrees off.
  EXPECT_TRUE(area.IsInside(vmath::Vector3(3.0f, 0.0f, 1.0f), 0.0f));
  EXPECT_FALSE(area.IsInside(vmath::Vector3(1.0f, 0.0f, 3.0f), 0.0f));

  // For this shape the skill's size of 4 is ignored: the circle has a fixed radius of 30 and is
  // centred on the aim.
  const SkillParam wholeField = Skill(0x200, 0xA0, 5.0f, 4.0f);
  area = TurnAreaInfo{};
  user->ComputeSkillArea(area, &wholeField, nullptr, ahead, origin);
  EXPECT_EQ(area.kind, TurnAreaInfo::kKindCircle);
  EXPECT_FLOAT_EQ(area.radius, 30.0f);
  ExpectColumn(area.matrix, 3, 0.0f, 0.0f, 10.0f, "whole field");

  // The area still holds the radius 30 of the whole field case, so a result of 3 shows that the
  // skill's own size was written over it.
  const SkillParam centred = Skill(0x200, 0x22, 5.0f, 3.0f);
  user->ComputeSkillArea(area, &centred, nullptr, ahead, origin);
  EXPECT_FLOAT_EQ(area.radius, 3.0f);

  // A single target puts the circle on the target actor at (3, 4), not on the aim at z = 10. The
  // radius of 0.5 is neither the skill's size 3 nor the 0.1 of the "Tiny" row, so a very small
  // target still gets a visible circle.
  const SkillParam single = Skill(0x200, 0x1, 5.0f, 3.0f);
  area = TurnAreaInfo{};
  user->ComputeSkillArea(area, &single, tiny->actor, ahead, origin);
  EXPECT_EQ(area.kind, TurnAreaInfo::kKindCircle);
  EXPECT_FLOAT_EQ(area.radius, 0.5f);
  ExpectColumn(area.matrix, 3, 3.0f, 0.0f, 4.0f, "single");
  // Without a skill nothing changes.
  user->ComputeSkillArea(area, nullptr, tiny->actor, origin, origin);
  // The area is deliberately not reset before the call above, so the radius of the single case
  // must survive it.
  EXPECT_FLOAT_EQ(area.radius, 0.5f);
}

TEST_F(BattleCharaAreasTest, AreaTypeBySideActingAndTargets) {
  Chara* party = MakePlain(1, kParty);
  Chara* monster = MakePlain(2, kMonster);
  const SkillParam own = Skill(0x100, 0x1, 1.0f, 1.0f);
  const SkillParam self = Skill(0x400, 0x1, 1.0f, 1.0f);
  const SkillParam other = Skill(0x200, 0x1, 1.0f, 1.0f);
  const SkillParam none = Skill(0x40, 0x1, 1.0f, 1.0f);
  struct Case {
    Chara* user;
    bool acting;
    const SkillParam* skill;
    int32_t type;
  };
  // The types follow a pattern: 5 for a monster or 9 for a party member, plus 2 while the user is
  // the acting chara, plus 1 for the letters 0x100 and 0x400. A party member acting with 0x100
  // gets 9 + 2 + 1 = 12. Letters 0x40 and a null skill give 0.
  const Case cases[] = {{monster, true, &own, 8},  {monster, false, &self, 6}, {party, true, &own, 12},
                        {party, false, &self, 10}, {monster, true, &other, 7}, {monster, false, &other, 5},
                        {party, true, &other, 11}, {party, false, &other, 9},  {party, true, &none, 0},
                        {party, true, nullptr, 0}};
  for (const Case& c : cases) {
    // Whether the user is acting is read from the battle manager, not from the chara, so it has to
    // be set anew for every case.
    battles_.actingChara = c.acting ? c.user : nullptr;
    EXPECT_EQ(c.user->GetSkillAreaType(c.skill), c.type) << c.user->chrId << " " << c.acting << " " << c.type;
  }
  // The last case leaves the party chara set as the acting one, so the pointer is cleared before
  // the fixture is torn down.
  battles_.actingChara = nullptr;
}

TEST_F(BattleCharaAreasTest, AppliedAreaDimsUnaffordableSkillsAndMarksMoveLines) {
  // The last number of the row is the CP cost of 10 that the dimming is checked against.
  LoadSkills({{300, 0xFFFF, 2, "", 0, 0, 10}});
  Chara* user = MakePlain(1, kParty);
  ASSERT_NE(user->skillArea, nullptr);
  ASSERT_NE(user->movePoint, nullptr);
  // The row is copied because the letters and shape are changed below, and the loaded table must
  // keep its own values.
  SkillParam craft = *Row(300);
  craft.letters = 0x200;
  craft.targetShape = 0x11E;
  user->targetPos = vmath::Vector3(2.0f, 0.0f, 7.0f);
  TurnAreaInfo area;
  area.radius = 3.0f;
  user->GetObject()->cp = 5;
  // With 5 CP against a cost of 10 the area is dimmed but still shown. Type 9 is that of a party
  // member who is not acting, and the radius is taken over from the area passed in.
  user->ApplySkillArea(&craft, area);
  EXPECT_TRUE(user->skillArea->dimmed);
  EXPECT_EQ(user->skillArea->GetType(), 9);
  EXPECT_FLOAT_EQ(user->skillArea->GetInfo().radius, 3.0f);
  EXPECT_FALSE(user->movePoint->IsHiddenByFlags());
  EXPECT_NE(user->movePoint->GetFlags() & TurnAreaActor::kMarkerFlag, 0u);
  EXPECT_EQ(user->movePoint->GetType(), Chara::kAreaMovePoint);
  // The marker does not use the skill's radius of 3: it takes the user's collision radius and
  // stands at targetPos, which is where the user would end up.
  EXPECT_FLOAT_EQ(user->movePoint->GetInfo().radius, user->GetCollisionRadius());
  EXPECT_FLOAT_EQ(user->movePoint->GetInfo().matrix.col[3].z, 7.0f);

  // CP equal to the cost is enough, so the dimming must go. The changed shape no longer moves the
  // user, which hides the marker.
  user->GetObject()->cp = 10;
  craft.targetShape = 0x1;
  user->ApplySkillArea(&craft, area);
  EXPECT_FALSE(user->skillArea->dimmed);
  EXPECT_TRUE(user->movePoint->IsHiddenByFlags());

  // The call before already hid the marker. It is shown again here so that the null skill has to
  // hide it itself.
  user->movePoint->SetHiddenFlags(false);
  user->ApplySkillArea(nullptr, area);
  EXPECT_EQ(user->skillArea->GetType(), Chara::kAreaNone);
  EXPECT_TRUE(user->movePoint->IsHiddenByFlags());
}

TEST_F(BattleCharaAreasTest, AreaAimsPlaceTheHighlightBeforeOrAfterTakingTheTarget) {
  Chara* user = MakePlain(1, kParty);
  // The controller and its effect are locals put in place of the actor's own controller, which is
  // kept in own and must be put back before the test ends.
  tenvo::EffectController effects(5000, 4);
  vrx::vfx::Instance effect;
  tenvo::EffectController::Instance highlight;
  highlight.key = 7;
  highlight.effect = &effect;
  effects.instances.PushBack(&highlight);
  tenvo::EffectController* own = user->actor->effectController;
  user->actor->effectController = &effects;
  // The highlight is found by its key, so this slot has to match the key 7 given to the instance
  // above.
  user->highlightEffectSlot = 7;
  const SkillParam skill = Skill(0x200, 0x24, 5.0f, 2.0f);
  const vmath::Vector3 previous(1.0f, 0.0f, 1.0f);
  const vmath::Vector3 next(4.0f, 0.0f, 2.0f);

  user->targetPos = previous;
  // The highlight is placed at the old targetPos before the new target is stored, so it shows x =
  // 1 while targetPos already reads 4.
  user->AimAreaSkill(&skill, nullptr, next);
  EXPECT_EQ(highlight.transform.position.x, previous.x);
  EXPECT_EQ(user->targetPos.x, next.x);
  user->targetPos = previous;
  // A line takes the new target first and places the highlight after, so the effect lands on x =
  // 4. Setting targetPos back beforehand is what makes the two orders tell apart.
  user->AimLineSkill(&skill, nullptr, next);
  EXPECT_EQ(highlight.transform.position.x, next.x);

  // Showing and hiding the areas shows and hides the highlight effect.
  highlight.flags = tenvo::EffectController::kInstanceFrozenHidden;
  user->ShowSkillAreas();
  EXPECT_EQ(highlight.flags & tenvo::EffectController::kInstanceFrozenHidden, 0u);
  EXPECT_FLOAT_EQ(user->skillArea->fade.duration, Chara::kAreaShowTime);
  EXPECT_FLOAT_EQ(user->movePoint->fade.duration, 0.15f);
  // One step as long as the whole fade must bring it exactly to its end value.
  user->skillArea->Update(0.15f);
  EXPECT_FLOAT_EQ(user->skillArea->fade.current, 1.0f);
  user->HideSkillAreas();
  EXPECT_EQ(highlight.flags & tenvo::EffectController::kInstanceFrozenHidden,
            tenvo::EffectController::kInstanceFrozenHidden);
  EXPECT_FLOAT_EQ(user->skillArea->fade.duration, 0.1f);
  user->skillArea->Update(0.1f);
  EXPECT_FLOAT_EQ(user->skillArea->fade.current, 0.0f);

  // The list points at a local instance, so it is emptied before the controller goes out of scope,
  // and the actor gets its own controller back.
  effects.instances.Clear();
  user->actor->effectController = own;
}

TEST_F(BattleCharaAreasTest, SizeRingsOfLargeMonstersShowForSkillsButNotForAttacks) {
  Chara* user = MakePlain(1, kParty);
  Chara* big = MakePlain(2, kMonster, 100, "Big");
  Chara* small = MakePlain(3, kMonster);
  // A size ring exists only where the status row calls for a large one, so code that walks the
  // charas must expect a null charaSize.
  ASSERT_NE(big->charaSize, nullptr);
  EXPECT_EQ(small->charaSize, nullptr);
  Place(big, 5.0f, 6.0f);
  const SkillParam craft = Skill(0x200, 0x1, 5.0f, 2.0f);
  // The ring takes its chara's place and size at the moment of the call. No Update runs here, so
  // the fade is checked by its target and duration, not by its current value.
  user->ShowCharaSizeRings(&craft);
  EXPECT_TRUE(user->skillArea->rebuild);
  EXPECT_EQ(big->charaSize->GetType(), Chara::kAreaCharaSize);
  EXPECT_FLOAT_EQ(big->charaSize->GetInfo().radius, 4.0f);
  EXPECT_FLOAT_EQ(big->charaSize->GetInfo().matrix.col[3].x, 5.0f);
  EXPECT_FLOAT_EQ(big->charaSize->fade.target, 1.0f);
  EXPECT_FLOAT_EQ(big->charaSize->fade.duration, 0.15f);
  // Only the kind differs from the craft above, so the kind alone turns the rings off. They fade
  // out over 0.1 instead of vanishing at once.
  SkillParam attack = craft;
  attack.kind = Chara::kKindCraft;
  user->ShowCharaSizeRings(&attack);
  EXPECT_FLOAT_EQ(big->charaSize->fade.target, 0.0f);
  EXPECT_FLOAT_EQ(big->charaSize->fade.duration, 0.1f);
}

TEST_F(BattleCharaAreasTest, TurnAreaActorsAreMadeOnlyOfTheRegisteredType) {
  vrx::Scene scene;
  EXPECT_EQ(tenvo::battle::CreateTurnAreaActor(nullptr, "SkillArea"), nullptr);
  // The type registry is shared by the whole process and another test may have filled it. The
  // refusal can therefore be checked only while the type is absent, and only a type registered
  // here is released at the end.
  const bool registered = vrx::Actor::FindType(TurnAreaActor::kTypeHash) != nullptr;
  if (!registered) {
    EXPECT_EQ(tenvo::battle::CreateTurnAreaActor(&scene, "SkillArea"), nullptr);
    auto* type = new vrx::ActorTypeInfo;
    type->typeName = "TurnArea";
    type->typeHash = TurnAreaActor::kTypeHash;
    type->typeId = TurnAreaActor::kTypeId;
    vrx::Actor::RegisterType(type);
  }
  TurnAreaActor* first = tenvo::battle::CreateTurnAreaActor(&scene, "SkillArea");
  TurnAreaActor* second = tenvo::battle::CreateTurnAreaActor(&scene, "MovePoint");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->GetName(), "SkillArea");
  // The top byte of an actor id is its type id, and the rest counts up with each actor made.
  EXPECT_EQ(static_cast<uint32_t>(first->GetId()) >> 24, TurnAreaActor::kTypeId);
  EXPECT_EQ(second->GetId(), first->GetId() + 1);
  EXPECT_NE(first->GetTreeNode(), nullptr);
  ASSERT_EQ(scene.GetActors().GetCount(), 2u);
  EXPECT_EQ(scene.GetActors()[0], first);
  // The scene drops its actors while their type is still registered; releasing the types comes
  // last.
  scene.Cleanup();
  if (!registered) vrx::Actor::ReleaseTypes();
}

}  // namespace
