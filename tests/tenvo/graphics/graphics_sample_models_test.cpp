// The sample content's models, written from their descriptions as the build writes them and read
// by the engine's own readers through the resource cache and the game's material and mesh
// factories: every model finds its shader variants and textures, every part draws in every pass
// it is given, skinned meshes rest on their skeleton, every clip binds each of its curves to the
// models it is made for, the door swings away from whoever opens it and the box's lid rises, and a
// cut copy of any model file is refused with the reader's message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "tenvo/support/graphics/graphics_fixture.h"
#include "tenvo/support/sample_content.h"
#include "platform/vectormath/vectormath.h"

namespace graphics_sample_models_test {
namespace {

// The passes a part instance draws in, as the mesh batch walks them: the G-buffer, the depth
// pre-pass (opaque programs) and the shadow pass.
constexpr uint32_t kDrawnPasses[] = {tenvo::graphics::kDrawPassOpaque, tenvo::graphics::kDrawPassDepthPrePass,
                                     tenvo::graphics::kDrawPassShadow};

// The clips and the models they animate: each clip's prefix names the model it was made on.
const std::map<std::string, std::vector<std::string>> kClipUsers = {
    {"chr000", {"chr000", "chr001", "chr002", "chr100"}},
    {"mon000", {"mon000"}},
};

class SampleModelsTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleModels(&files_, &error)) << error;
    capture_.Clear();
  }

  // The model through the cache, with no message; null when it did not load.
  vrx::Model* Load(const std::string& name) {
    vrx::Model* model = cache_->LoadModel(name.c_str(), 0);
    EXPECT_NE(model, nullptr) << name;
    EXPECT_EQ(Logged(), "") << name;
    capture_.Clear();
    return model;
  }

  // The material libraries' parts only carry their materials to the charas' parts; they are never
  // drawn themselves.
  static bool IsMaterialLibrary(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == "_mat"; }

  // A clip is named after the model it was made on.
  static bool IsClip(const std::string& name) {
    for (const auto& [model, users] : kClipUsers) {
      if (name.rfind(model + "_", 0) == 0) return true;
    }
    return false;
  }

  std::map<std::string, std::vector<uint8_t>> files_;
};

TEST_F(SampleModelsTest, EveryModelFindsItsProgramsAndEveryPartDrawsInItsPasses) {
  size_t drawn = 0;
  std::set<uint32_t> passesSeen;
  for (const auto& [name, bytes] : files_) {
    if (IsClip(name)) continue;
    SCOPED_TRACE(name);
    vrx::Model* model = Load(name);
    if (model == nullptr) continue;
    for (const vrx::Material* material : model->GetMaterials()) {
      const uint32_t set = (material->GetFlags2() & vrx::Material::kFlagSkinned) != 0 ? vrx::Material::kSetSkinned
                                                                                       : vrx::Material::kSetUnskinned;
      EXPECT_NE(material->GetVertexShader(set, vrx::Material::kEntryOpaque), nullptr) << material->GetName();
      EXPECT_NE(material->GetPixelShader(vrx::Material::kEntryOpaque), nullptr) << material->GetName();
      EXPECT_NE(material->GetConstantBufferLayout(), nullptr) << material->GetName();
      for (const vrx::MaterialTexture& texture : material->GetTextures()) EXPECT_TRUE(texture.ready);
    }
    if (IsMaterialLibrary(name)) continue;
    vrx::ModelInstance* instance = Keep(new vrx::ModelInstance(model, 0));
    const vmath::Matrix4 world = vmath::Matrix4::Identity();
    instance->Update(0.0f, world, nullptr, nullptr);
    for (vrx::MeshInstance* mesh : instance->GetMeshInstances()) {
      SCOPED_TRACE(mesh->GetMesh()->GetName());
      ASSERT_NE(mesh->GetWorldMatrix(), nullptr);
      // A skinned mesh rests on its skeleton: at the rest pose every palette row is the identity's.
      const uint32_t joints = static_cast<uint32_t>(mesh->GetMesh()->GetJoints().GetCount());
      for (const vmath::Matrix4* node : mesh->GetJointNodes()) EXPECT_NE(node, nullptr);
      std::vector<float> palette(12 * joints + 12);
      EXPECT_EQ(mesh->ComputeSkinningPalette(palette.data(), joints), joints);
      for (uint32_t j = 0; j < joints; ++j) {
        for (int row = 0; row < 3; ++row) {
          for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(palette[12 * j + 4 * row + column], row == column ? 1.0f : 0.0f, 1e-5f) << j;
          }
        }
      }
      for (vrx::MeshPartInstance* part : mesh->GetPartInstances()) {
        const vrx::MaterialInstance* material = part->GetMaterialInstance();
        ASSERT_NE(material, nullptr);
        const uint32_t mask = material->GetSubPassMask();
        EXPECT_NE(mask & ((1u << tenvo::graphics::kDrawPassOpaque) | (1u << tenvo::graphics::kDrawPassDepthPrePass)),
                  0u) << "a part drawn in no pass that lays depth";
        for (uint32_t pass : kDrawnPasses) {
          if ((mask & (1u << pass)) == 0) continue;
          passesSeen.insert(pass);
          vrx::MeshDrawContext context;
          context.renderer = renderer_;
          context.pass = pass == tenvo::graphics::kDrawPassShadow ? vrx::Material::kEntryShadow : vrx::Material::kEntryOpaque;
          context.subPass = pass;
          EXPECT_EQ(part->Draw(context, 1, nullptr, nullptr, 0, nullptr), 0) << material->GetMaterial()->GetName();
          EXPECT_EQ(context.drawCount, 1u) << material->GetMaterial()->GetName() << " in pass " << pass;
          drawn += context.drawCount;
        }
      }
    }
    EXPECT_EQ(Logged(), "");
  }
  EXPECT_GT(drawn, 0u);
  // Between them the models draw in the G-buffer, the depth pre-pass and the shadows.
  EXPECT_EQ(passesSeen, (std::set<uint32_t>{tenvo::graphics::kDrawPassOpaque, tenvo::graphics::kDrawPassShadow,
                                            tenvo::graphics::kDrawPassDepthPrePass}));
}

