// Layout 79 of the item-get dialog built in code (the content's layouts are empty roots): a root
// that takes clicks, "info" with its "text", and "dialog" with the frame "window", the row
// template (name, icon, count and the sign "kakeru" at x 300) and the row list "items", with the
// clips "in" and "out".
#pragma once

#include <string>

#include "tenvo/support/game_fixture.h"

namespace item_get_test {

inline constexpr float kKakeruX = 300.0f;

inline std::string ItemGetLayout() {
  const std::string null = game_test::kNullType;
  const std::string text = game_test::kTextType;
  const std::string sprite = game_test::kSpriteType;
  const std::string number = "1858332061";
  const std::string window = "1941373716";
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1,
    "mouse_control": {"control_type": 0, "flag": 2}, "children": [
    {"type": )" + null + R"(, "name": "info", "flag": 0, "alpha": 1, "children": [
      {"type": )" + text + R"(, "name": "text", "flag": 0, "alpha": 1}]},
    {"type": )" + null + R"(, "name": "dialog", "flag": 0, "alpha": 1, "pos": {"x": 100, "y": 0, "z": 0}, "children": [
      {"type": )" + window + R"(, "name": "window", "flag": 0, "alpha": 1, "width": 640, "height": 130},
      {"type": )" + null + R"(, "name": "item_template", "flag": 1, "alpha": 1, "children": [
        {"type": )" + text + R"(, "name": "name", "flag": 0, "alpha": 1},
        {"type": )" + sprite + R"(, "name": "icon", "flag": 0, "alpha": 1},
        {"type": )" + number + R"(, "name": "num", "flag": 0, "alpha": 1},
        {"type": )" + null + R"(, "name": "kakeru", "flag": 0, "alpha": 1, "pos": {"x": 300, "y": 4, "z": 0}}]},
      {"type": )" + null + R"(, "name": "items", "flag": 0, "alpha": 1}]}]},
    "AnimationClips": [{"name": "in", "end_time": 0.25}, {"name": "out", "end_time": 0.25}]})";
}

}  // namespace item_get_test
