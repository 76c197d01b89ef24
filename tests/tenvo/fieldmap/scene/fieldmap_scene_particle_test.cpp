// Effect particles hitting actors of a field scene: which actor takes the hit, when the particle
// ends, the wall-hit call of an attack that asks for it, and the gates that drop a hit unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_combat.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_triangle.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace fieldmap_scene_particle_test {
namespace {

using tenvo::chara::FieldAttack;
using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::Scene;

constexpr uint32_t kPlayerId = 1;
constexpr uint32_t kMonsterId = 60001;
constexpr uint32_t kOtherSide = 0x200;  // skill letter: hits the other side
constexpr uint32_t kOwnSide = 0x100;
constexpr uint16_t kFixedDamage = 24;
const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

// "AniWall" keeps its first argument and the hit's x in globals 0 and 1 and counts its calls in 2.
constexpr char kWallScript[] = R"(global mark
global x
global calls
function AniWall
  param pm
  param px
  param py
  param pz
  push_local -4
  pop_global 0
  push_local -8
  pop_global 1
  push_global 2
  push 1
  add
  pop_global 2
  return
)";

const vmath::Vector3 kWall(1.0f, 0.0f, 0.0f);
const vmath::Vector3 kCeiling(0.0f, -1.0f, 0.0f);
// Exactly 45 degrees from up: not steep enough.
const vmath::Vector3 kSlope(std::sin(0.7853982f), std::cos(0.7853982f), 0.0f);

// Any actor the field gives no particle handling of its own.
class Post : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "Post"; }
  uint32_t GetTypeHash() const override { return 0x1234u; }
  uint32_t GetTypeId() const override { return 0; }
};

// A map object behaviour that answers particle hits as told.
class TargetBehavior : public tenvo::fieldmap::ObjectBehavior {
 public:
  using ObjectBehavior::ObjectBehavior;
  void Update(float) override {}
  bool OnParticleHit(FieldAttack* attack, const vrx::collision::HitResult&) override {
    ++asked;
    seen = attack;
    return accepts;
  }
  bool accepts = true;
  int asked = 0;
  FieldAttack* seen = nullptr;
};

class ParticleHitTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    WriteFile("vfx/shot.vfx", tools::VfxBytes(tools::kEmptyVfx));
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[vrx::vfx::Manager::kCapacityInstances] = 2;
    param.capacities[vrx::vfx::Manager::kCapacityUserDataSize] = sizeof(FieldAttack);
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdFirst] = 100;
    param.capacities[vrx::vfx::Manager::kCapacityAutoIdLast] = 199;
    ASSERT_TRUE(effects_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&effects_);
    instance_ = effects_.CreateInstance(effects_.LoadData("vfx/shot.vfx", 0, 0));
    ASSERT_NE(instance_, nullptr);
    emitter_.instance = instance_;

    DeclareCharas({{kPlayerId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, kWallScript},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 1.0f}}});
    LoadFlatMap();
    player_ = MakeChara(kPlayerId);
    monster_ = MakeChara(kMonsterId);
    ASSERT_NE(player_, nullptr);
    ASSERT_NE(monster_, nullptr);
    EnterField();
    Field().player.SetChara(player_);
    for (tenvo::chara::Actor* chara : {player_, monster_}) {
      chara->CreateBattleObject(nullptr);
      ASSERT_NE(chara->battleObject, nullptr);
      chara->battleObject->GetStatus()->hp = 100;
      chara->battleObject->GetStatus()->maxHp = 100;
    }
    std::memset(&skill_, 0, sizeof skill_);
    skill_.letters = kOtherSide;
    skill_.effects[0].id = kFixedDamage;
    skill_.effects[0].a = 10;
    attack_.attacker = player_;
    attack_.skill = &skill_;
    attack_.flags = FieldAttack::kNotifyWallHits;
    attack_.hitFunction = "AniWall";
    ClearLog();
  }
  void TearDown() override {
    vrx::vfx::Manager::SetInstance(nullptr);
    FieldBench::TearDown();
  }

  Scene& Root() { return *Field().GetScene(); }
  int32_t Global(uint32_t i) const { return vrx::script::Value(player_->aniScript->GetGlobalValues()[i]).AsInt(); }
  float GlobalFloat(uint32_t i) const {
    return vrx::script::Value(player_->aniScript->GetGlobalValues()[i]).GetFloat();
  }

  // A new particle of the effect played with `attack` (null: none) hits `actor`'s collider with
  // the surface normal `normal`; the particle's collider is the obstacle, as the collision pass
  // may hand it. Answers whether the particle ended.
  bool Shoot(vrx::Actor* actor, const FieldAttack* attack, const vmath::Vector3& normal) {
    vrx::vfx::PlayParam play;
    play.userData = attack;
    instance_->Play(play);
    particle_ = vrx::vfx::Particle{};
    particle_.emitter = &emitter_;
    shot_.ownerKind = vrx::Collider::kOwnerParticle;
    shot_.owner = &particle_;
    target_.ownerKind = vrx::Collider::kOwnerActor;
    target_.owner = actor;
    vrx::collision::HitResult hit;
    hit.collider = &shot_;
    hit.otherCollider = &target_;
    hit.normal = normal;
    hit.position = vmath::Vector3(2.5f, 1.0f, 0.0f);
    Root().OnParticleHit(actor, &particle_, hit, true);
    EXPECT_EQ(particle_.endedByHit, particle_.endEventsFired);
    return particle_.endEventsFired;
  }
  // The attack with a fresh id, so that earlier wall hits do not hold it back.
  const FieldAttack* Attack(uint32_t flags = FieldAttack::kNotifyWallHits, const char* function = "AniWall") {
    attack_.attackId = nextId_++;
    attack_.flags = flags;
    attack_.hitFunction = function;
    return &attack_;
  }

  vrx::vfx::Manager effects_;
  vrx::vfx::Instance* instance_ = nullptr;
  vrx::vfx::EmitterInstance emitter_;
  vrx::vfx::Particle particle_;
  vrx::SphereCollider shot_;
  vrx::SphereCollider target_;
  tenvo::datatable::SkillParam skill_;
  FieldAttack attack_;
  int32_t nextId_ = 1;
  tenvo::chara::Actor* player_ = nullptr;
  tenvo::chara::Actor* monster_ = nullptr;
};

