// The Light module: its template by "light_type" (a point light of "radius" and "intensity"
// without it, none for an unknown type), the pooled light each particle takes (none when the pool
// is empty), its colour and place each frame, the frame's light lists and the saved keys.
#include "core/vfx/module/vfx_module_light.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graphics/light.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_light_test {

namespace {

using vrx::vfx::module::Light;

// One particle wired by hand, with no effect played: particle_ points to running_, running_ to
// emitter_ and instance_, and instance_ to the manager. A test calls the module's per-particle
// methods directly, in the order it wants to check.
class VfxLightTest : public vfx_module_test_support::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    instance_.manager = &manager_;
    running_.instance = &instance_;
    running_.emitter = &emitter_;
    particle_.emitter = &running_;
    particle_.life = 1.0f;
  }
  // The pooled light goes back while the manager is still set up, so this runs before the base
  // TearDown. The list in running_ holds the address of particle_, which as the last member is
  // destroyed first, so the list is emptied here.
  void TearDown() override {
    // Null in the tests where the particle got no light.
    if (particle_.light != nullptr) manager_.ReleaseLight(particle_.light);
    particle_.light = nullptr;
    running_.particles.RemoveAll();
    running_.instance = nullptr;
    ModuleFixture::TearDown();
  }
  // Object() reloads the fixture's one document on each call, so the JSON is used up by Load
  // before the next call. A failed Load is reported, but the module is still returned.
  std::unique_ptr<Light> Loaded(const std::string& text) {
    auto light = std::make_unique<Light>();
    EXPECT_TRUE(light->Load(Object(text)));
    return light;
  }

  vrx::vfx::Emitter emitter_;
  vrx::vfx::Instance instance_;
  vrx::vfx::EmitterInstance running_;
  vrx::vfx::Particle particle_;
};

TEST_F(VfxLightTest, WithoutALightTypeItIsAPointLightOfTheRadiusAndIntensityAndSavesTypeZero) {
  const std::unique_ptr<Light> light = Loaded(R"({"radius": 2, "intensity": 3})");
  ASSERT_NE(light->lightTemplate, nullptr);
  ASSERT_EQ(light->lightTemplate->GetType(), vrx::kLightPoint);
  // The cast relies on the type check just above, which ends the test for any other kind of light.
  const auto* point = static_cast<const vrx::PointLight*>(light->lightTemplate);
  EXPECT_EQ(point->radius, 2.0f);
  EXPECT_EQ(point->intensity, 3.0f);
  const std::string saved = SavedCompact(*light);
  EXPECT_NE(saved.find("\"color\""), std::string::npos);
  EXPECT_NE(saved.find("\"light_type\":0"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"radius\":2"), std::string::npos) << saved;
  // Round trip: the saved text, loaded into a second module, has to save as the same text.
  EXPECT_EQ(SavedCompact(*Loaded(Saved(*light))), saved);

  EXPECT_EQ(Loaded(R"({"light_type": 1})")->lightTemplate->GetType(), vrx::kLightSpot);
  capture_.Clear();
  const std::unique_ptr<Light> unknown = Loaded(R"({"light_type": 4})");
  EXPECT_EQ(unknown->lightTemplate, nullptr);
  EXPECT_NE(capture_.Debugger().find("light type 4"), std::string::npos);
  // Without a template there is nothing to ask the pool for, so the particle keeps its null light.
  unknown->InitParticle(particle_);
  EXPECT_EQ(particle_.light, nullptr);
}

TEST_F(VfxLightTest, AnEmptyPoolLeavesTheParticleWithoutALight) {
  const std::unique_ptr<Light> light = Loaded(R"({"light_type": 0})");
  // Drains the pool of point lights, the kind that "light_type" 0 asks for, until AllocateLight
  // returns null. The pointers are kept because TearDown gives back just the particle's own light.
  std::vector<vrx::Light*> taken;
  while (vrx::Light* pooled = manager_.AllocateLight(vrx::kLightPoint)) taken.push_back(pooled);
  // Cleared after the draining, so the message found below comes from InitParticle.
  capture_.Clear();
  light->InitParticle(particle_);
  EXPECT_EQ(particle_.light, nullptr);
  // The message says that no light work could be allocated.
  EXPECT_NE(capture_.Debugger().find("光源ワークが確保できません"), std::string::npos);
  light->UpdateParticle(particle_);  // nothing to update
  for (vrx::Light* pooled : taken) manager_.ReleaseLight(pooled);
}

