// The sepith crystals on the flat bench map: large and small crystals at the dropper's body, their
// colours, the bound of the pool, the drops' requests taken from the HUD record, the launch from
// the battle's draws, the fall, bounces and rest on the ground, the bounce sound, the flight,
// fade and release, the moves of an owner's crystals, the S-craft space's release, a crystal
// whose effect went, and a field without a free effect slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/field/field_bench.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace battleflow_sepith_controller_test {
namespace {

using tenvo::battle::SepithController;

constexpr float kStep = 1.0f / 30.0f;
constexpr uint32_t kDropperId = 41;
constexpr uint32_t kOtherId = 42;

// A crystal that keeps playing: one looping emitter.
constexpr const char kCrystalVfx[] =
    R"({"VFX": {"Emitter": [{"name": "crystal", "flags": 2, "duration": 1.0, "Module": [)"
    R"({"type": "Spawn", "interval": 1.0, "count": 1, "max_count": 1, "min_time": 1.0, "max_time": 1.0,)"
    R"( "is_loop": true}]}]}})";

class SepithControllerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // The battle's own crystals, HUD and S-craft space come with the flow's parts.
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    ASSERT_TRUE(battles_.Initialize());
    DeclareCharas({{kDropperId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 0.0f}, false, false, {}, ""},
                   {kOtherId, tenvo::chara::kCharaKindMonster, {5.0f, 0.0f, 0.0f}, false, false, {}, ""}});
    LoadFlatMap();
    LoadSoundEffects({SepithController::kBounceSound});
    ASSERT_TRUE(StartBenchEffects(vfx_, 400, {}));
    std::string error;
    ASSERT_TRUE(tools::WriteVfx("vfx/sepith_crystal.vfx", kCrystalVfx, &error)) << error;
    ASSERT_TRUE(Field().effects->LoadEffect(SepithController::kCrystalEffect, "sepith_crystal", false));
    dropper_ = MakeChara(kDropperId);
    other_ = MakeChara(kOtherId);
    ASSERT_NE(dropper_, nullptr);
    ASSERT_NE(other_, nullptr);
    Step();
    ASSERT_NE(dropper_->GetMainCollider(), nullptr);
    // The launch: heading 0 (along +x at 1 unit a second), 3 units a second upwards, no spin.
    Script({0u, 0u, 0x80000000u, 2147483750u, 2147483648u});
    ClearSoundEffects();
    ClearLog();
  }
  void TearDown() override {
    controller_.ReleaseAll();
    battles_.randomSource = nullptr;
    // The flow's parts go while the flow link that made them is installed.
    battles_.Finalize();
    Field().effects->ReleaseAll();
    FieldBench::TearDown();
    tenvo::battle::InstallFlowLink(nullptr);
    vrx::vfx::Manager::SetInstance(nullptr);
  }

  // The battle's draws from now on: `values` over and over.
  void Script(const std::vector<uint32_t>& values) {
    draws_.assign(values.begin(), values.end());
    battles_.randomSource = [this] {
      const uint32_t value = draws_.front();
      draws_.push_back(value);
      draws_.pop_front();
      return value;
    };
  }
  // Frames of the controller and of the field's effect controller, as the game steps them.
  void Frames(SepithController& controller, int count, tenvo::battle::Hud* hud = nullptr) {
    for (int i = 0; i < count; ++i) {
      controller.Update(kStep, hud);
      Field().effects->Update(kStep);
    }
  }
  const tenvo::EffectController::Instance* Effect(const SepithController::Crystal& crystal) const {
    return field_->effects->FindInstance(crystal.effectSlot);
  }
  // The bounce sounds queued: the far distance of each.
  std::vector<float> BounceSounds() const {
    std::vector<float> distances;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandPlaySe) continue;
      const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command);
      if (std::string(play->name) == "se_40425") distances.push_back(play->spatial.farDistance);
    }
    return distances;
  }
  static std::vector<float> Scales(const SepithController& controller) {
    std::vector<float> scales;
    for (uint32_t i = 0; i < controller.GetActiveCount(); ++i) scales.push_back(controller.GetActive(i).scale);
    return scales;
  }

  vrx::vfx::Manager vfx_;
  SepithController controller_;
  tenvo::chara::Actor* dropper_ = nullptr;
  tenvo::chara::Actor* other_ = nullptr;
  std::deque<uint32_t> draws_;
};

