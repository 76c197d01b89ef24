// The scene rendering, fog, placed effect, light and wind map commands: the scene colour and its
// drive of the placed effects' alpha, fog requests and tweens, effect flags, wind sources by key,
// placed light intensities and the shadow-bake wait with its thresholds.
#include "script/field/script_command_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_light_actor.h"
#include "core/scene/scene_vfx_actor.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "tenvo/support/field/map_command_fixture.h"

namespace script_command_scene_test {
namespace {

using tenvo::fieldmap::ParticleFogActor;
using tenvo::fieldmap::PlacedEffect;
using tenvo::fieldmap::VolumeFogActor;
using tenvo::fieldmap::WindSource;
using tenvo::graphics::ShadowSlotProgress;

class SceneCommandTest : public map_test::MapCommandFixture {
 protected:
  template <typename T>
  T* Add(const char* name) {
    T* actor = new T();
    actor->SetName(name);
    scene_->AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }
  vrx::VFXActor* AddEffect(const char* name, uint32_t driveFlags) {
    vrx::VFXActor* actor = Add<vrx::VFXActor>(name);
    field_->playerLightEffects.PushBack(PlacedEffect{actor, driveFlags});
    return actor;
  }
  static bool Waits(tenvo::script::Thread* thread) {
    return (thread->GetRunState() & vrx::script::ThreadState::kCommandWait) != 0;
  }
};

TEST_F(SceneCommandTest, SceneColourAndDrawFlagDriveThePlacedEffectsAlpha) {
  vrx::VFXActor* driven = AddEffect("driven", 0);
  vrx::VFXActor* scripted = AddEffect("scripted", PlacedEffect::kDriveScriptAlpha);
  vrx::VFXActor* battleHidden = AddEffect("battle", PlacedEffect::kDriveHiddenInBattle);
  scripted->alpha.current = 0.9f;
  field_->sceneRenderer.selfVariation = true;

  Start(14, {"0.5", "0.5", "0.5", "1.0"});
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 0.5f);
  EXPECT_FALSE(field_->sceneRenderer.selfVariation);
  field_->DrivePlacedEffects(false, 1.0f);
  EXPECT_FLOAT_EQ(driven->alpha.current, 0.5f);  // luminance 0.5 x alpha 1.0
  EXPECT_FLOAT_EQ(battleHidden->alpha.current, 0.5f);
  EXPECT_FLOAT_EQ(scripted->alpha.current, 0.9f);
  field_->DrivePlacedEffects(true, 1.0f);
  EXPECT_FLOAT_EQ(battleHidden->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(driven->alpha.current, 0.5f);

  // A bright colour's luminance is clamped to 1; the colour's alpha scales it.
  Start(14, {"3.0", "3.0", "3.0", "0.5"});
  field_->DrivePlacedEffects(false, 1.0f);
  EXPECT_FLOAT_EQ(driven->alpha.current, 0.5f);

  Start(15, {"0"});
  field_->DrivePlacedEffects(false, 1.0f);
  EXPECT_FLOAT_EQ(driven->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(scripted->alpha.current, 0.9f);
  Start(15, {"1"});
  EXPECT_TRUE(field_->sceneRenderer.sceneDrawEnabled);

  // A timed colour eases from the current one; a skipped story event puts it back to white.
  Start(14, {"0.0", "0.0", "0.0", "1.0", "2.0", "0"});
  field_->sceneRenderer.sceneColor.Update(1.0f);
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 1.5f);
  field_->OnEventEnd(1, false);
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 1.0f);
  EXPECT_TRUE(field_->sceneRenderer.sceneColor.IsFinished());
}

TEST_F(SceneCommandTest, FogRequestsAndTweensFindTheirActorByTypeAndExactName) {
  ParticleFogActor* fog = Add<ParticleFogActor>("mist");
  ParticleFogActor* unnamed = Add<ParticleFogActor>("");
  VolumeFogActor* volume = Add<VolumeFogActor>("mist");

  Start(44, {"\"mist\"", "0"});
  EXPECT_EQ(fog->rendererRequest, ParticleFogActor::kRequestDestroy);
  EXPECT_EQ(fog->disabled, 1);
  Start(44, {"\"mist\"", "1"});
  EXPECT_EQ(fog->rendererRequest, ParticleFogActor::kRequestCreate);
  EXPECT_EQ(fog->disabled, 0);
  Start(44, {"\"\"", "0"});
  EXPECT_EQ(unnamed->disabled, 1);
  Start(44, {"\"mis\"", "0"});
  EXPECT_EQ(fog->disabled, 0);

  Start(45, {"\"mist\"", "0.25"});
  EXPECT_FLOAT_EQ(fog->alpha.current, 0.25f);
  fog->alpha.easing = vrx::kEasingQuadraticOut;
  Start(45, {"\"mist\"", "0.75", "1.0", "-1"});
  EXPECT_FLOAT_EQ(fog->alpha.start, 0.25f);
  EXPECT_EQ(fog->alpha.easing, vrx::kEasingQuadraticOut);

  // Three arguments: the missing easing is stored as linear.
  volume->densityFactor.easing = vrx::kEasingCosineInOut;
  Start(66, {"\"mist\"", "2.0", "1.0"});
  EXPECT_EQ(volume->densityFactor.easing, vrx::kEasingLinear);
  EXPECT_FLOAT_EQ(volume->densityFactor.target, 2.0f);
  Start(66, {"\"none\"", "9.0"});
  EXPECT_FLOAT_EQ(volume->densityFactor.target, 2.0f);
}

TEST_F(SceneCommandTest, EffectActorCommandsChangeTheFirstPlacedEntryOfTheName) {
  vrx::VFXActor* effect = AddEffect("fx", 0);
  Start(67, {"\"fx\"", "0"});
  EXPECT_NE(effect->GetFlags() & vrx::kActorNoDraw, 0u);
  Start(67, {"\"fx\"", "1"});
  EXPECT_EQ(effect->GetFlags() & vrx::kActorNoDraw, 0u);

  Start(84, {"\"fx\"", "0.3"});
  EXPECT_FLOAT_EQ(effect->alpha.current, 0.3f);
  EXPECT_EQ(effect->refresh, 1);

  Start(85, {"\"fx\"", "3"});
  EXPECT_EQ(field_->playerLightEffects[0].driveFlags, 3u);
  Start(86, {"\"fx\"", "1"});
  EXPECT_EQ(field_->playerLightEffects[0].driveFlags, 2u);
  Start(85, {"\"other\"", "8"});
  EXPECT_EQ(field_->playerLightEffects[0].driveFlags, 2u);
}

// Fog and placed effect commands record what they did before looking for the actor, so that an
// actor loaded later is brought back to it; the fog density command records nothing.
TEST_F(SceneCommandTest, FogAndEffectCommandsRecordTheirOperationEvenWithoutTheActor) {
  Start(44, {"\"mist\"", "1"});
  Start(45, {"\"mist\"", "0.5", "2", "0"});
  Start(66, {"\"deep\"", "0.5", "0", "0"});
  Start(67, {"\"ghost\"", "0"});
  Start(85, {"\"ghost\"", "4"});
  const tenvo::fieldmap::ObjectOperationRecorder& records = field_->objectOperations;
  ASSERT_EQ(records.GetCount(), 4u);
  const struct {
    int32_t kind;
    int32_t operation;
    const char* name;
  } expected[] = {{tenvo::fieldmap::kOperationTargetParticleFog, tenvo::fieldmap::kOperationVisible, "mist"},
                  {tenvo::fieldmap::kOperationTargetParticleFog, tenvo::fieldmap::kOperationAlpha, "mist"},
                  {tenvo::fieldmap::kOperationTargetEffectActor, tenvo::fieldmap::kOperationVisible, "ghost"},
                  {tenvo::fieldmap::kOperationTargetEffectActor, tenvo::fieldmap::kOperationSetFlags, "ghost"}};
  for (uint32_t i = 0; i < 4; ++i) {
    const tenvo::fieldmap::ObjectOperation& record = records.GetRecord(i);
    EXPECT_EQ(record.targetKind, expected[i].kind) << i;
    EXPECT_EQ(record.operation, expected[i].operation) << i;
    EXPECT_STREQ(record.targetName.CStr(), expected[i].name) << i;
  }
  EXPECT_FLOAT_EQ(records.GetRecord(1).GetFloat(0), 0.5f);
  EXPECT_EQ(records.GetRecord(3).args[0], 4u);
}

TEST_F(SceneCommandTest, WindSourcesAreAddedAtTheirCharacterAndRemovedByKey) {
  tenvo::chara::Actor first;
  first.chrId = 5;
  first.GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  tenvo::chara::Actor second;
  second.chrId = 6;
  field_->charas.PushBack(&first);
  field_->charas.PushBack(&second);

  // chr, mode, offset, radius, power, strength, wave scale, wave speed, lift, fade-in, full, fade-out, flags
  Start(87, {"5", "1", "1.0", "2.0", "3.0", "4", "1", "1", "0", "0", "0", "0", "0", "3.0", "1"});
  Start(87, {"5", "0", "0", "0", "0", "4", "1", "1", "0", "0", "0", "1.0", "5", "0.5", "0"});
  Start(87, {"6", "0", "0", "0", "0", "4", "1", "1", "0", "0", "0", "0", "5", "3.0", "0"});
  Start(87, {"99", "0", "0", "0", "0", "4", "1", "1", "0", "0", "0", "0", "5", "3.0", "0"});  // no such chara
  const auto& sources = field_->wind.GetSources();
  ASSERT_EQ(sources.GetCount(), 3u);
  EXPECT_EQ(sources[0].key, 5);
  EXPECT_EQ(sources[0].mode, 1);
  EXPECT_EQ(sources[0].flags, 1u);
  EXPECT_FLOAT_EQ(sources[0].position.x, 11.0f);
  EXPECT_FLOAT_EQ(sources[0].position.z, 3.0f);
  EXPECT_EQ(sources[0].chara, &first);
  // Every source starts fading in from nothing. At the first step, without a fade-in it has full
  // weight, and without a full time it is fading out in that same step.
  for (const WindSource& source : sources) {
    EXPECT_EQ(source.stage, WindSource::kStageFadeIn);
    EXPECT_EQ(source.weight, 0.0f);
  }
  field_->wind.Update(0.5f);
  EXPECT_EQ(sources[0].stage, WindSource::kStageFadeOut);
  EXPECT_FLOAT_EQ(sources[0].weight, 5.0f / 6.0f);
  EXPECT_EQ(sources[1].stage, WindSource::kStageFadeIn);
  EXPECT_EQ(sources[2].stage, WindSource::kStageFull);

  // A fade over 1 s takes the key's sources only, from their current weight; the one whose own
  // fade-out is shorter fades over its own time.
  Start(88, {"5", "1.0"});
  EXPECT_FLOAT_EQ(sources[0].fadeOut.duration, 1.0f);
  EXPECT_EQ(sources[1].stage, WindSource::kStageFadeOut);
  EXPECT_FLOAT_EQ(sources[1].fadeOut.duration, 0.5f);
  EXPECT_EQ(sources[2].stage, WindSource::kStageFull);
  field_->wind.Update(0.5f);
  ASSERT_EQ(sources.GetCount(), 2u);  // the short one has ended
  EXPECT_NEAR(sources[0].weight, 2.5f / 6.0f, 1e-5f);  // from 5/6 halfway down
  EXPECT_EQ(sources[1].key, 6);

  Start(88, {"5", "0"});
  ASSERT_EQ(sources.GetCount(), 1u);
  EXPECT_EQ(sources[0].key, 6);
  field_->charas.RemoveAll();
}

TEST_F(SceneCommandTest, WindSourceStandsAtTheBattleTargetOfItsCode) {
  constexpr float kQuarterTurn = 1.57079633f;
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  vrx::VFXActor area;  // any scene actor serves as the battle area
  area.GetTransform()->rotation = vmath::Quat::RotationY(kQuarterTurn);
  battles.turnAreaCenter = vmath::Vector3(20.0f, 0.0f, 0.0f);
  tenvo::chara::Actor npc;
  npc.chrId = 5;
  npc.GetTransform()->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  npc.GetTransform()->rotation = vmath::Quat::RotationY(kQuarterTurn);
  field_->charas.PushBack(&npc);
  tenvo::chara::Actor owner;
  owner.chrId = 7;
  owner.GetTransform()->position = vmath::Vector3(-5.0f, 0.0f, 0.0f);
  owner.GetTransform()->rotation = vmath::Quat::RotationY(-kQuarterTurn);
  threadOwner_ = &owner;

  struct Case {
    const char* chr;
    bool areaExists;
    bool added;
    int32_t key;
    float x;
    float z;
  };
  // Offset (0, 0, 1) in the frame of the rotation that the code resolves to.
  const Case cases[] = {
      {"5", true, true, 5, 11.0f, 0.0f},           // an ordinary id: the character's own placement
      {"65534", true, true, 7, -6.0f, 0.0f},       // 0xFFFE: the thread's owner, never resolved
      {"65488", true, true, 0xFFD0, 21.0f, 0.0f},  // 0xFFD0: the area centre and its rotation
      {"65487", true, true, 0xFFCF, 19.0f, 0.0f},  // 0xFFCF: the centre turned like the owner
      {"65488", false, false, 0, 0.0f, 0.0f},      // no battle area and no character: nothing
      {"99", true, false, 0, 0.0f, 0.0f},          // no such character: nothing
  };
  for (const Case& c : cases) {
    field_->wind.Clear();
    battles.battleArea = c.areaExists ? &area : nullptr;
    Start(87, {c.chr, "0", "0", "0", "1.0", "4", "1", "1"});
    const auto& sources = field_->wind.GetSources();
    ASSERT_EQ(sources.GetCount(), c.added ? 1u : 0u) << c.chr;
    if (!c.added) continue;
    EXPECT_EQ(sources[0].key, c.key) << c.chr;
    EXPECT_NEAR(sources[0].position.x, c.x, 1e-5f) << c.chr;
    EXPECT_NEAR(sources[0].position.z, c.z, 1e-5f) << c.chr;
  }
  field_->charas.RemoveAll();
  threadOwner_ = nullptr;
  tenvo::battle::Manager::SetInstance(nullptr);
}

TEST_F(SceneCommandTest, LightIntensityEasesTheNamedPlacedLight) {
  vrx::PointLightActor* point = Add<vrx::PointLightActor>("lamp");
  vrx::SpotLightActor* spot = Add<vrx::SpotLightActor>("spot");
  point->light->intensity = 1.0f;
  Start(98, {"\"lamp\"", "3.0", "2.0", "0"});
  EXPECT_FLOAT_EQ(point->light->intensity, 1.0f);
  field_->UpdateLightTweens(1.0f);
  EXPECT_FLOAT_EQ(point->light->intensity, 2.0f);
  field_->UpdateLightTweens(1.0f);
  EXPECT_FLOAT_EQ(point->light->intensity, 3.0f);
  // The light keeps its record for the rest of the map.
  EXPECT_EQ(field_->lightTweens.GetCount(), 1u);
  Start(98, {"\"spot\"", "0.5"});
  EXPECT_FLOAT_EQ(spot->light->intensity, 0.5f);
  EXPECT_FALSE(field_->SetDynamicLightIntensity("missing", 1.0f, 0.0f, 0));
}

struct SlotState {
  ShadowSlotProgress slots[3];
};

bool ReadSlot(void* context, uint32_t slot, ShadowSlotProgress* out) {
  *out = static_cast<SlotState*>(context)->slots[slot];
  return true;
}

TEST_F(SceneCommandTest, ShadowBakeWaitHoldsUntilEveryThresholdIsReached) {
  SlotState state;
  for (ShadowSlotProgress& slot : state.slots) slot = ShadowSlotProgress{false, ShadowSlotProgress::kModeBaked, 0, 0};
  field_->sceneRenderer.SetShadowSlotReader(&ReadSlot, &state);
  EXPECT_FALSE(Waits(Start(99, {"0", "0", "0"})));
  EXPECT_FALSE(Waits(Start(99, {})));

  tenvo::script::Thread* thread = Start(99, {"1", "0", "0"});
  EXPECT_TRUE(Waits(thread));
  state.slots[0].bakedProgress = 0.99f;
  thread->Run(0.0f);
  EXPECT_TRUE(Waits(thread));
  state.slots[0].bakedProgress = 1.0f;
  thread->Run(0.0f);
  EXPECT_FALSE(Waits(thread));

  // The cached mode reads its own progress; other modes read 0.
  state.slots[1] = ShadowSlotProgress{false, ShadowSlotProgress::kModeCached, 1.0f, 0.5f};
  EXPECT_TRUE(Waits(Start(99, {"0", "0.6", "0"})));
  EXPECT_FALSE(Waits(Start(99, {"0", "0.5", "0"})));
  state.slots[2] = ShadowSlotProgress{false, 1, 1.0f, 1.0f};
  EXPECT_TRUE(Waits(Start(99, {"0", "0", "0.1"})));

  // A disabled slot counts as reached.
  state.slots[2].disabled = true;
  EXPECT_FALSE(Waits(Start(99, {"0", "0", "5"})));
}

}  // namespace
}  // namespace script_command_scene_test