TEST_F(VfxLightTest, ItsLightTakesTheEffectsColourAtTheParticlesPlaceAndJoinsTheFrame) {
  const std::unique_ptr<Light> light = Loaded(R"({"radius": 4})");
  instance_.SetColor(vmath::Vector3(1.0f, 0.5f, 0.25f), 0.0f, -1);
  instance_.SetAlpha(0.5f);
  instance_.positionOffset = vmath::Vector3(0.0f, 1.0f, 0.0f);
  particle_.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(2.0f, 0.0f, 0.0f));
  // Colour and place are checked before any UpdateParticle, so InitParticle and PostInitParticle
  // together must already have set them.
  light->InitParticle(particle_);
  ASSERT_NE(particle_.light, nullptr);
  light->PostInitParticle(particle_);
  const auto* point = static_cast<const vrx::PointLight*>(particle_.light);
  EXPECT_EQ(point->radius, 4.0f);
  EXPECT_TRUE(point->active);
  EXPECT_NEAR(point->color.x, 0.5f, 1e-5f);  // (1, 0.5, 0.25) x alpha 0.5
  EXPECT_NEAR(point->color.y, 0.25f, 1e-5f);
  EXPECT_NEAR(point->color.z, 0.125f, 1e-5f);
  EXPECT_EQ(point->position.x, 2.0f);
  EXPECT_EQ(point->position.y, 1.0f);  // the instance's offset in the emitter's space

  // A half turn of hue swaps the strong and weak channels; specular is capped at 1.
  instance_.SetAlpha(1.0f);
  // With the largest channel 1 and the smallest 0.25, half a turn maps each channel c to 1.25 - c:
  // (1, 0.5, 0.25) becomes (0.25, 0.75, 1). Red is expected at exactly 0.25, so the specular of
  // 0.5 must not be added to the colour.
  instance_.SetHSV(0.5f, 1.0f, 1.0f, 0.0f, -1);
  instance_.SetSpecular(vmath::Vector3(0.5f, 0.0f, 0.0f), 0.0f, -1);
  light->UpdateParticle(particle_);
  EXPECT_NEAR(point->color.x, 0.25f, 1e-5f);
  EXPECT_NEAR(point->color.z, 1.0f, 1e-5f);

  // Accumulate walks the emitter instance's particle list, which the direct calls above did not
  // need.
  running_.particles.PushBack(&particle_);
  vrx::SceneElementsAccumulator frame;
  light->Accumulate(running_, frame);
  ASSERT_EQ(frame.lights.pointLights.GetCount(), 1u);
  // Compares addresses: the frame refers to the particle's pooled light itself, not to a copy.
  EXPECT_EQ(frame.lights.pointLights[0].light, point);
  EXPECT_TRUE(frame.lights.spotLights.IsEmpty());
}

TEST_F(VfxLightTest, ASpotLightTakesTheParticlesAxesNormalised) {
  const std::unique_ptr<Light> light = Loaded(R"({"light_type": 1})");
  // A scale of 3 makes the particle's Z axis (0, 0, 3); the light's matrix must hold it at length
  // 1, as (0, 0, 1).
  particle_.worldMatrix = vmath::Matrix4::Scale(vmath::Vector3(3.0f));
  light->InitParticle(particle_);
  ASSERT_NE(particle_.light, nullptr);
  light->UpdateParticle(particle_);
  const auto* spot = static_cast<const vrx::SpotLight*>(particle_.light);
  EXPECT_NEAR(spot->matrix.col[2].z, 1.0f, 1e-6f);
  running_.particles.PushBack(&particle_);
  vrx::SceneElementsAccumulator frame;
  light->Accumulate(running_, frame);
  // The template's type picks the list: a spot light is counted here, where the point light above
  // left this list empty.
  EXPECT_EQ(frame.lights.spotLights.GetCount(), 1u);
}

}  // namespace

}  // namespace vfx_module_light_test
