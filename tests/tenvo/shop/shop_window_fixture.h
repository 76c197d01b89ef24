// The shop windows' tests: the sample shop layout made once per test, over the item manager's
// tables and save data, scripted list input and the menu sound effects.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/sample_content.h"

namespace shop_window_test {

using table_test::Row;

inline constexpr int32_t kLayoutId = 59;
inline constexpr float kFrameTime = 1.0f / 60.0f;

// An item row: id, category, sub-category, stack limit, price, attribute letters, sort number.
inline Row ItemRow(uint32_t id, uint8_t category, uint8_t kind, uint32_t stack, int32_t price,
                   const char* attributes = "L", int32_t sort = 0) {
  return Row()
      .U32(0, id)
      .U32(4, 0xFFFF)
      .Flags(16, attributes)
      .U8(24, category)
      .U8(25, kind)
      .U32(184, stack)
      .I32(188, price)
      .Str(200, "item " + std::to_string(id))
      .I32(220, sort);
}

// What a number or text item shows.
inline std::string NumberText(vrx::ui::Item* item) {
  if (item->GetTypeHash() == vrx::ui::kTextTypeHash) return static_cast<vrx::ui::Text*>(item)->GetText();
  return static_cast<vrx::ui::Number*>(item)->text.CStr();
}

// The red of an item's colour (a text's text colour) as 0-255.
inline int Red(vrx::ui::Item* item) {
  const float red = item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)->textColor[0]
                                                                   : item->color.current.x;
  return static_cast<int>(red * 255.0f + 0.5f);
}

// The tables the sound fixture loads go through the item fixture's writer.
class TablesFixture : public item_test::ItemFixture {
 protected:
  void LoadTable(uint32_t holder, const std::vector<table_test::Section>& sections) { Load(holder, sections); }
};

class ShopWindowFixture : public menu_sound_test::MenuSoundFixtureOver<test::ListInputFixtureOver<TablesFixture>> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "shop", kLayoutId, &error)) << error;
    layout_ = ui_.CreateLayout(kLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
  }
  void TearDown() override {
    if (layout_ != nullptr) ui_.ReleaseLayout(layout_);
    ui_.UnregisterLayout(kLayoutId);
    vrx::ui::Manager::SetInstance(nullptr);
    MenuSoundFixtureOver::TearDown();
  }

  vrx::ui::Item* Find(const char* name) const { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  static vrx::ui::Item* Below(vrx::ui::Item* root, const char* name) {
    return root->Find(name, vrx::ui::kFindWholeTree, false);
  }
  vrx::ui::Manager ui_;
  vrx::ui::Layout* layout_ = nullptr;
};

}  // namespace shop_window_test
