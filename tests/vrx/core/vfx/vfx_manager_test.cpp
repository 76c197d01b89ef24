// The effect manager's configuration, registries and pools.
#include "core/vfx/vfx_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/graphics/camera.h"
#include "core/vfx/module/vfx_module.h"
#include "core/text/vrx_hash.h"
#include "support/output_capture.h"

namespace vfx_manager_test {

namespace {

// Most configurations are built from a prefix of these two rows, chosen by the count given to
// Param. The "too many" case passes a count larger than the array, so Initialize has to refuse it
// on the count alone: reading the rows first would run past the end.
const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}, {"vfx_decal_map", vrx::vfx::kShaderDecal}};

// Gives slot i the capacity 100 + i, so each slot holds a different number and reading the wrong
// one shows. The shader pointer is stored as it is, so the array must still exist when Initialize
// runs.
vrx::vfx::InitParam Param(const vrx::vfx::ShaderEntry* shaders, uint32_t count) {
  vrx::vfx::InitParam param;
  param.shaders = shaders;
  param.shaderCount = count;
  for (uint32_t i = 0; i < vrx::vfx::InitParam::kCapacityCount; ++i) param.capacities[i] = 100 + i;
  return param;
}

TEST(VfxManagerTest, InitializeTakesAValidConfigurationOnce) {
  // The pointer and the count are both valid here, which leaves the null name as the only ground
  // for refusal.
  const vrx::vfx::ShaderEntry unnamed[] = {{nullptr, 0}};
  struct Case {
    const char* what;
    vrx::vfx::InitParam param;
  };
  const Case refused[] = {
      {"no shaders", Param(nullptr, 0)},
      {"too many", Param(kShaders, vrx::vfx::Manager::kMaxShaders + 1)},
      {"unnamed", Param(unnamed, 1)},
  };
  vrx::vfx::Manager manager;
  // One manager goes through all the refusals and is then initialized for real, so a refused call
  // must leave nothing behind. The capture is made anew per case; a message from an earlier case
  // cannot satisfy a later one.
  for (const Case& c : refused) {
    test::OutputCapture output;
    EXPECT_FALSE(manager.Initialize(c.param)) << c.what;
    EXPECT_NE(output.Debugger().find("vfx::Manager"), std::string::npos) << c.what;
    EXPECT_FALSE(manager.IsInitialized()) << c.what;
  }
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));
  EXPECT_EQ(manager.GetShaderCount(), 2u);
  // Slot 8 holds 100 + 8. Index 9 would read 109 if it were a slot, so the 0 shows it lies past
  // the last one.
  EXPECT_EQ(manager.GetCapacity(8), 108u);
  EXPECT_EQ(manager.GetCapacity(9), 0u);
  // This configuration is valid and is refused only because the manager is already running; the
  // same one is accepted after Finalize.
  EXPECT_FALSE(manager.Initialize(Param(kShaders, 1)));
  manager.Finalize();
  EXPECT_TRUE(manager.Initialize(Param(kShaders, 1)));
}

TEST(VfxManagerTest, RegistrationsRefuseTakenIdsAndFullTablesAndFinalizeDropsThem) {
  vrx::vfx::Manager manager;
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));
  EXPECT_TRUE(manager.RegisterCollisionGroup(1, "キャラ", 0x40800000));
  EXPECT_FALSE(manager.RegisterCollisionGroup(1, "other", 1));
  // The refused call offered the value 1; reading the first value back shows that it overwrote
  // nothing.
  EXPECT_EQ(manager.FindCollisionGroup(1)->value, 0x40800000u);
  // Layer 0 "default" comes with Initialize; a second registration keeps it.
  EXPECT_FALSE(manager.RegisterRenderLayer(0, "again"));
  EXPECT_STREQ(manager.FindRenderLayer(0)->label.CStr(), "default");
  // Starts at 1 because "default" already takes one of the kMaxRenderLayers places. The loop fills
  // the rest, leaving none for the registration after it.
  for (int32_t id = 1; id < static_cast<int32_t>(vrx::vfx::Manager::kMaxRenderLayers); ++id) {
    EXPECT_TRUE(manager.RegisterRenderLayer(id, "layer"));
  }
  EXPECT_FALSE(manager.RegisterRenderLayer(100, "one too many"));
  vrx::Camera camera;
  EXPECT_TRUE(manager.SetCamera(31, &camera));
  EXPECT_FALSE(manager.SetCamera(32, &camera));
  manager.Finalize();
  EXPECT_EQ(manager.FindCollisionGroup(1), nullptr);
  EXPECT_EQ(manager.GetRenderLayerCount(), 0u);
  EXPECT_EQ(manager.GetCamera(31), nullptr);
}

