// The choice menu's two layouts as the sample content holds them: "layout/menu0.lay" (a nine-part
// window holding the cursor with its arrow, the rows' "items" and a scroll bar, with a "brink"
// clip) and "layout/button_menu.lay" (the rows' "items" and a hidden "item_template" of a button
// sprite and a text).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/sample_content.h"

namespace menu_layout_test {

// Writes both files into the test's folder and registers them under ids 30 and 31.
inline void RegisterMenuLayouts(vrx::ui::Manager* ui) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("menu0", &error)) << error;
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("button_menu", &error)) << error;
  ASSERT_TRUE(ui->RegisterLayout("layout/menu0.lay", 30));
  ASSERT_TRUE(ui->RegisterLayout("layout/button_menu.lay", 31));
}

}  // namespace menu_layout_test
