// Shared set-up of the scene file tests: the resource fixture (files, packs, device, resource
// cache) with the framework's actor types and two of the tests' own registered, and writers of
// scene documents and their data files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/scene/scene_actor.h"
#include "core/scene/scene_data_stream.h"
#include "core/text/vrx_hash.h"
#include "scene_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace scene_test {

// Reads its block of the scene data stream while it loads.
class BlockActor : public TestActor {
 public:
  static vrx::Actor* Create() { return new BlockActor(); }
  const char* GetTypeName() const override { return "BlockActor"; }
  uint32_t GetTypeHash() const override { return vrx::NameHash("BlockActor"); }
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override {
    Actor::Load(object, stream);
    uint32_t size = 0;
    if (stream == nullptr || !stream->FindBlock(GetTypeHash(), static_cast<uint32_t>(GetId()), &size)) return true;
    block.resize(size);
    stream->GetStream()->Read(block.data(), size);
    return true;
  }

  std::string block;
};

class SceneFileFixture : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    vrx::Actor::RegisterBuiltinTypes();
    Register("TestActor", &TestActor::Create);
    Register("BlockActor", &BlockActor::Create);
  }
  void TearDown() override {
    vrx::Actor::ReleaseTypes();
    ResourceFixture::TearDown();
  }

  static void Register(const char* name, vrx::ActorTypeInfo::Creator creator) {
    vrx::Actor::RegisterType(
        new (std::nothrow) vrx::ActorTypeInfo{name, "", vrx::ComputeNameHash(name), creator, 0, kTestTypeId});
  }

  // "scene/<name>.json" in binary JSON from the text.
  static void WriteScene(const std::string& name, const std::string& text) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json", text, {}, &error)) << error;
  }
  static void WriteSceneData(const std::string& path, const std::vector<tools::scene_data::Block>& blocks) {
    WriteFile(path, tools::scene_data::WriteSceneData(blocks, true));
  }
};

}  // namespace scene_test
