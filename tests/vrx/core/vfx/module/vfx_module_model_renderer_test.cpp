// The model renderer: its keys (at most eight clip names), the model reference, the refusal of
// emitter instances without a model, the clip sequence every particle plays on its own model
// instance (the model's default clip for an empty or unknown list, each listed clip after the one
// before has stopped, the sequence ending at a looping clip), and an effect whose particles' model
// instances enter the scene's batch.
#include "core/vfx/module/vfx_module_model_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "tools/model_writer/model_writer_file.h"
#include "vfx_module_fixture.h"
#include "vfx_renderer_fixture.h"

namespace vfx_module_model_renderer_test {

namespace {

namespace mdl = tools::model;
using vrx::vfx::Particle;
using vrx::vfx::module::ModelRenderer;

// Clips of 3 frames (0.1 s): "open" and "close" play once, "spin" loops, "idle" is the default.
constexpr const char kClipInfo[] = R"({"Animation": [
    {"name": "open", "start_frame": 0, "end_frame": 3, "flag": 0},
    {"name": "close", "start_frame": 3, "end_frame": 6, "flag": 0},
    {"name": "spin", "start_frame": 0, "end_frame": 3, "flag": 2},
    {"name": "idle", "start_frame": 0, "end_frame": 6, "flag": 1}]})";

class VfxModelRendererTest : public vfx_renderer_test_support::RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    mdl::ModelFile file = EffectModelFile(0.0f, 1.0f);
    mdl::CurveRecord curve;
    curve.target = "root";
    curve.keys.resize(2);
    curve.keys[1].time = 1.0f;
    file.curves = {curve};
    file.endTime = 1.0f;
    WriteFile("asset/common/model/fx_lid.mdl", mdl::WriteModelFile(file, {}));
    std::string error;
    const std::vector<uint8_t> info = mdl::WriteModelInfo(kClipInfo, &error);
    ASSERT_FALSE(info.empty()) << error;
    WriteFile("asset/common/model_info/fx_lid.mi", info);
  }

  std::unique_ptr<ModelRenderer> MadeWith(const std::string& keys) {
    return Made<ModelRenderer>(R"({"type": "ModelRenderer", "model_name": "fx_lid")" + keys + "}");
  }

  // The clip the particle's model instance plays ("" for none) after each of `frames` updates,
  // one entry per run of frames that played the same clip.
  static std::vector<std::string> ClipRuns(Particle& particle, int frames) {
    std::vector<std::string> runs{Playing(particle)};
    for (int frame = 0; frame < frames; ++frame) {
      EXPECT_TRUE(particle.Update(kStep));
      const std::string now = Playing(particle);
      if (now != runs.back()) runs.push_back(now);
    }
    return runs;
  }

  static std::string Playing(const Particle& particle) {
    std::string names;
    for (const vrx::ModelAnimation::Clip* clip : particle.modelInstance->GetAnimation()->GetPlaying()) {
      if (clip->isPlaying) names.append(names.empty() ? "" : "+").append(clip->name.CStr());
    }
    return names;
  }
};

TEST_F(VfxModelRendererTest, ItKeepsTheFirstEightClipNamesAndOneModelReference) {
  std::unique_ptr<ModelRenderer> renderer = MadeWith(
      R"(, "Clip": ["c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"], "no_cull": true, "play_speed": 2.0,
          "shader_name": "vfx_basic", "render_layer": 10)");
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->clipCount, 8u);
  EXPECT_STREQ(renderer->clipNames[7].CStr(), "c8");
  EXPECT_EQ(renderer->flags & ModelRenderer::kFlagNoCull, ModelRenderer::kFlagNoCull);
  EXPECT_EQ(renderer->playSpeed, 2.0f);
  // Drawn with the model's own materials: no material keys, no layer.
  EXPECT_TRUE(renderer->shaderName.IsEmpty());
  EXPECT_EQ(renderer->GetRenderLayer(), 0);
  ASSERT_NE(renderer->model, nullptr);
  EXPECT_EQ(manager_.GetModelReferences("fx_lid"), 1);
  const std::string saved = vfx_module_test_support::SavedText(*renderer);
  const std::unique_ptr<ModelRenderer> again = Made<ModelRenderer>(saved);
  ASSERT_NE(again, nullptr) << saved;
  EXPECT_EQ(again->clipCount, 8u);
  EXPECT_STREQ(again->clipNames[0].CStr(), "c1");
  EXPECT_EQ(again->playSpeed, 2.0f);
  EXPECT_EQ(manager_.GetModelReferences("fx_lid"), 2);
  renderer.reset();
  EXPECT_EQ(manager_.GetModelReferences("fx_lid"), 1);
  EXPECT_EQ(MadeWith("")->playSpeed, 1.0f);

  // A model that does not load leaves it without one: its emitter instances are refused.
  const std::unique_ptr<ModelRenderer> missing = Made<ModelRenderer>(R"({"type": "ModelRenderer", "model_name": "fx_none"})");
  EXPECT_EQ(missing->model, nullptr);
  capture_.Clear();
  vrx::vfx::EmitterInstance refused;
  EXPECT_FALSE(missing->SetupEmitterInstance(refused));
  EXPECT_NE(capture_.Debugger().find("描画モジュールにモデルがロードされていません"), std::string::npos)
      << capture_.Debugger();
}

