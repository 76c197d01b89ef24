// Bench effects for tests that play effects: placeholder effect files (the bench effect manager
// reads any bytes as an effect without emitters) and an effect manager with the basic shader and
// room for the hit context as user data.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_manager.h"

namespace test {

// Writes each file (folders made as needed) and initialises `vfx`; fails the test otherwise.
inline void SetUpBenchEffects(vrx::vfx::Manager& vfx, std::initializer_list<const char*> files) {
  static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
  for (const char* name : files) {
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr) << name;
    std::fputs("effect", file);
    std::fclose(file);
  }
  vrx::vfx::InitParam param;
  param.shaders = kShaders;
  param.shaderCount = 1;
  param.capacities[vrx::vfx::Manager::kCapacityInstances] = 32;
  param.capacities[vrx::vfx::Manager::kCapacityUserDataSize] = sizeof(tenvo::EffectHitContext);
  ASSERT_TRUE(vfx.Initialize(param));
}

}  // namespace test
