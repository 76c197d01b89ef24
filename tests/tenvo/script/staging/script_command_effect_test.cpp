// The effect commands on the field map's and a chara's effect controllers: load slots and their
// modes, automatic and event-held ids, plays on screens and with hit contexts, stops, waits and
// queries.
#include "script/staging/script_command_effect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/graphics/effect_command_fixture.h"

namespace script_command_effect_test {
namespace {

using tenvo::EffectController;
using tenvo::script::CommandEffect;
using tenvo::script::Thread;
using vrx::script::Value;

using effect_command_test::kField;
using effect_command_test::kHero;
using effect_command_test::kHeroId;

// Gives the effect commands a live event manager. They reach it through an installed link: an
// opaque context pointer plus two callbacks that cast the context back, one for the kind of the
// running event and one for its list of held effects. The tests start commands by index in script
// threads, then check the effect controllers directly.
class EffectCommandTest : public effect_command_test::EffectCommandFixture {
 protected:
  // The base fixture comes first. The link is filled in completely before it is installed, because
  // its callbacks use the context without checking it.
  void SetUp() override {
    EffectCommandFixture::SetUp();
    events_ = std::make_unique<tenvo::event::Manager>();
    events_->queue = &queue_;
    link_.context = events_.get();
    link_.runningKind = [](void* context) { return static_cast<tenvo::event::Manager*>(context)->GetKind(); };
    link_.heldEffects = [](void* context) { return &static_cast<tenvo::event::Manager*>(context)->GetEventEffects(); };
    CommandEffect::InstallEventLink(&link_);
  }
  // The link is a member of the test object, so it is uninstalled first; otherwise the commands
  // would be left with a pointer to an object about to go away.
  void TearDown() override {
    CommandEffect::InstallEventLink(nullptr);
    EffectCommandFixture::TearDown();
  }

  // The index counts from zero while field ids count from one, so field id 10 is found at index 9.
  static const EffectController::LoadSlot& Slot(const EffectController& controller, uint32_t index) {
    return controller.loadSlots[index];
  }

