// Bench effects for tests that play effects: effect files without emitters and an effect manager with the basic shader and
// room for the hit context as user data.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_manager.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace test {

// Writes each file (folders made as needed) and initialises `vfx`; fails the test otherwise.
inline void SetUpBenchEffects(vrx::vfx::Manager& vfx, std::initializer_list<const char*> files) {
  static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  for (const char* name : files) {
    std::string error;
    ASSERT_TRUE(tools::WriteVfx(name, tools::kEmptyVfx, &error)) << name << ": " << error;
  }
  vrx::vfx::InitParam param;
  param.shaders = kShaders;
  param.shaderCount = 1;
  param.capacities[vrx::vfx::Manager::kCapacityInstances] = 32;
  param.capacities[vrx::vfx::Manager::kCapacityUserDataSize] = sizeof(tenvo::chara::FieldAttack);
  ASSERT_TRUE(vfx.Initialize(param));
}

}  // namespace test
