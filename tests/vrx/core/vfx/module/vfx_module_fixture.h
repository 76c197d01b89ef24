// Shared set-up of the effect module tests: the file fixture's folder and log capture, an
// initialised effect manager published as the instance (its module rows and its generator seeded
// 123), effect-file objects made from JSON text through the binary writer, and the text a
// module's Save writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/json/json_text_writer.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/vfx_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vrx/core/file/file_fixture.h"

namespace vfx_module_test_support {

// The value of type T at byte `offset` of a GPU record, as the shaders read it.
template <typename T, typename Record>
T RecordValueAt(const Record& record, uint32_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(value));
  return value;
}

// What the module's Save writes into an object of its own, as JSON text.
inline std::string SavedText(const vrx::vfx::Module& module) {
  vrx::JSONImplText writer;
  EXPECT_EQ(writer.BeginObject(nullptr), 0);
  EXPECT_TRUE(module.Save(writer));
  EXPECT_EQ(writer.EndObject(), 0);
  vrx::JSONTextBuffer text;
  EXPECT_TRUE(vrx::SerializeJSONText(writer.GetRoot(), false, &text));
  return text.GetData();
}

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

  static std::string Saved(const vrx::vfx::Module& module) { return SavedText(module); }

  // Saved without the layout's spaces and line breaks (module keys and names hold none).
  static std::string SavedCompact(const vrx::vfx::Module& module) {
    std::string text = Saved(module);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
  }

  // The generator the manager draws from, and a copy of its stream from the start (seed 123).
  vrx::MersenneTwister& Random() { return manager_.GetRandom(); }
  std::mt19937 reference_{vrx::vfx::Manager::kRandomSeed};

  vrx::vfx::Manager manager_;
  vrx::JSONImplBinary document_;
};

}  // namespace vfx_module_test_support