  tenvo::event::EventQue queue_;
  tenvo::script::EffectEventLink link_;
};

TEST(EffectCommandFlags, OnlyTheLoadsRunInAsynchronousRuns) {
  CommandEffect group;
  for (uint32_t i = 0; i < CommandEffect::kCount; ++i) {
    // Commands 0, 34 and 35 are the loads and carry flag value 2; every other index below kCount
    // must report 1.
    const bool load = i == 0 || i == 34 || i == 35;
    EXPECT_EQ(group.GetFlags(i), load ? 2u : 1u) << i;
  }
  // All ones is the answer when the search finds no unused index.
  EXPECT_EQ(group.FindUnusedIndex(), 0xFFFFFFFFu);
}

// Ids map to load slots per owner; an id outside the owner's slots loads nothing.
TEST_F(EffectCommandTest, IdsMapToTheOwnersLoadSlots) {
  EffectController& hero = *hero_->effectController;
  struct Case {
    std::string owner;
    uint32_t id;
    EffectController* controller;
    int32_t slot;  // -1: invalid
  };
  // Field ids start at 1, so id 4999 is slot 4998. Script ids for a chara start at 5000 and cover
  // 80 slots, so 5079 is slot 79 and 5080 is the first one past the end.
  const std::vector<Case> cases = {
      {kField, 1, &Effects(), 0},      {kField, 4999, &Effects(), 4998}, {kHero, 5000, &hero, 0},
      {kHero, 5079, &hero, 79},        {kHero, 5080, &hero, -1},
  };
  for (const Case& c : cases) {
    ClearLog();
    Thread* thread = Start(0, {c.owner, std::to_string(c.id), "\"spark\"", "0"});
    EXPECT_TRUE(WentOn(thread)) << c.id;
    // A refused id is only logged and the thread still goes on. There is no slot to look at, so
    // all of the hero's slots are searched for the id.
    if (c.slot < 0) {
      EXPECT_TRUE(Logged("エフェクトIDが不正です(" + std::to_string(c.id) + ")")) << LogText();
      for (const EffectController::LoadSlot& slot : hero.loadSlots) EXPECT_NE(slot.effectId, 5080);
      continue;
    }
    const EffectController::LoadSlot& slot = Slot(*c.controller, static_cast<uint32_t>(c.slot));
    // A slot keeps two numbers: the data id, which is the controller's base plus the slot index,
    // and the effect id exactly as the script wrote it. For the hero they differ whenever its base
    // is not 5000.
    EXPECT_EQ(slot.dataId, c.controller->GetIdBase() + c.slot) << c.id;
    EXPECT_EQ(slot.effectId, static_cast<int32_t>(c.id));
    EXPECT_EQ(Result(24, {c.owner, std::to_string(c.id)}).GetInt(), 1);
  }
  // Each chara id shifts the base by 80, so a hero id of 2 would give a base of 5160 and data ids
  // 5160 to 5239.
  EXPECT_EQ(hero.GetIdBase(), static_cast<int32_t>(kHeroId * 80 + 5000));
  // Loaded answers 0 for a free slot and 1 for an invalid id; an unknown owner gives 0.
  EXPECT_EQ(Result(24, {kField, "2"}).GetInt(), 0);
  EXPECT_EQ(Result(24, {kHero, "6000"}).GetInt(), 1);
  EXPECT_EQ(Result(24, {"42", "1"}).GetInt(), 0);
}

TEST_F(EffectCommandTest, LoadModesWaitReplaceOrKeep) {
  ASSERT_EQ(Result(0, {kField, "10", "\"spark\"", "0"}).GetInt(), kUnset);
  // Mode 2 on an occupied slot waits until the slot is released, then loads.
  Thread* waiting = Start(0, {kField, "10", "\"smoke\"", "2"});
  EXPECT_TRUE(Waiting(waiting));
  // Running the thread again while the slot is still occupied must leave it waiting.
  waiting->Run(0.0f);
  EXPECT_TRUE(Waiting(waiting));
  Start(1, {kField, "10", "0"});
  // A negative data id marks a load slot as free.
  EXPECT_LT(Slot(Effects(), 9).dataId, 0);
  // The release alone does not wake the thread; the wait is tested again when the thread runs, and
  // the pending load is done then.
  waiting->Run(0.0f);
  EXPECT_FALSE(Waiting(waiting));
  EXPECT_TRUE(WentOn(waiting));
  EXPECT_EQ(Slot(Effects(), 9).dataId, 10);

  // Mode 0 keeps the loaded effect and its instances; mode 1 tears both down and reloads.
  Start(2, {kField, "10", "4", "0", "0.0", "0"});
  ASSERT_NE(KeepAlive(Effects(), 4), nullptr);
  EXPECT_TRUE(WentOn(Start(0, {kField, "10", "\"spark\"", "0"})));
  EXPECT_NE(Effects().FindInstance(4), nullptr);
  EXPECT_TRUE(WentOn(Start(0, {kField, "10", "\"spark\"", "1"})));
  // The path is the same as before, so the slot looks alike after a reload. The missing instance
  // is what tells mode 1 from mode 0.
  EXPECT_EQ(Effects().FindInstance(4), nullptr);
  EXPECT_EQ(Slot(Effects(), 9).dataId, 10);

  // An unknown mode loads as mode 0 and the thread goes on.
  Thread* odd = Start(0, {kField, "11", "\"spark\"", "7"});
  EXPECT_FALSE(Waiting(odd));
  EXPECT_TRUE(WentOn(odd));
  EXPECT_EQ(Slot(Effects(), 10).dataId, 11);
}

// Mode 2 waits for a slot of its owner; once the owner chara is gone there is no slot to wait for,
// and the thread goes on without loading instead of waiting for ever.
TEST_F(EffectCommandTest, ALoadWaitingForAGoneOwnersSlotEnds) {
  ASSERT_EQ(Result(0, {kHero, "5001", "\"spark\"", "0"}).GetInt(), kUnset);
  Thread* waiting = Start(0, {kHero, "5001", "\"smoke\"", "2"});
  ASSERT_TRUE(Waiting(waiting));
  hero_->effectController->ReleaseAll();
  Field().DestroyChara(hero_);
  // The chara is destroyed, so the pointer is cleared to keep it from being used again. The lookup
  // by id below confirms that the waiting command can no longer find its owner.
  hero_ = nullptr;
  ASSERT_EQ(Field().FindChara(static_cast<int32_t>(kHeroId)), nullptr);
  waiting->Run(0.0f);
  EXPECT_FALSE(Waiting(waiting));
  EXPECT_TRUE(WentOn(waiting));
}

TEST_F(EffectCommandTest, AutomaticIdsAreSharedByPathAndRefusedLoadsBindNothing) {
  // The same path gets the same id back, and a new path takes the next one: 4800 for the first,
  // 4801 for the second.
  EXPECT_EQ(Result(35, {"\"spark\""}).GetInt(), 4800);
  EXPECT_EQ(Result(35, {"\"spark\""}).GetInt(), 4800);
  EXPECT_EQ(Result(35, {"\"smoke\""}).GetInt(), 4801);
  for (const char* refused : {"\"../x\"", "\"missing\""}) {
    ClearLog();
    EXPECT_EQ(Result(35, {refused}).GetInt(), 0) << refused;
    EXPECT_TRUE(Logged(tenvo::script::kMessageEffectAutoIdFailed)) << LogText();
    // Index 4801 belongs to id 4802, the next id to be given out. It must stay free after a failed
    // load, or failures would use up the range.
    EXPECT_LT(Slot(Effects(), 4801).dataId, 0) << refused;
  }
  // With every automatic id bound to another path nothing is left to give.
  Start(1, {kField, "4800", "0"});
  Start(1, {kField, "4801", "0"});
  for (uint32_t id = CommandEffect::kAutoIdFirst; id <= CommandEffect::kAutoIdLast; ++id) {
    // A data id that is not negative makes the slot count as occupied, and the made-up path hash
    // keeps it from being shared with the requested path.
    Effects().loadSlots[id - 1].dataId = static_cast<int32_t>(id);
    Effects().loadSlots[id - 1].pathHash = 1;
  }
  ClearLog();
  EXPECT_EQ(Result(35, {"\"spark\""}).GetInt(), 0);
  EXPECT_TRUE(Logged(tenvo::script::kMessageEffectAutoIdFailed)) << LogText();
  // These entries have no loaded effect behind them, so they are reset to empty before the fixture
  // is torn down.
  for (uint32_t id = CommandEffect::kAutoIdFirst; id <= CommandEffect::kAutoIdLast; ++id) {
    Effects().loadSlots[id - 1] = EffectController::LoadSlot{};
  }
}

TEST_F(EffectCommandTest, EventIdsAreListedOnceWithAKindOneEvent) {
  ASSERT_TRUE(events_->BeginEvent(1, nullptr, 0, false));
  ASSERT_EQ(events_->GetKind(), 1u);
  for (int i = 0; i < 3; ++i) Start(0, {kField, "3100", "\"spark\"", "0"});
  Start(0, {kField, "3300", "\"spark\"", "0"});
  const vrx::Array<uint32_t>& held = events_->GetEventEffects();
  // Four loads leave one entry: the three loads of 3100 are listed once, and 3300 is not an id the
  // event holds.
  ASSERT_EQ(held.GetCount(), 1u);
  EXPECT_EQ(held[0], 3100u);
}

TEST_F(EffectCommandTest, PlayPicksTheScreenAndReportsUnloadedEffects) {
  Start(0, {kField, "20", "\"spark\"", "0"});
  Start(0, {kHero, "5001", "\"spark\"", "0"});
  // The last two arguments are the start time and the screen. Screen 2 shows up as a layer offset
  // of 300, and the main scene as 0.
  Start(2, {kField, "20", "1", "0", "0.25", "2"});
  EffectController::Instance* onScreen = Effects().FindInstance(1);
  ASSERT_NE(onScreen, nullptr);
  EXPECT_EQ(onScreen->effect->layerOffset, 300);
  EXPECT_FLOAT_EQ(onScreen->effect->startTime, 0.25f);
  // Screen -1 for a chara no screen draws: the main scene, the chara as owner.
  Start(2, {kHero, "5001", "2", "0", "0.0", "-1"});
  EffectController::Instance* own = hero_->effectController->FindInstance(2);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->effect->layerOffset, 0);
  EXPECT_EQ(own->effect->attachedActor, hero_);

