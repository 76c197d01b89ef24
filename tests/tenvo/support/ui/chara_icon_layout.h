// The overhead markers' layouts for tests: the talk layout 11 with its event marker and "new"
// mark and the talk and event clips, and the emotion layout 75 with a few balloon clips, written as
// binary JSON and registered with the UI framework.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/manager/ui_chara_icon.h"

namespace chara_icon_layout {

// A clip of one second, or of `seconds`.
inline std::string Clip(const char* name, int seconds = 1) {
  return std::string(R"({"name": ")") + name + R"(", "end_time": )" + std::to_string(seconds) + R"(, "flag": 0})";
}

inline void RegisterIconLayout(vrx::ui::Manager& ui, int32_t id, const std::string& children,
                               const std::string& clips) {
  const std::string path = "layout/icon" + std::to_string(id) + ".lay";
  const std::string json = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 0, "alpha": 1, "children": [)" + children + R"(]}, "AnimationClips": [)" + clips + "]}";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout(path.c_str(), id));
}

// The talk layout and the emotion layout ("emo_ten_loop" and "emo_moya" last 100 seconds).
inline void RegisterMarkerLayouts(vrx::ui::Manager& ui) {
  const std::string null = game_test::kNullType;
  RegisterIconLayout(ui, tenvo::ui::CharaIcon::kLayoutTalk,
                     "{\"type\": " + null + R"(, "name": "ev_marker", "flag": 0, "alpha": 1}, )" + "{\"type\": " +
                         null + R"(, "name": "new", "flag": 0, "alpha": 1})",
                     Clip("talk_1") + ", " + Clip("ev_main") + ", " + Clip("ev_quest") + ", " + Clip("ev_sub"));
  RegisterIconLayout(ui, 75, "",
                     Clip("emo_bikkuri") + ", " + Clip("emo_ten") + ", " + Clip("emo_ten_loop", 100) + ", " +
                         Clip("emo_moya", 100));
}

}  // namespace chara_icon_layout
