// The field's common effects from the sample content: every row of the effect table loads its
// effect file without a message, and the effects the field and the battle play behave as what they
// mark (the leader's field attack strikes ahead with a collider and throws sparks where it hits).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "tenvo/support/field/field_bench.h"

namespace fieldmap_common_effects_test {
namespace {

using tenvo::EffectController;
using vrx::vfx::Manager;

// The leader's field attack.
constexpr uint32_t kFieldAttackEffect = 120;
// The mask of collision group 3, the map and the charas.
constexpr uint32_t kMapAndCharaMask = 0xC0D00050u;
const uint32_t kOwnSpeed = 1;

class CommonEffectsTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadSampleContent();
    // The shaders the sample effects name, and the collision groups the program registers.
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", 0}, {"vfx_gpu_basic", 1}, {"vfx_trail_basic", 2},
                                                     {"vfx_decal_basic", 3}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 4;
    param.capacities[Manager::kCapacityInstances] = 32;
    ASSERT_TRUE(vfx_.Initialize(param));
    Manager::SetInstance(&vfx_);
    ASSERT_TRUE(vfx_.RegisterCollisionGroup(1, "キャラ", 0x40800000u));
    ASSERT_TRUE(vfx_.RegisterCollisionGroup(2, "マップ", 0x80500050u));
    ASSERT_TRUE(vfx_.RegisterCollisionGroup(3, "マップ＋キャラ", kMapAndCharaMask));
    // The application's speed switch: effects keep their own speed.
    tenvo::EffectLink link;
    link.speedFlags = &kOwnSpeed;
    EffectController::InstallLink(&link);
    ClearLog();
    Field().LoadCommonEffects();
  }
  void TearDown() override {
    if (Field().effects != nullptr) Field().effects->ReleaseAll();
    FieldBench::TearDown();
    EffectController::InstallLink(nullptr);
    Manager::SetInstance(nullptr);
  }

  vrx::vfx::EmitterInstance* FindEmitter(vrx::vfx::Instance* effect, const char* name) {
    for (vrx::vfx::EmitterInstance* emitter : effect->activeEmitters) {
      if (std::strcmp(emitter->name.CStr(), name) == 0) return emitter;
    }
    return nullptr;
  }

  Manager vfx_;
};

// Every row names an effect that loads without a message and shows particles in its first
// frames; so do the effects the program loads by name (the title's, the cut-in's).
TEST_F(CommonEffectsTest, EverySampleEffectLoadsAndEveryRowOfTheTableShowsParticles) {
  EXPECT_EQ(LogText(), "");
  const tenvo::datatable::Manager* tables = tenvo::datatable::Manager::GetInstance();
  const tenvo::datatable::EffectTable* table = tables->GetEffectTable();
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->GetCount(), 10u);
  for (uint32_t i = 0; i < table->GetCount(); ++i) {
    const tenvo::datatable::EffectTableData& row = table->GetData(i);
    SCOPED_TRACE(row.fileName);
    const int32_t key = Field().effects->PlayAuto(row.id, nullptr, 0, 0.0f);
    ASSERT_GE(key, 0);
    vrx::vfx::Instance* effect = Field().effects->FindInstance(key)->effect;
    uint64_t particles = 0;
    for (int frame = 0; frame < 10; ++frame) {
      vfx_.UpdateInstances(field_bench::kFrame, nullptr);
      for (const vrx::vfx::EmitterInstance* emitter : effect->activeEmitters) particles += emitter->particles.GetCount();
    }
    EXPECT_GT(particles, 0u);
    Field().effects->StopKeys(key, key);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator("vfx")) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const uint32_t id = vfx_.LoadData(entry.path().generic_string().c_str(), 0, 0);
    EXPECT_NE(id, 0u);
    if (id != 0) vfx_.ReleaseData(id);
  }
  EXPECT_EQ(LogText(), "");
}

// Played at the leader, the strike flies ahead of it at chest height with a swept collider that
// meets charas and the map; on the field, the rock it runs into (ground, not a wall: walls let
// particles through) ends it and it throws sparks out from where it hit.
TEST_F(CommonEffectsTest, TheFieldAttackStrikesAheadWithAColliderAndSparksWhereItHits) {
  field_bench::MapDecl map;
  map.blocks.push_back({vmath::Vector3(0.0f, 1.0f, 1.6f), vmath::Vector3(4.0f, 2.0f, 0.2f), field_bench::kGroundGroup});
  LoadFlatMap(map);
  EnterField();
  EffectController& effects = *Field().effects;
  const int32_t key = effects.PlayAuto(kFieldAttackEffect, nullptr, 0, 0.0f);
  ASSERT_GE(key, 0);
  vrx::vfx::Instance* effect = effects.FindInstance(key)->effect;
  vfx_.UpdateInstances(field_bench::kFrame, nullptr);
  vrx::vfx::EmitterInstance* strike = FindEmitter(effect, "strike");
  ASSERT_NE(strike, nullptr);
  ASSERT_EQ(strike->particles.GetCount(), 1u);
  const vrx::vfx::Particle* particle = strike->particles[0];
  ASSERT_NE(particle->collider, nullptr);
  EXPECT_EQ(particle->collider->mask, kMapAndCharaMask);
  const vmath::Vector3 start = particle->worldMatrix.GetTranslation();
  EXPECT_NEAR(start.y, 0.9f, 1e-4f);

  // Frames of the field with the effects stepped before each, as the game state runs them, until
  // the sparks come.
  vrx::vfx::EmitterInstance* sparks = nullptr;
  float reach = start.z;
  for (int frame = 0; frame < 20 && sparks == nullptr; ++frame) {
    if (!strike->particles.IsEmpty()) reach = strike->particles[0]->worldMatrix.GetTranslation().z;
    Step();
    vfx_.UpdateInstances(field_bench::kFrame, nullptr);
    sparks = FindEmitter(effect, "sparks");
  }
  ASSERT_NE(sparks, nullptr);
  EXPECT_TRUE(strike->particles.IsEmpty());
  // It flew on until its sphere met the rock's face at z 1.5.
  EXPECT_GT(reach, start.z + 0.3f);
  EXPECT_LT(reach, 1.5f);
  EXPECT_GE(sparks->particles.GetCount(), 4u);
  for (const vrx::vfx::Particle* spark : sparks->particles) {
    const vmath::Vector3 at = spark->worldMatrix.GetTranslation();
    EXPECT_NEAR(at.z, 1.5f, 0.6f);
    EXPECT_NEAR(at.y, 0.9f, 0.6f);
  }
  // The sparks die out and the effect ends by itself.
  for (int frame = 0; frame < 60 && effect->IsPlaying(); ++frame) vfx_.UpdateInstances(field_bench::kFrame, nullptr);
  EXPECT_FALSE(effect->IsPlaying());
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace fieldmap_common_effects_test
