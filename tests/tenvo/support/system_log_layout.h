// Layout 28 of the HUD's system log built in code (the content's layouts are empty roots): "log"
// with the row list "items" and the row template (the item line with its picture text, name,
// count, plate, field/battle mark and sign, and the tactical-bonus line), and the banner
// "announce" with its text, button caption, play-record icon and "hide", with the banner's in and
// out clips and its two looks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace system_log_test {

inline std::string SystemLogLayout() {
  const std::string null = game_test::kNullType;
  const std::string text = game_test::kTextType;
  const std::string sprite = game_test::kSpriteType;
  const std::string number = "1858332061";
  auto node = [](const std::string& type, const std::string& name, const std::string& rest = "") {
    return "{\"type\": " + type + ", \"name\": \"" + name + "\", \"flag\": 0, \"alpha\": 1" + rest + "}";
  };
  auto parent = [&](const std::string& type, const std::string& name, const std::string& children,
                    const std::string& flags = "0") {
    return "{\"type\": " + type + ", \"name\": \"" + name + "\", \"flag\": " + flags +
           ", \"alpha\": 1, \"children\": [" + children + "]}";
  };
  const std::string line = parent(null, "item",
                                  node(text, "icon_str") + "," + node(text, "name") + "," + node(number, "num") + "," +
                                      node(sprite, "base", R"(, "uv": {"x": 0, "y": 0, "z": 200, "w": 40})") + "," +
                                      node(sprite, "get", R"(, "uv": {"x": 0, "y": 100, "z": 30, "w": 30})") + "," +
                                      node(number, "x"));
  const std::string rowTemplate =
      parent(null, "item_template", line + "," + parent(null, "tactical_bonus", node(text, "name")), "1");
  const std::string log = parent(null, "log", node(null, "items") + "," + rowTemplate);
  const std::string announce =
      parent(null, "announce", node(text, "text") + "," + node(text, "button") + "," +
                                   node(sprite, "play_record_icon", R"(, "uv": {"x": 0, "y": 0, "z": 64, "w": 64})") +
                                   "," + node(null, "hide"));
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" + log + "," +
         announce + R"(]}, "AnimationClips": [{"name": "help_log_in", "end_time": 0.5}, )" +
         R"({"name": "help_log_out", "end_time": 0.5}, {"name": "announce_normal", "end_time": 0.1}, )" +
         R"({"name": "announce_play_record", "end_time": 0.1}]})";
}

// Writes "layout/system_log.lay" into the test's folder and registers it as layout 28.
inline void RegisterSystemLogLayout(vrx::ui::Manager& ui) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/system_log.lay", SystemLogLayout(), {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/system_log.lay", 28));
}

}  // namespace system_log_test
