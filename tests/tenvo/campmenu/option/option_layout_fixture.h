// The option screen's sample layout (layout 42) over the UI command tests' set-up (tables the test
// loads), with one live instance whose row, separator and tab templates the option tests build from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/ui/ui_command_fixture.h"
#include "tenvo/support/sample_content.h"

namespace option_test {

class OptionLayoutFixture : public ui_test::UiCommandFixture {
 protected:
  static constexpr int32_t kLayoutId = 42;

  void SetUp() override {
    UiCommandFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "option_menu", kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
  // Subclasses delete what they built from the layout first, then call this.
  void DestroyGameObjects() override {
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    UiCommandFixture::DestroyGameObjects();
  }

  // An item below the layout's root by a path of direct children ("item_list>item_template").
  vrx::ui::Item* At(const std::string& path) const {
    vrx::ui::Item* item = layout_->root;
    size_t from = 0;
    while (item != nullptr && from <= path.size()) {
      const size_t to = path.find('>', from);
      const std::string name = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
      item = item->Find(name.c_str(), 1, false);
      if (to == std::string::npos) break;
      from = to + 1;
    }
    return item;
  }
  vrx::ui::Item* RowTemplate() const { return At("item_list>item_template"); }
  vrx::ui::Item* SeparatorTemplate() const { return At("item_list>separate_template_normal"); }
  vrx::ui::Item* KeySeparatorTemplate() const { return At("item_list>separate_template_keyconfig"); }
  vrx::ui::Item* TabTemplate() const { return At("item_list>tab>item_template"); }

  vrx::ui::Layout* layout_ = nullptr;
};

}  // namespace option_test
