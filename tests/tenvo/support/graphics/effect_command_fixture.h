// Set-up of the effect command tests: the staging fixture with an effect manager of its own (room
// for hit contexts as user data), two bench effect files ("vfx/spark.vfx", "vfx/smoke.vfx") and
// one chara, kHeroId, made on the flat map.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/graphics/bench_effects.h"
#include "tenvo/support/staging_command_fixture.h"

namespace effect_command_test {

inline constexpr uint32_t kEffectGroup = 14;
inline constexpr uint32_t kHeroId = 3;
inline const std::string kField = "0xFFFF";
inline const std::string kHero = std::to_string(kHeroId);

class EffectCommandFixture : public staging_test::StagingCommandFixture {
 protected:
  void SetUp() override {
    StagingCommandFixture::SetUp();
    test::SetUpBenchEffects(vfx_, {"vfx/spark.vfx", "vfx/smoke.vfx"});
    if (HasFatalFailure()) return;
    vrx::vfx::Manager::SetInstance(&vfx_);
    DeclareCharas({{kHeroId}});
    hero_ = MakeChara(kHeroId);
    ASSERT_NE(hero_, nullptr);
    ASSERT_NE(hero_->effectController, nullptr);
  }
  void TearDown() override {
    Effects().ReleaseAll();
    if (hero_ != nullptr) hero_->effectController->ReleaseAll();
    vrx::vfx::Manager::SetInstance(nullptr);
    StagingCommandFixture::TearDown();
  }

  tenvo::script::Thread* Start(uint32_t index, const std::vector<std::string>& arguments) {
    return StagingCommandFixture::Start(kEffectGroup, index, arguments);
  }
  vrx::script::Value Result(uint32_t index, const std::vector<std::string>& arguments) {
    return StagingCommandFixture::Result(kEffectGroup, index, arguments);
  }
  tenvo::EffectController& Effects() { return *Field().effects; }
  // Keeps the instance of `slot` alive through controller updates: the bench effects have no
  // emitters, so a played instance would end at the next update.
  static tenvo::EffectController::Instance* KeepAlive(tenvo::EffectController& controller, int32_t slot) {
    tenvo::EffectController::Instance* instance = controller.FindInstance(slot);
    if (instance != nullptr) instance->effect->farDistance = 100.0f;
    return instance;
  }

  vrx::vfx::Manager vfx_;
  tenvo::chara::Actor* hero_ = nullptr;
};

}  // namespace effect_command_test