TEST_F(SampleModelsTest, EveryClipBindsEachCurveToTheModelsItIsMadeFor) {
  size_t clips = 0;
  for (const auto& [name, bytes] : files_) {
    if (!IsClip(name)) continue;
    SCOPED_TRACE(name);
    vrx::Model* clip = Load(name);
    if (clip == nullptr) continue;
    const vrx::AnimationCurveSet* curves = clip->GetCurveSet();
    ASSERT_NE(curves, nullptr);
    EXPECT_GT(curves->endTime, curves->startTime);
    const auto users = kClipUsers.find(name.substr(0, name.find('_')));
    ASSERT_NE(users, kClipUsers.end());
    for (const std::string& user : users->second) {
      SCOPED_TRACE(user);
      vrx::Model* model = Load(user);
      if (model == nullptr) continue;
      vrx::ModelInstance* instance = Keep(new vrx::ModelInstance(model, 0));
      vrx::ModelAnimation* animation = instance->GetAnimation();
      ASSERT_NE(animation, nullptr);
      const int index = animation->AddClip(name.c_str(), const_cast<vrx::AnimationCurveSet*>(curves), instance, -1.0f, -1.0f);
      ASSERT_GE(index, 0);
      EXPECT_EQ(animation->GetClip(index)->channelIndices.GetCount(), curves->curves.GetCount());
    }
    ++clips;
  }
  EXPECT_EQ(clips, 10u);  // idle, walk, run, turn, talk and the face poses; idle, walk, run and attack
  // The objects' own curves are cut into clips by their model information.
  const struct {
    const char* model;
    std::vector<std::string> clips;
  } objects[] = {
      {"ob_tbox_a", {"default", "wait", "open", "opened", "close"}},
      {"ob_door_a", {"default", "wait", "open1", "wait1", "close1", "open2", "wait2", "close2"}},
  };
  for (const auto& object : objects) {
    vrx::Model* model = Load(object.model);
    if (model == nullptr) continue;
    vrx::ModelInstance* instance = Keep(new vrx::ModelInstance(model, 0));
    std::vector<std::string> names;
    for (const vrx::ModelAnimation::Clip* clip : instance->GetAnimation()->GetClips()) {
      names.push_back(clip->name.CStr());
      EXPECT_EQ(clip->channelIndices.GetCount(), 1u) << clip->name.CStr();
    }
    EXPECT_EQ(names, object.clips);
  }
}

