// Shared set-up of the effect module tests: the file fixture's folder and log capture, an
// initialised effect manager published as the instance (its module rows and its generator seeded
// 123), effect-file objects made from JSON text through the binary writer, and the text a
// module's Save writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/file/json_impl_binary.h"
#include "core/file/json_impl_text.h"
#include "core/file/json_text_writer.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vrx/core/file/file_fixture.h"

namespace vfx_module_test_support {

class ModuleFixture : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    ASSERT_TRUE(manager_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&manager_);
  }

  void TearDown() override {
    vrx::vfx::Manager::SetInstance(nullptr);
    FileFixture::TearDown();
  }

  // The object `text` stored in a binary document, as effect files hold module objects.
  vrx::JSON Object(const std::string& text) {
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary("module.bin", "{\"m\": " + text + "}", {}, &error)) << error;
    EXPECT_EQ(document_.Load("module.bin", 0), 0) << text;
    return document_.Find("m");
  }

  // What the module's Save writes into an object of its own, as JSON text.
  static std::string Saved(const vrx::vfx::Module& module) {
    vrx::JSONImplText writer;
    EXPECT_EQ(writer.BeginObject(nullptr), 0);
    EXPECT_TRUE(module.Save(writer));
    EXPECT_EQ(writer.EndObject(), 0);
    vrx::JSONTextBuffer text;
    EXPECT_TRUE(vrx::SerializeJSONText(writer.GetRoot(), false, &text));
    return text.GetData();
  }

  // The generator the manager draws from, and a copy of its stream from the start (seed 123).
  vrx::MersenneTwister& Random() { return manager_.GetRandom(); }
  std::mt19937 reference_{vrx::vfx::Manager::kRandomSeed};

  vrx::vfx::Manager manager_;
  vrx::JSONImplBinary document_;
};

}  // namespace vfx_module_test_support
