// Shared set-up of the UI tests: a live UI manager, a fresh folder as the current directory for
// the layout files the tests write with the binary JSON writer, and log capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace ui_fixture {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    vrx::ui::Manager::SetInstance(&manager_);
  }
  void TearDown() override {
    vrx::ui::Manager::SetInstance(nullptr);
    std::filesystem::current_path(previous_);
  }

  static void WriteLayout(const std::string& path, const std::string& json) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  }

  // A visible instance in group 1 of a layout written from `json` and registered as `id`.
  vrx::ui::Layout* Instance(const std::string& json, int32_t id) {
    const std::string path = "layout/" + std::to_string(id) + ".lay";
    WriteLayout(path, json);
    if (!manager_.RegisterLayout(path.c_str(), id)) return nullptr;
    return manager_.CreateLayout(id, 1, true);
  }

  vrx::ui::Item* NewItem(const char* name) {
    vrx::ui::Item* item = manager_.CreateItem(vrx::ui::kNullItemTypeHash, nullptr);
    item->name = name;
    return item;
  }

  std::string Logged() const { return capture_.StandardOutput(); }

  // Whether the render preparation reaches the item, which then sets its sort depth. Makes the
  // item's render layer when the manager has none of its id (without a device its batch stays
  // empty).
  bool Prepared(vrx::ui::Item* item) {
    constexpr float kNotReached = 12345.0f;
    if (manager_.FindRenderLayerIndex(item->renderLayerId) < 0) {
      manager_.AddRenderLayer(item->renderLayerId, "layer", 1, 0);
      item->SetRenderLayer(item->renderLayerId);
    }
    item->sortDepth = kNotReached;
    manager_.PrepareRender(nullptr);
    return item->sortDepth != kNotReached;
  }

  test::OutputCapture capture_;
  test::TempDir dir_;
  std::filesystem::path previous_;
  vrx::ui::Manager manager_;
};

// The world position of an item's origin.
inline vmath::Vector3 Origin(const vrx::ui::Item& item) { return item.worldMatrix.GetTranslation(); }

}  // namespace ui_fixture