  ClearLog();
  // Id 5009 is valid for the hero, but nothing was loaded into its slot, so the play fails and the
  // message names the chara and the script's id.
  Start(2, {kHero, "5009", "3", "0", "0.0", "-1"});
  const std::string expected = "エフェクト再生に失敗。エフェクトがロードされていません。(chr(" + kHero + ")=" +
                               std::string(hero_->displayName.CStr()) + ", id=5009)";
  EXPECT_TRUE(Logged(expected)) << LogText();
}

TEST_F(EffectCommandTest, StopWaitAndQueries) {
  Start(0, {kField, "20", "\"spark\"", "0"});
  Start(2, {kField, "20", "1", "0", "0.0", "0"});
  EffectController::Instance* instance = KeepAlive(Effects(), 1);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(Result(23, {kField, "1"}).GetInt(), 1);
  // Command 12 waits on an instance number and command 13 on an effect id. Both refer to the same
  // running effect here, so one stop must end both waits.
  Thread* wait = Start(12, {kField, "1"});
  EXPECT_TRUE(Waiting(wait));
  Thread* waitId = Start(13, {kField, "20"});
  EXPECT_TRUE(Waiting(waitId));

  // A delayed stop arms the timer; the controller's updates stop the effect when it runs out.
  Start(3, {kField, "1", "3", "0.5"});
  EXPECT_FLOAT_EQ(instance->stopTimer, 0.5f);
  EXPECT_EQ(instance->stopArgument, 3);
  // This leaves 0.25 of the 0.5 delay, so the effect still has a far distance above zero. The next
  // update of 0.3 passes the end, and the stop sets that distance to zero.
  Effects().Update(0.25f);
  EXPECT_GT(instance->effect->farDistance, 0.0f);
  Effects().Update(0.3f);
  EXPECT_FLOAT_EQ(instance->effect->farDistance, 0.0f);
  // The waits notice the stop only when their threads run again.
  wait->Run(0.0f);
  EXPECT_FALSE(Waiting(wait));
  waitId->Run(0.0f);
  EXPECT_FALSE(Waiting(waitId));
  EXPECT_EQ(Result(23, {kField, "1"}).GetInt(), 0);

  // A stop without delay acts at once.
  Start(2, {kField, "20", "2", "0", "0.0", "0"});
  KeepAlive(Effects(), 2);
  Start(3, {kField, "2", "0", "0.0"});
  // No controller update comes between the stop and this check, so the command itself must have
  // set the distance to zero.
  EXPECT_FLOAT_EQ(Effects().FindInstance(2)->effect->farDistance, 0.0f);

  // Empty slots hold nothing up.
  for (uint32_t index : {12u, 18u}) {
    Thread* thread = Start(index, {kField, "9"});
    EXPECT_FALSE(Waiting(thread)) << index;
    EXPECT_TRUE(WentOn(thread)) << index;
  }
}

TEST_F(EffectCommandTest, AlphaAndTransformGetters) {
  const std::string globals = "global x\nglobal y\nglobal z\n";
  // The last three arguments are references to the script's globals 0, 1 and 2, in the order they
  // are declared, and the command writes x, y and z through them.
  const std::vector<std::string> refs = {kField, "5", "0x0F000000", "0x0F000001", "0x0F000002"};
  ClearLog();
  Thread* empty = StagingCommandFixture::Start(effect_command_test::kEffectGroup, 36, refs, nullptr, globals);
  EXPECT_EQ(Value(empty->GetRegister(0)).GetInt(), 0);
  EXPECT_TRUE(Logged("GetTransform: 存在しないエフェクトスロットです(5)")) << LogText();
  for (uint32_t i = 0; i < 3; ++i) {
    // A failed lookup leaves integer zero in all three globals, so a script that ignores the
    // result still reads defined values.
    EXPECT_EQ(empty->GetScript()->GetGlobalValues()[i], Value::FromInt(0).GetWord()) << i;
  }
  EXPECT_FLOAT_EQ(Result(32, {kField, "5"}).GetFloat(), 0.0f);
  EXPECT_TRUE(Logged("GetAlpha: 存在しないエフェクトスロットです(5)")) << LogText();

  Start(0, {kField, "20", "\"spark\"", "0"});
  Start(2, {kField, "20", "5", "0", "0.0", "0"});
  EffectController::Instance* instance = Effects().FindInstance(5);
  ASSERT_NE(instance, nullptr);
  // The fourth column of the world matrix holds the translation, which is what the getter must
  // return.
  instance->transform.worldMatrix.col[3] = vmath::Vector4(1.5f, -2.0f, 4.0f, 1.0f);
  instance->alpha.Set(0.5f);
  Thread* placed = StagingCommandFixture::Start(effect_command_test::kEffectGroup, 36, refs, nullptr, globals);
  EXPECT_EQ(Value(placed->GetRegister(0)).GetInt(), 1);
  const uint32_t* values = placed->GetScript()->GetGlobalValues();
  EXPECT_FLOAT_EQ(Value(values[0]).GetFloat(), 1.5f);
  EXPECT_FLOAT_EQ(Value(values[1]).GetFloat(), -2.0f);
  EXPECT_FLOAT_EQ(Value(values[2]).GetFloat(), 4.0f);
  EXPECT_FLOAT_EQ(Result(32, {kField, "5"}).GetFloat(), 0.5f);
}

TEST_F(EffectCommandTest, HitPlaysCarryAFieldAttackRecordWithFreshSerials) {
  // Skill 7: a row of another chara first, then the hero's own; the hero's is taken.
  LoadRows(tenvo::datatable::kHolderSkill, "SkillParam", sizeof(tenvo::datatable::SkillParam),
           {table_test::Row().U16(0, 7).U16(2, 99), table_test::Row().U16(0, 7).U16(2, kHeroId)});
  Start(0, {kHero, "5002", "\"spark\"", "0"});
  // This is the serial the next play receives, so the plays in slots 1 and 2 get 41 and 42, which
  // the checks below write as 40 + slot.
  tenvo::SetNextEffectHitSerial(41);
  // After the owner and effect id come the skill, hit effect, stun effect, hit function, scale and
  // three rotation angles. The instance slot is added last for each play.
  const std::vector<std::string> hit = {kHero, "5002", "7", "11", "-4", "\"OnHit\"", "2.5", "90.0", "0.0", "-180.0"};
  for (const char* slot : {"1", "2"}) {
    std::vector<std::string> arguments = hit;
    arguments.push_back(slot);
    Start(14, arguments);
  }
  for (int32_t slot : {1, 2}) {
    const EffectController::Instance* instance = hero_->effectController->FindInstance(slot);
    ASSERT_NE(instance, nullptr) << slot;
    // The record the particle-hit handling reads, in the instance's own copy of the play's data.
    using tenvo::chara::FieldAttack;
    const auto* attack = static_cast<const FieldAttack*>(instance->effect->GetUserData());
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->attackId, 40 + slot);
    EXPECT_EQ(attack->skillParam, 40 + slot);
    EXPECT_EQ(attack->flags, FieldAttack::kNeedsClearLine);
    EXPECT_EQ(attack->hitEffect, 11);
    EXPECT_EQ(attack->stunEffect, -4);
    EXPECT_STREQ(attack->hitFunction, "OnHit");
    EXPECT_EQ(attack->attacker, hero_);
    ASSERT_NE(attack->skill, nullptr);
    EXPECT_EQ(attack->skill->chrId, kHeroId);
    EXPECT_FLOAT_EQ(attack->effectScale, 2.5f);
    // The script gives degrees and the record holds radians: 90 becomes about 1.5708 and -180
    // about -3.1416.
    EXPECT_NEAR(attack->effectRotation.x, 1.5707964f, 1e-5f);
    EXPECT_NEAR(attack->effectRotation.z, -3.1415927f, 1e-5f);
  }
  // The field map is no owner of hit plays.
  std::vector<std::string> field = hit;
  field[0] = kField;
  field.push_back("3");
  Start(14, field);
  EXPECT_EQ(Effects().FindInstance(3), nullptr);
}