TEST(VfxManagerTest, InitializeRegistersTheThirteenModuleTypesOnceAndTheDefaultRows) {
  struct Row {
    const char* name;
    const char* label;
    uint32_t hash;
    uint32_t flags;
  };
  const Row rows[] = {
      {"Spawn", "発生", 0xAE301F1C, 0x250000},
      {"Position", "位置", 0x40A5795C, 0x240000},
      {"Velocity", "速度", 0xB8514B00, 0x340000},
      {"Animation", "アニメーション", 0xF05CF980, 0x240000},
      {"MeshRenderer", "描画（メッシュ）", 0x9C6DB470, 0x160011},
      // 32 bytes with its trailing space: the label keeps the first 31.
      {"GPUParticleRenderer", "描画（GPUパーティクル)", 0x86A9C00D, 0x620011},
      {"ModelRenderer", "描画（モデル）", 0x50B5FF4C, 0x9E1011},
      {"TrailRenderer", "描画（トレイル）", 0x9AFBF3A0, 0x5E0011},
      {"DecalRenderer", "描画（デカール）", 0x1DC7A83C, 0x160011},
      {"Noise", "ノイズ", 0xC39746D2, 0x340001},
      {"Light", "ライト", 0x55248C0C, 0x9C0001},
      {"Collider", "コライダー", 0xCCB4D87E, 0x240001},
      {"Event", "イベント", 0x0590DA5C, 0x100003},
  };
  vrx::vfx::Manager manager;
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));
  // Module types are reached through free functions and not through the manager, so they outlast
  // Finalize, and the second Initialize meets rows that are already there.
  manager.Finalize();
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));  // the rows stay single
  const vrx::vfx::ModuleTypeInfo* first = vrx::vfx::FindModuleType("Spawn");
  ASSERT_NE(first, nullptr);
  // Spawn's index is searched for instead of taken as 0, so rows ahead of it do no harm. The
  // search has no bound; the non-null result asserted above is what ends it. From there the rows
  // must follow in exactly this order.
  uint32_t index = 0;
  while (vrx::vfx::GetModuleType(index) != first) ++index;
  for (const Row& row : rows) {
    const vrx::vfx::ModuleTypeInfo* info = vrx::vfx::GetModuleType(index++);
    ASSERT_NE(info, nullptr) << row.name;
    EXPECT_STREQ(info->name, row.name);
    EXPECT_STREQ(info->label.CStr(), row.label) << row.name;
    EXPECT_EQ(info->hash, row.hash) << row.name;
    EXPECT_EQ(info->hash, vrx::ComputeNameHash(row.name)) << row.name;
    EXPECT_EQ(info->flags, row.flags) << row.name;
    // Compares addresses, not contents: a second row of the same name earlier in the table would
    // be found first and fail here.
    EXPECT_EQ(vrx::vfx::FindModuleType(row.name), info) << row.name;
  }
  EXPECT_EQ(vrx::vfx::FindModuleType("spawn"), nullptr);
  EXPECT_EQ(manager.FindCollisionGroup(0)->value, 0xFFFFFFFFu);
  EXPECT_STREQ(manager.FindSoundCategory(0xFFFF)->label.CStr(), "未設定");
}