// The door's behaviour opens with clip 1 for someone in front of it (+z) and with clip 2 for
// someone behind; the leaf must swing away from them. The box's lid swings up and back.
TEST_F(SampleModelsTest, TheDoorSwingsAwayFromWhoeverOpensItAndTheBoxLidRises) {
  const struct {
    const char* model;
    const char* clip;
    const char* node;
    vmath::Vector3 point;  // on the moving part, in the node's frame
    vmath::Vector3 expected;  // where it ends, in the model's
  } cases[] = {
      {"ob_door_a", "open1", "leaf", vmath::Vector3(1.2f, 1.0f, 0.0f), vmath::Vector3(-0.6f, 1.0f, -1.2f)},
      {"ob_door_a", "open2", "leaf", vmath::Vector3(1.2f, 1.0f, 0.0f), vmath::Vector3(-0.6f, 1.0f, 1.2f)},
      // The lid's front edge, 100 degrees up about its hinge at (0, 0.45, -0.26).
      {"ob_tbox_a", "open", "lid", vmath::Vector3(0.0f, 0.0f, 0.52f), vmath::Vector3(0.0f, 0.962f, -0.350f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.clip);
    vrx::Model* model = Load(c.model);
    if (model == nullptr) continue;
    vrx::ModelInstance* instance = Keep(new vrx::ModelInstance(model, 0));
    vrx::ModelAnimation* animation = instance->GetAnimation();
    const int clip = animation->FindClip(c.clip);
    ASSERT_GE(clip, 0);
    animation->Play(clip, 0.0f, false, -1.0f, -1.0f, 0);
    for (int frame = 0; frame < 30; ++frame) instance->Update(1.0f / 30.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
    const vrx::DAGNode* node = instance->GetRoot()->Find(c.node);
    ASSERT_NE(node, nullptr);
    const vmath::Vector4 at = node->transform.worldMatrix * vmath::Vector4(c.point, 1.0f);
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
  }
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::string Format(const char* format, uint32_t a, uint32_t b) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b));
  return text;
}

TEST_F(SampleModelsTest, ACutCopyOfEveryModelFileIsRefusedWithTheReadersMessage) {
  // Where each copy ends, and what the reader says of it.
  struct Cut {
    const char* label;
    size_t (*kept)(const std::vector<uint8_t>& bytes);
    std::string (*message)(const std::vector<uint8_t>& bytes);
  };
  const Cut cuts[] = {
      {"inside the header", [](const std::vector<uint8_t>&) -> size_t { return 8; },
       [](const std::vector<uint8_t>&) { return std::string("invalid mdl: header ends early"); }},
      // Two bytes into the first chunk's body (every body holds a count at least): shorter than
      // the block the header announces, so the chunks are read one by one and the first runs
      // past the end.
      {"inside the first chunk", [](const std::vector<uint8_t>&) -> size_t { return 12 + 8 + 2; },
       [](const std::vector<uint8_t>& bytes) { return Format("invalid mdl: chunk_size=%d (type %d)", U32(bytes, 16), U32(bytes, 12)); }},
      // The render data, the last chunk, one byte short.
      {"inside the render data", [](const std::vector<uint8_t>& bytes) { return bytes.size() - 5; },
       [](const std::vector<uint8_t>& bytes) {
         // The block the header announces ends with the render data's type word.
         const size_t chunk = 12 + U32(bytes, 8);
         return Format("invalid mdl: chunk_size=%d (type %d)", U32(bytes, chunk + 4), U32(bytes, chunk));
       }},
      {"before the end marker", [](const std::vector<uint8_t>& bytes) { return bytes.size() - 4; },
       [](const std::vector<uint8_t>&) { return std::string("invalid mdl: the chunks end without an end marker"); }},
  };
  size_t refused = 0;
  for (const auto& [name, bytes] : files_) {
    ASSERT_EQ(U32(bytes, 12 + U32(bytes, 8)), uint32_t{vrx::Model::kChunkRenderData}) << name;
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(name + ", cut " + cut.label);
      std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut.kept(bytes)));
      vrx::MemoryStream stream(copy.data(), copy.size());
      stream.Open(nullptr, vrx::kStreamModeReadBinary);
      vrx::Model model(name.c_str());
      capture_.Clear();
      EXPECT_EQ(model.Load(stream, 0), 1);
      EXPECT_NE(Logged().find(cut.message(bytes)), std::string::npos) << Logged();
      ++refused;
    }
  }
  EXPECT_EQ(refused, files_.size() * std::size(cuts));
}

}  // namespace
}  // namespace graphics_sample_models_test