TEST_F(SepithControllerTest, TheFirstHalfOfASpawnIsLarge) {
  const float kLarge = SepithController::kLargeScale;
  const float kSmall = SepithController::kSmallScale;
  const struct {
    int32_t count;
    std::vector<float> scales;
  } cases[] = {{1, {kLarge}}, {2, {kLarge, kSmall}}, {3, {kLarge, kLarge, kSmall}}, {4, {kLarge, kLarge, kSmall, kSmall}}, {0, {}}};
  const vrx::collision::AABB& body = dropper_->GetMainCollider()->bounds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    SepithController controller;
    controller.SpawnSepith(dropper_, 2, c.count, true);
    EXPECT_EQ(Scales(controller), c.scales);
    if (c.count > 0) {
      const SepithController::Crystal& crystal = controller.GetActive(0);
      EXPECT_EQ(crystal.kind, 2);
      EXPECT_EQ(crystal.ownerId, kDropperId);
      EXPECT_TRUE(crystal.playSound);
      EXPECT_FLOAT_EQ(crystal.position.y, (body.min.y + body.max.y) * 0.5f);
      ASSERT_NE(Effect(crystal), nullptr);
      EXPECT_FLOAT_EQ(Effect(crystal)->transform.scale.x, crystal.scale);
    }
    controller.ReleaseAll();
  }
  // A source without a main collider throws out nothing.
  tenvo::chara::Actor bodiless;
  controller_.SpawnSepith(&bodiless, 2, 3, true);
  EXPECT_EQ(controller_.GetActiveCount(), 0u);
}

TEST_F(SepithControllerTest, EachKindTintsItsCrystalAndOtherItemsAreWhite) {
  const struct {
    uint8_t kind;
    vmath::Vector3 color;
  } cases[] = {{0, {1.0f, 176.0f / 255.0f, 0.0f}},
               {4, {70.0f / 255.0f, 70.0f / 255.0f, 150.0f / 255.0f}},
               {7, {1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f}},
               {8, {1.0f, 1.0f, 1.0f}},
               {200, {1.0f, 1.0f, 1.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), SepithController::kNoOwner, c.kind, 0.3f, false);
    const SepithController::Crystal& crystal = controller_.GetActive(controller_.GetActiveCount() - 1);
    ASSERT_NE(Effect(crystal), nullptr);
    const vmath::Vector3 color = Effect(crystal)->effect->color.current;
    EXPECT_FLOAT_EQ(color.x, c.color.x);
    EXPECT_FLOAT_EQ(color.y, c.color.y);
    EXPECT_FLOAT_EQ(color.z, c.color.z);
  }
}