TEST_F(ParticleHitTest, AnAcceptedHitOnAnythingButACharaOrBreakObjectCallsTheWallFunctionAtSteepSurfaces) {
  Post post;
  ObjectActor plain;
  ObjectActor breakable;
  breakable.kind = ObjectActor::kKindBreakObject;
  ObjectActor guarded;
  auto* behavior = new TargetBehavior(&guarded);
  guarded.behavior = behavior;
  tenvo::fieldmap::PlantActor weeds;
  weeds.flags |= tenvo::fieldmap::PlantActor::kFlagWeeding;
  struct Case {
    const char* what;
    vrx::Actor* actor;
    vmath::Vector3 normal;
    uint32_t flags;
    bool accepts;  // the behaviour's answer
    int calls;
    bool ended;
  };
  const Case cases[] = {
      {"other actor at a wall", &post, kWall, FieldAttack::kNotifyWallHits, true, 1, true},
      {"other actor at a 45 degree slope", &post, kSlope, FieldAttack::kNotifyWallHits, true, 0, true},
      {"other actor at a ceiling", &post, kCeiling, FieldAttack::kNotifyWallHits, true, 0, true},
      {"attack not asking for wall hits", &post, kWall, 0, true, 0, true},
      {"object without a behaviour", &plain, kWall, FieldAttack::kNotifyWallHits, true, 1, true},
      {"break object", &breakable, kWall, FieldAttack::kNotifyWallHits, true, 0, true},
      {"behaviour accepts", &guarded, kWall, FieldAttack::kNotifyWallHits, true, 1, true},
      {"behaviour refuses", &guarded, kWall, FieldAttack::kNotifyWallHits, false, 0, false},
      // A weeding plant cuts and lets the particle fly on.
      {"weeding plant", &weeds, kWall, FieldAttack::kNotifyWallHits, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    behavior->accepts = c.accepts;
    const int32_t before = Global(2);
    EXPECT_EQ(Shoot(c.actor, Attack(c.flags), c.normal), c.ended);
    EXPECT_EQ(Global(2) - before, c.calls);
  }
  // The behaviour is asked with the effect's own copy of the record.
  EXPECT_EQ(behavior->asked, 2);
  ASSERT_NE(behavior->seen, nullptr);
  EXPECT_EQ(behavior->seen, instance_->GetUserData());
  EXPECT_EQ(behavior->seen->attacker, player_);
  EXPECT_EQ(Global(0), 0xFFFF);
  EXPECT_EQ(GlobalFloat(1), 2.5f);
}

TEST_F(ParticleHitTest, TheWallCallRunsOncePerAttackAndAMissingFunctionIsStillRecorded) {
  Post post;
  const FieldAttack* attack = Attack();
  EXPECT_TRUE(Shoot(&post, attack, kWall));
  EXPECT_TRUE(Shoot(&post, attack, kWall));
  EXPECT_EQ(Global(2), 1);

  // The hit triangle's normal wins over the contact normal.
  vrx::collision::Triangle floor;
  floor.normal = vmath::Vector3(0.0f, 1.0f, 0.0f);
  attack = Attack();
  vrx::vfx::PlayParam play;
  play.userData = attack;
  instance_->Play(play);
  particle_ = vrx::vfx::Particle{};
  particle_.emitter = &emitter_;
  vrx::collision::HitResult hit;
  hit.normal = kWall;
  hit.triangle = &floor;
  Root().OnParticleHit(&post, &particle_, hit, true);
  EXPECT_TRUE(particle_.endEventsFired);
  EXPECT_EQ(Global(2), 1);

  attack = Attack(FieldAttack::kNotifyWallHits, "AniNone");
  EXPECT_TRUE(Shoot(&post, attack, kWall));
  EXPECT_TRUE(Logged("Ani関数が見つかりません (chrid=1)(AniNone)"));
  attack_.hitFunction = "AniWall";  // same id: already recorded
  EXPECT_TRUE(Shoot(&post, &attack_, kWall));
  EXPECT_EQ(Global(2), 1);
}

TEST_F(ParticleHitTest, ACharaDecidesByItsFieldAttackHandlerAndNeverGetsAWallCall) {
  // The chara takes the wall-notifying attack as a hit of its own (nothing stands between the
  // two on the flat map, so its line check lets it land): the particle ends, the hit function runs
  // once for the hit and no wall call follows it.
  EXPECT_TRUE(Shoot(monster_, Attack(), kWall));
  EXPECT_EQ(Global(2), 1);
  EXPECT_EQ(monster_->battleObject->GetStatus()->hp, 90);
  EXPECT_TRUE(Shoot(monster_, Attack(0, ""), kWall));
  EXPECT_EQ(monster_->battleObject->GetStatus()->hp, 80);

  skill_.letters = kOwnSide;
  EXPECT_FALSE(Shoot(monster_, Attack(0, ""), kWall));
  EXPECT_EQ(monster_->battleObject->GetStatus()->hp, 80);
  EXPECT_FALSE(Shoot(monster_, nullptr, kWall));  // no attack: nothing for the chara to take
  EXPECT_EQ(Global(2), 1);
}

TEST_F(ParticleHitTest, HitsAreDroppedDuringAMapChangeAndOnFilteredColliders) {
  ObjectActor object;
  auto* behavior = new TargetBehavior(&object);
  object.behavior = behavior;

  Field().busy = tenvo::fieldmap::Manager::kBusyMapLoad;
  EXPECT_FALSE(Shoot(&object, Attack(), kWall));
  Field().busy = 0;
  EXPECT_EQ(behavior->asked, 0);

  target_.group = Scene::kGroupParticleFiltered;
  EXPECT_FALSE(Shoot(&object, Attack(), kWall));
  EXPECT_EQ(behavior->asked, 0);
  target_.attribute = Scene::kAttributeTakesParticleHits;
  EXPECT_TRUE(Shoot(&object, Attack(), kWall));
  EXPECT_EQ(behavior->asked, 1);
  target_.group = Scene::kGroupParticleFiltered | 1;
  target_.attribute = 0;
  EXPECT_TRUE(Shoot(&object, Attack(), kWall));
  EXPECT_EQ(Global(2), 2);

  // A particle of no attack just ends.
  EXPECT_TRUE(Shoot(&object, nullptr, kWall));
  EXPECT_EQ(behavior->seen, nullptr);
  EXPECT_EQ(Global(2), 2);
}

}  // namespace
}  // namespace fieldmap_scene_particle_test