// Every work pool yields its capacity, then null with the work's message, takes a work back
// only once and hands out its oldest free work first.
TEST(VfxManagerTest, WorkPoolsAreFixedAndFirstInFirstOut) {
  vrx::vfx::Manager manager;
  vrx::vfx::InitParam param = Param(kShaders, 1);
  // Two works are the fewest that tell a queue from a stack. With a and then b returned, a queue
  // hands out a next and a stack would hand out b.
  for (uint32_t i = vrx::vfx::Manager::kCapacityEmitterInstances; i <= vrx::vfx::Manager::kCapacityLights; ++i) {
    param.capacities[i] = 2;
  }
  ASSERT_TRUE(manager.Initialize(param));
  struct Case {
    const char* message;
    std::function<void*()> take;
    std::function<void(void*)> give;
    std::function<uint32_t()> inUse;
  };
  const Case cases[] = {
      {"エミッターインスタンスワークが確保できません", [&] { return static_cast<void*>(manager.AllocateEmitterInstance()); },
       [&](void* work) {
         // Releasing an emitter instance only marks it, so this case also runs the deferred
         // destruction; otherwise the in-use count below would not drop at once as it does for the
         // other pools.
         manager.ReleaseEmitterInstance(static_cast<vrx::vfx::EmitterInstance*>(work));
         manager.DestroyReleasedEmitterInstances();
       },
       [&] { return manager.GetEmitterInstancesInUse(); }},
      {"パーティクルワークが確保できません", [&] { return static_cast<void*>(manager.AllocateParticle()); },
       [&](void* work) { manager.ReleaseParticle(static_cast<vrx::vfx::Particle*>(work)); },
       [&] { return manager.GetParticlesInUse(); }},
      {"トレイルワークが確保できません", [&] { return static_cast<void*>(manager.AllocateTrailWork()); },
       [&](void* work) { manager.ReleaseTrailWork(static_cast<vrx::vfx::TrailWork*>(work)); },
       [&] { return manager.GetTrailWorksInUse(); }},
      {"光源ワークが確保できません", [&] { return static_cast<void*>(manager.AllocateLight(vrx::kLightSpot)); },
       [&](void* work) { manager.ReleaseLight(static_cast<vrx::SpotLight*>(work)); },
       [&] { return manager.GetLightsInUse(); }},
  };
  for (const Case& c : cases) {
    test::OutputCapture output;
    void* a = c.take();
    void* b = c.take();
    ASSERT_NE(a, nullptr) << c.message;
    ASSERT_NE(b, nullptr) << c.message;
    // Nothing may be printed while works remain, so the message found below must come from the
    // third, failing take.
    EXPECT_EQ(output.Debugger(), "") << c.message;
    EXPECT_EQ(c.take(), nullptr) << c.message;
    EXPECT_NE(output.Debugger().find(c.message), std::string::npos) << c.message;
    c.give(a);
    c.give(a);  // a second return changes nothing
    // Two were taken and one came back, twice. Counting the second return would give 0 here and
    // would put a in the free queue twice.
    EXPECT_EQ(c.inUse(), 1u) << c.message;
    c.give(b);
    EXPECT_EQ(c.take(), a) << c.message;  // the oldest free work
    EXPECT_EQ(c.take(), b) << c.message;
    c.give(a);
    c.give(b);
    EXPECT_EQ(c.inUse(), 0u) << c.message;
  }
  vrx::Light* point = manager.AllocateLight(vrx::kLightPoint);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetType(), vrx::kLightPoint);
  // Only one light is out of a pool of two, so the null comes from the light type and not from
  // exhaustion.
  EXPECT_EQ(manager.AllocateLight(vrx::kLightDirectional), nullptr);
  manager.ReleaseLight(point);
  EXPECT_EQ(manager.GetLightsInUse(), 0u);
}

// A released emitter instance keeps its particles until the next render preparation, which
// hands them and the emitter back.
TEST(VfxManagerTest, ReleasedEmitterInstancesGoAtTheNextUpdate) {
  vrx::vfx::Manager manager;
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 1)));
  vrx::vfx::EmitterInstance* emitter = manager.AllocateEmitterInstance();
  ASSERT_NE(emitter, nullptr);
  vrx::vfx::Particle* particle = manager.AllocateParticle();
  // Lives on the stack and was never in the pool. The teardown has to unlink it without counting
  // it as returned.
  vrx::vfx::Particle foreign;
  emitter->particles.PushBack(particle);
  emitter->particles.PushBack(&foreign);
  emitter->name = "smoke";
  manager.ReleaseEmitterInstance(emitter);
  manager.ReleaseEmitterInstance(emitter);
  EXPECT_EQ(manager.GetEmitterInstancesInUse(), 1u);
  EXPECT_EQ(manager.GetParticlesInUse(), 1u);
  manager.Update(nullptr);
  EXPECT_EQ(manager.GetEmitterInstancesInUse(), 0u);
  EXPECT_EQ(manager.GetParticlesInUse(), 0u);
  // The emitter is still readable after its return because the pool keeps the storage; its list
  // and name must be blank for the next taker.
  EXPECT_TRUE(emitter->particles.IsEmpty());
  EXPECT_STREQ(emitter->name.CStr(), "");
}

TEST(VfxManagerTest, TheRandomSourceStartsFromSeed123AndCanBeLent) {
  vrx::vfx::Manager manager;
  vrx::MersenneTwister expected(123);
  EXPECT_EQ(manager.GetRandom().Next(), expected.Next());
  vrx::MersenneTwister lent(7);
  manager.SetRandom(&lent);
  EXPECT_EQ(&manager.GetRandom(), &lent);
  manager.SetRandom(nullptr);
  // Each generator has given one number before the loan. Matching second numbers show that lending
  // neither advanced nor reseeded the manager's own source.
  EXPECT_EQ(manager.GetRandom().Next(), expected.Next());
}

TEST(CameraTest, TheProjectionFollowsTheAspect) {
  vrx::Camera camera;
  camera.aspect = 2.0f;
  camera.Update();
  const float wide = camera.projection.col[0].x;
  camera.aspect = 1.0f;
  camera.Update();
  EXPECT_FLOAT_EQ(camera.projection.col[0].x, wide * 2.0f);
  // At aspect 1 both scales are equal, and halving the aspect from 2 to 1 doubled the horizontal
  // one: the aspect divides the x scale.
  EXPECT_FLOAT_EQ(camera.projection.col[1].y, camera.projection.col[0].x);
}

}  // namespace

}  // namespace vfx_manager_test