// The foot-step effect of the ground under the chara: the row of the set, else the material's
// set-0 row; a row without an effect and the field map as owner play nothing.
TEST_F(EffectCommandTest, FootStepsPlayTheGroundsEffect) {
  std::vector<table_test::Row> rows;
  const struct {
    int32_t material, set, effect;
  } steps[] = {{7, 0, 20}, {7, 3, 21}, {7, 4, 0}};
  for (const auto& step : steps) {
    rows.push_back(table_test::Row().I32(0, step.material).I32(4, step.set).Str(8, "").I32(16, 0).I32(20, step.effect)
                       .Str(24, "").I32(32, 0).I32(36, 0));
  }
  LoadRows(tenvo::datatable::kHolderCollisionInfo, "CollisionFootStepInfo",
           sizeof(tenvo::datatable::CollisionFootStepInfo), rows);
  // Both effects are loaded on the field map, yet the instances are looked for on the hero's
  // controller: a foot step plays the field's effect with the chara as its owner.
  Start(0, {kField, "20", "\"spark\"", "0"});
  Start(0, {kField, "21", "\"smoke\"", "0"});
  float height = 0.0f;
  // The probe fills in the collider under the hero. Its attribute is then set to 7 so that it
  // matches the material of the rows above.
  hero_->ProbeGround(hero_->GetTransform()->position, &height, 1.0f, &hero_->groundHit);
  ASSERT_NE(hero_->groundHit.groundCollider, nullptr);
  hero_->groundHit.groundCollider->attribute = 7;
  struct Case {
    const char* set;
    int32_t dataId;  // 0: nothing plays
  };
  // Set 3 has its own row and gives 21. Set 5 has none and falls back to set 0, which gives 20.
  // Set 4 has a row whose effect is 0, and that row counts as found, so there is no fallback and
  // nothing plays.
  const Case cases[] = {{"3", 21}, {"5", 20}, {"0", 20}, {"4", 0}};
  int32_t slot = 0;
  for (const Case& c : cases) {
    // Each case uses a new instance slot, so an effect from an earlier case cannot be mistaken for
    // this one's result.
    Start(25, {kHero, std::to_string(++slot), c.set});
    const EffectController::Instance* instance = hero_->effectController->FindInstance(slot);
    if (c.dataId == 0) {
      EXPECT_EQ(instance, nullptr) << c.set;
    } else {
      ASSERT_NE(instance, nullptr) << c.set;
      EXPECT_EQ(instance->dataId, c.dataId) << c.set;
    }
  }
  Start(25, {kField, "9", "0"});
  EXPECT_EQ(Effects().FindInstance(9), nullptr);
}

