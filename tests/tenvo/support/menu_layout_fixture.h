// The choice menu's two layouts as small test files: "layout/menu0.lay" (a nine-part window holding the
// cursor with its arrow, the rows' "items" and a scroll bar) and "layout/button_menu.lay" (the
// rows' "items" and a hidden "item_template" of a button sprite and a text), both 1920 x 1080 with
// a "brink" clip on the list form.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace menu_layout_test {

inline constexpr const char* kWindowType = "1941373716";  // the name hash of "Window"

// `extra` adds properties of the item's kind (", \"key\": value" pairs).
inline std::string Node(const char* type, const std::string& name, const std::string& children = "",
                        int flag = 0, const std::string& extra = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": )" +
                     std::to_string(flag) + R"(, "alpha": 1)" + extra;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

inline std::string ListMenuLayout() {
  using game_test::kNullType;
  using game_test::kSpriteType;
  const std::string cursor = Node(kSpriteType, "cursor", Node(kNullType, "arrow", Node(kSpriteType, "sprite")));
  const std::string scroll =
      Node(kNullType, "vscroll", Node(kSpriteType, "bar") + ", " + Node(kNullType, "track", Node(kSpriteType, "cursor")));
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": )" +
         Node(kNullType, "root", Node(kWindowType, "window", cursor, 0, R"(, "window_type": 1)") + ", " + Node(kNullType, "items") + ", " + scroll) +
         R"(, "AnimationClips": [{"name": "brink", "end_time": 0.5}]})";
}

inline std::string ButtonMenuLayout() {
  using game_test::kNullType;
  using game_test::kSpriteType;
  using game_test::kTextType;
  const std::string button = Node(kNullType, "item_template",
                                  Node(kSpriteType, "button", "", 1) + ", " + Node(kTextType, "text"), 1);
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": )" +
         Node(kNullType, "root", Node(kNullType, "items") + ", " + button) + "}";
}

// Writes both files and registers them under ids 30 and 31.
inline void RegisterMenuLayouts(vrx::ui::Manager* ui) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/menu0.lay", ListMenuLayout(), {}, &error)) << error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/button_menu.lay", ButtonMenuLayout(), {}, &error)) << error;
  ASSERT_TRUE(ui->RegisterLayout("layout/menu0.lay", 30));
  ASSERT_TRUE(ui->RegisterLayout("layout/button_menu.lay", 31));
}

}  // namespace menu_layout_test
