// The field's fog actors: the particle-fog actor makes, configures and drops its renderer on
// request and gathers it while ready; the volume-fog actor gathers its fog-box record.
#include "fieldmap/fieldmap_fog_actor.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/graphics_scene_accumulator.h"
#include "graphics_fixture.h"

namespace fieldmap_fog_actor_test {
namespace {

namespace g = tenvo::graphics;
using tenvo::fieldmap::ParticleFogActor;
using tenvo::fieldmap::VolumeFogActor;

class FogActorTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    ASSERT_TRUE(manager_.Initialize());
    // Accumulate receives nothing but the frame, so the frame has to carry the manager for the fog
    // actors.
    frame_.particleFogManager = &manager_;
  }
  void TearDown() override {
    // Teardown runs in reverse: the frame lets go of the renderers it gathered before the manager
    // is finalized.
    frame_.Clear();
    manager_.Finalize();
    GraphicsFixture::TearDown();
  }

  g::ParticleFogManager manager_;
  g::SceneAccumulator frame_;
};

TEST_F(FogActorTest, AParticleFogActorMakesItsRendererFromItsSettingsOnRequest) {
  auto actor = std::make_unique<ParticleFogActor>();
  // The renderer does not take these numbers as they are: a resolution of 10 becomes 64 and a
  // count of 600 becomes 512.
  actor->settings.resolution = 10;
  actor->settings.count = 600;
  actor->settings.color[0] = 0.25f;
  actor->GetTransform()->worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(4.0f, 0.0f, 0.0f));
  actor->Accumulate(&frame_);
  EXPECT_EQ(actor->GetRenderer(), nullptr);  // nothing asked yet
  actor->rendererRequest = ParticleFogActor::kRequestCreate;
  actor->Accumulate(&frame_);
  g::ParticleFogRenderer* renderer = actor->GetRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->IsReady());
  // The request is used up by the call that serves it, so later frames do not repeat it.
  EXPECT_EQ(actor->rendererRequest, ParticleFogActor::kRequestNone);
  EXPECT_EQ(renderer->resolution, 64);
  EXPECT_EQ(renderer->GetParticleCount(), 512);
  EXPECT_EQ(renderer->color[0], 0.25f);
  EXPECT_EQ(renderer->color[3], 1.0f);
  // The axes of the world matrix are halved, 1 to 0.5, while the translation of 4 is kept whole.
  EXPECT_EQ(renderer->box.col[0].x, 0.5f);
  EXPECT_EQ(renderer->box.col[3].x, 4.0f);
  // The renderer is gathered by the same call that made it, in both lists of the frame.
  ASSERT_EQ(frame_.particleFogs.GetCount(), 1u);
  EXPECT_EQ(frame_.particleFogs[0], renderer);
  ASSERT_EQ(frame_.customRenderers.GetCount(), 1u);
  EXPECT_EQ(frame_.customRenderers[0], renderer);

  // Both lists are emptied so that a renderer gathered earlier cannot pass for one gathered after
  // the destroy request.
  frame_.Clear();
  frame_.customRenderers.RemoveAll();
  actor->rendererRequest = ParticleFogActor::kRequestDestroy;
  actor->Accumulate(&frame_);
  // This reads through the old pointer, so it relies on the renderer object outliving the request
  // and merely ceasing to be ready.
  EXPECT_FALSE(renderer->IsReady());
  EXPECT_TRUE(frame_.particleFogs.IsEmpty());
}

TEST_F(FogActorTest, AVolumeFogActorGathersItsRecordWithTheInverseOfItsBox) {
  VolumeFogActor actor;
  actor.GetTransform()->worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 3.0f, 0.0f));
  actor.color[1] = 0.5f;
  actor.Accumulate(&frame_);
  ASSERT_EQ(frame_.volumeFogs.GetCount(), 1u);
  const g::VolumeFogRecord* record = frame_.volumeFogs[0].fog;
  // The frame holds a pointer to the actor's own record, not a copy, so the record is valid only
  // as long as the actor.
  EXPECT_EQ(record, &actor.record);
  // Transposed world-to-box: the translation -3 in row 1's last float.
  EXPECT_EQ(record->shaderData[7], -3.0f);
  EXPECT_EQ(record->shaderData[VolumeFogActor::kColorFloat + 1], 0.5f);
  EXPECT_EQ(record->shaderData[VolumeFogActor::kDensityFloat], 1.0f);
}

}  // namespace
}  // namespace fieldmap_fog_actor_test