TEST_F(EffectCommandTest, AnUnknownCutinLeavesTheEffectAlone) {
  Start(0, {kField, "20", "\"spark\"", "0"});
  Start(2, {kField, "20", "1", "0", "0.0", "0"});
  EffectController::Instance* instance = Effects().FindInstance(1);
  ASSERT_NE(instance, nullptr);
  ClearLog();
  Start(29, {kField, "1", "\"face\"", "12"});
  EXPECT_TRUE(Logged(tenvo::script::kMessageEffectCutinTexture)) << LogText();
  // When the texture cannot be found, the instance must not have been given materials of its own,
  // so the flag stays clear.
  EXPECT_EQ(instance->effect->stateFlags & vrx::vfx::kInstanceOwnMaterials, 0u);
}

TEST(EffectHitSerial, SkipsTheAllOnesValue) {
  // The value set here is the next one returned. After 0xFFFFFFFE the count would reach
  // 0xFFFFFFFF, which is passed over, so it continues at 0.
  tenvo::SetNextEffectHitSerial(0xFFFFFFFEu);
  EXPECT_EQ(tenvo::NextEffectHitSerial(), 0xFFFFFFFEu);
  EXPECT_EQ(tenvo::NextEffectHitSerial(), 0u);
  EXPECT_EQ(tenvo::NextEffectHitSerial(), 1u);
}

}  // namespace
}  // namespace script_command_effect_test