TEST_F(VfxModelRendererTest, ListedClipsPlayOneAfterTheOtherAndThenNothing) {
  struct Case {
    const char* clips;
    std::vector<std::string> runs;
  };
  // A clip stops inside a frame's update; the next frame's update finds it stopped and starts the
  // following one, so one frame between them plays nothing.
  const Case cases[] = {
      {R"(["open", "close"])", {"open", "", "close", ""}},
      {R"(["spin", "close"])", {"spin"}},  // a looping clip never stops
      {R"(["open", ""])", {"open", ""}},   // an empty name is no clip
      {R"([])", {"idle", ""}},             // the model's default clip
      {R"(["nothing"])", {"idle", ""}},
  };
  for (const Case& c : cases) {
    vrx::vfx::Emitter emitter;
    emitter.AppendModule(MadeWith(std::string(R"(, "Clip": )") + c.clips).release());
    vrx::vfx::EmitterInstance running;
    running.emitter = &emitter;
    running.instance = &instance_;
    Particle particle;
    particle.emitter = &running;
    particle.life = 100.0f;
    const vrx::vfx::Module& renderer = *emitter.modules[0];
    renderer.InitParticle(particle);
    particle.BuildTransform(true);
    renderer.PostInitParticle(particle);
    particle.stateFlags |= Particle::kStateSpawned;
    ASSERT_NE(particle.modelInstance, nullptr) << c.clips;
    EXPECT_EQ(ClipRuns(particle, 30), c.runs) << c.clips;
    particle.Release(&manager_);
    running.instance = nullptr;
  }
}

TEST_F(VfxModelRendererTest, EveryStartedClipTakesThePlaySpeed) {
  Particle& particle = Spawned(MadeWith(R"(, "Clip": ["open", "close"], "play_speed": 0.5)").release());
  const vrx::ModelAnimation* animation = particle.modelInstance->GetAnimation();
  EXPECT_EQ(animation->GetClip(animation->FindClip("open"))->speed, 0.5f);
  // Twice as long at half speed: 6 frames of "open".
  EXPECT_EQ(ClipRuns(particle, 5), (std::vector<std::string>{"open"}));
  EXPECT_EQ(ClipRuns(particle, 2), (std::vector<std::string>{"open", "", "close"}));
  EXPECT_EQ(animation->GetClip(animation->FindClip("close"))->speed, 0.5f);
}

TEST_F(VfxModelRendererTest, AnEffectsParticlesAddTheirModelInstancesToTheScenesBatch) {
  vrx::vfx::Instance* effect =
      Play(vfx_renderer_test_support::EffectWith(R"({"type": "ModelRenderer", "model_name": "fx_lid"})", 2));
  ASSERT_NE(effect, nullptr);
  Step(2);
  ASSERT_EQ(effect->activeEmitters.GetCount(), 1u);
  ASSERT_EQ(effect->activeEmitters[0]->particles.GetCount(), 2u);
  EXPECT_EQ(effect->AddToRenderLayer(nullptr, 0), 0u);  // no effect layer draws it
  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(16, 0, vrx::MeshBatch::kMeshInstanceStride));
  vrx::SceneElementsAccumulator accumulator;
  accumulator.meshBatch = &batch;
  manager_.AccumulateInstances(&accumulator);
  EXPECT_EQ(batch.GetHolders().GetCount(), 2u);
  EXPECT_EQ(capture_.Debugger(), "");
}

}  // namespace

}  // namespace vfx_module_model_renderer_test
