// Set-up of the game tests that need the UI: the resource tests' folder, device and resource
// cache (textures load from asset/dx11/image/), a live UI manager, and the game's managers the
// application shell reads (scripts, field map, battle, data tables, save data, game UI). Layout
// files are written into the folder as binary JSON.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/manager/battle_manager.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/manager/ui_manager.h"
#include "vrx/core/resource/resource_fixture.h"

namespace game_test {

// Item type hashes as layout files store them: 32-bit integers.
inline constexpr const char* kNullType = "-1526526060";
inline constexpr const char* kSpriteType = "-850496169";
inline constexpr const char* kTextType = "1682372358";

class GameFixture : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    tenvo::script::Manager::SetInstance(&scripts_);
    tenvo::fieldmap::Manager::SetInstance(&field_);
    tenvo::battle::Manager::SetInstance(&battles_);
    tenvo::datatable::Manager::SetInstance(&tables_);
    tenvo::savedata::Manager::SetInstance(&save_);
    tenvo::ui::Manager::SetInstance(&gameUi_);
  }

  // Objects holding layouts or textures go first (DestroyGameObjects), then the UI manager with
  // its templates, then the resource cache.
  void TearDown() override {
    DestroyGameObjects();
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::datatable::Manager::SetInstance(nullptr);
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ResourceFixture::TearDown();
  }

  virtual void DestroyGameObjects() {}

  static void WriteLayout(const std::string& path, const std::string& json) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  tenvo::script::Manager scripts_;
  tenvo::fieldmap::Manager field_;
  tenvo::battle::Manager battles_;
  tenvo::datatable::Manager tables_;
  tenvo::savedata::Manager save_;
  tenvo::ui::Manager gameUi_;
};

}  // namespace game_test