TEST_F(SepithControllerTest, RequestsAreTakenAndCrystalsEndAfterTheirFade) {
  tenvo::battle::Hud hud;
  hud.sepithSpawns.Add(tenvo::battle::Hud::SepithSpawn{dropper_, 1, 3, false});
  hud.sepithSpawns.Add(tenvo::battle::Hud::SepithSpawn{dropper_, 4, 2, true});
  controller_.Update(0.0f, &hud);
  EXPECT_TRUE(hud.sepithSpawns.IsEmpty());
  ASSERT_EQ(controller_.GetActiveCount(), 5u);
  EXPECT_EQ(controller_.GetActive(3).kind, 4);
  // Two seconds of flight, then the fade to 0 over 0.2 s: a crystal spawned later outlives them.
  Frames(controller_, 60, &hud);
  controller_.SpawnSepith(dropper_, 7, 1, false);
  const int32_t lastSlot = controller_.GetActive(5).effectSlot;
  Frames(controller_, 2, &hud);
  ASSERT_EQ(controller_.GetActiveCount(), 6u);
  const SepithController::Crystal& first = controller_.GetActive(0);
  EXPECT_EQ(first.state, SepithController::kStateFading);
  ASSERT_NE(Effect(first), nullptr);
  EXPECT_EQ(Effect(first)->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(Effect(first)->alpha.duration, SepithController::kFadeTime);
  // Removed once the alpha is below 0.05, just before the fade's end.
  int frames = 0;
  while (controller_.GetActiveCount() > 1 && frames < 30) {
    Frames(controller_, 1, &hud);
    ++frames;
  }
  EXPECT_EQ(frames, 6);
  ASSERT_EQ(controller_.GetActiveCount(), 1u);
  EXPECT_EQ(controller_.GetActive(0).kind, 7);
  EXPECT_EQ(controller_.GetActive(0).effectSlot, lastSlot);
  controller_.ReleaseAll();
  EXPECT_EQ(controller_.GetActiveCount(), 0u);
  EXPECT_EQ(LogText().find("存在しない"), std::string::npos) << LogText();
}

TEST_F(SepithControllerTest, ADropRequestSpawnsAtTheBattlesNextUpdate) {
  ASSERT_NE(battles_.sepith, nullptr);
  ASSERT_NE(battles_.hud, nullptr);
  battles_.hud->sepithSpawns.Add(tenvo::battle::Hud::SepithSpawn{dropper_, 3, 2, false});
  EXPECT_EQ(battles_.sepith->GetActiveCount(), 0u);
  battles_.Update(kStep);
  EXPECT_EQ(battles_.sepith->GetActiveCount(), 2u);
  battles_.sepith->ReleaseAll();
}

TEST_F(SepithControllerTest, ThePoolBoundsTheCrystalsInFlight) {
  for (int i = 0; i < 60; ++i) controller_.SpawnSepith(dropper_, 0, 3, false);
  EXPECT_EQ(controller_.GetActiveCount(), SepithController::kMaxCrystals);
  // Freed crystals are used again.
  Frames(controller_, 75);
  EXPECT_EQ(controller_.GetActiveCount(), 0u);
  controller_.SpawnSepith(dropper_, 5, 3, false);
  EXPECT_EQ(controller_.GetActiveCount(), 3u);
}

TEST_F(SepithControllerTest, ACrystalRisesFallsBouncesAtHalfSpeedAndComesToRest) {
  // The launch's extremes: 2 and 4 units a second upwards.
  for (const auto& [draw, upwards] : {std::pair{0u, 2.0f}, std::pair{0xFFFFFFFFu, 4.0f}}) {
    Script({0u, 0u, draw, 2147483750u, 2147483648u});
    controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
    EXPECT_NEAR(controller_.GetActive(0).velocity.y, upwards, 1e-5f);
    controller_.ReleaseAll();
  }
  // Low over the ground, rising at 2, so that it settles within its flight.
  Script({0u, 0u, 0u, 2147483750u, 2147483648u});
  controller_.SpawnOne(vmath::Vector3(0.0f, 0.2f, 0.0f), kDropperId, 1, 0.3f, false);
  const SepithController::Crystal& crystal = controller_.GetActive(0);
  EXPECT_FLOAT_EQ(crystal.velocity.y, 2.0f);
  EXPECT_FLOAT_EQ(crystal.velocity.x, 1.0f);
  EXPECT_FLOAT_EQ(crystal.velocity.z, 0.0f);
  // Gravity of 7.35 a second squared, frame by frame, until the first contact.
  float previous = crystal.velocity.y;
  int frames = 0;
  while (frames < 60) {
    Frames(controller_, 1);
    ++frames;
    if (crystal.velocity.y > 0.0f && previous < 0.0f) break;
    EXPECT_NEAR(crystal.velocity.y, previous - 7.35f * kStep, 1e-4f) << frames;
    previous = crystal.velocity.y;
  }
  ASSERT_LT(frames, 60);
  // The bounce reverses the fall and halves it (the last frame's gravity came first).
  EXPECT_NEAR(crystal.velocity.y, -(previous - 7.35f * kStep) * 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(crystal.velocity.x, 0.5f);
  EXPECT_NEAR(crystal.position.y, SepithController::kGroundOffset, 1e-4f);
  // It comes to rest on the ground before its flight ends.
  Frames(controller_, 54 - frames);
  EXPECT_EQ(crystal.velocity.x, 0.0f);
  EXPECT_EQ(crystal.velocity.z, 0.0f);
  EXPECT_NEAR(crystal.position.y, SepithController::kGroundOffset, 1e-4f);
  const vmath::Vector3 rest = crystal.position;
  Frames(controller_, 5);
  EXPECT_NEAR(crystal.position.x, rest.x, 1e-5f);
  EXPECT_NEAR(crystal.position.y, rest.y, 1e-5f);
  ASSERT_NE(Effect(crystal), nullptr);
  EXPECT_NEAR(Effect(crystal)->transform.position.y, rest.y, 1e-5f);
}

TEST_F(SepithControllerTest, TheBounceSoundPlaysAtTenOnlyForAFastBounceWhenAsked) {
  controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, true);
  controller_.SpawnOne(vmath::Vector3(2.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  // Only the first crystal asked. Its bounces leave it at about 2.4, 1.2 and 0.6 units a second:
  // the first two sound, the third does not.
  Frames(controller_, 66);
  EXPECT_EQ(BounceSounds(), std::vector<float>(2, SepithController::kBounceSoundDistance));
}

TEST_F(SepithControllerTest, MovesOfAnOwnerTakeOnlyItsCrystalsAndKeepTheirMotion) {
  controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  controller_.SpawnOne(vmath::Vector3(5.0f, 1.0f, 0.0f), kOtherId, 1, 0.3f, false);
  Frames(controller_, 3);
  const SepithController::Crystal& mine = controller_.GetActive(0);
  const SepithController::Crystal& theirs = controller_.GetActive(1);
  const vmath::Vector3 before = mine.position;
  const vmath::Vector3 velocity = mine.velocity;
  const vmath::Vector3 untouched = theirs.position;
  controller_.MoveOwnedBy(kDropperId, vmath::Vector3(0.0f, 0.0f, 4.0f));
  EXPECT_FLOAT_EQ(mine.position.z, before.z + 4.0f);
  EXPECT_FLOAT_EQ(mine.previousPosition.z, before.z + 4.0f);
  EXPECT_FLOAT_EQ(mine.velocity.y, velocity.y);
  EXPECT_FLOAT_EQ(mine.velocity.x, velocity.x);
  EXPECT_FLOAT_EQ(theirs.position.z, untouched.z);
}

TEST_F(SepithControllerTest, TheSCraftSpaceAndReleaseAllStopEveryCrystalOnce) {
  SepithController& owned = *battles_.sepith;
  owned.SpawnSepith(dropper_, 0, 3, false);
  ASSERT_EQ(owned.GetActiveCount(), 3u);
  std::vector<int32_t> slots;
  for (uint32_t i = 0; i < 3; ++i) slots.push_back(owned.GetActive(i).effectSlot);
  const tenvo::battle::SCraftSpaceLink& link = tenvo::battle::GetSCraftSpaceLink();
  ASSERT_NE(link.refreshSepith, nullptr);
  link.refreshSepith();
  EXPECT_EQ(owned.GetActiveCount(), 0u);
  for (int32_t slot : slots) {
    const tenvo::EffectController::Instance* record = Field().effects->FindInstance(slot);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->effect->IsPlaying()) << slot;
  }
  // A second release finds nothing to stop; the stopped effects go with the field's update.
  owned.ReleaseAll();
  link.refreshSepith();
  owned.SpawnSepith(dropper_, 0, 1, false);
  EXPECT_EQ(owned.GetActiveCount(), 1u);
  owned.ReleaseAll();
}

TEST_F(SepithControllerTest, ACrystalWhoseEffectWentIsFreedAtItsNextUpdate) {
  controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  controller_.SpawnOne(vmath::Vector3(1.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  const int32_t gone = controller_.GetActive(0).effectSlot;
  Field().effects->StopKeys(gone, gone);
  Field().effects->Update(kStep);
  Field().effects->Update(kStep);
  ASSERT_EQ(Field().effects->FindInstance(gone), nullptr);
  Frames(controller_, 1);
  ASSERT_EQ(controller_.GetActiveCount(), 1u);
  EXPECT_TRUE(Logged("GetTransform: 存在しないエフェクトスロットです(" + std::to_string(gone) + ")")) << LogText();
  // In the controller's quiet mode the same goes unreported.
  const int32_t quiet = controller_.GetActive(0).effectSlot;
  Field().effects->StopKeys(quiet, quiet);
  Field().effects->Update(kStep);
  Field().effects->Update(kStep);
  ClearLog();
  Field().effects->flags |= tenvo::EffectController::kFlagBlocked;
  Frames(controller_, 1);
  Field().effects->flags &= ~tenvo::EffectController::kFlagBlocked;
  EXPECT_EQ(controller_.GetActiveCount(), 0u);
  EXPECT_EQ(LogText().find("存在しない"), std::string::npos) << LogText();
}

TEST_F(SepithControllerTest, WithoutAFreeEffectSlotNothingIsSpawned) {
  // Every automatic key held by a record of the field's controller.
  tenvo::EffectController& effects = *Field().effects;
  const uint64_t before = effects.instances.GetCount();
  for (int32_t key = tenvo::EffectController::kAutoKeyFirst; key <= tenvo::EffectController::kAutoKeyLast; ++key) {
    auto* record = new tenvo::EffectController::Instance;
    record->key = key;
    effects.instances.PushBack(record);
  }
  controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  EXPECT_EQ(controller_.GetActiveCount(), 0u);
  EXPECT_TRUE(Logged("エフェクトスロットの自動割り当てに失敗")) << LogText();
  while (effects.instances.GetCount() > before) {
    delete effects.instances[effects.instances.GetCount() - 1];
    effects.instances.RemoveLast();
  }
  controller_.SpawnOne(vmath::Vector3(0.0f, 1.0f, 0.0f), kDropperId, 1, 0.3f, false);
  EXPECT_EQ(controller_.GetActiveCount(), 1u);
}

}  // namespace
}  // namespace battleflow_sepith_controller_test
