// Resident layout 8 of the dialogue window built in code (the content's layouts are empty roots):
// the frame "window", the "text" and the page icon "send_icon" with its child "auto_icon", and the
// page icon's looping clip.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace message_test {

inline constexpr const char* kMessageLayout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": 1941373716, "name": "window", "flag": 0, "alpha": 1},
   {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1},
   {"type": -1526526060, "name": "send_icon", "flag": 0, "alpha": 1, "children": [
     {"type": -1526526060, "name": "auto_icon", "flag": 0, "alpha": 1}]}]},
 "AnimationClips": [{"name": "send_icon_loop", "end_time": 1, "flag": 1}]})";

// Writes "layout/message.lay" into the test's folder and registers it as layout 8.
inline void RegisterMessageLayout(vrx::ui::Manager& ui) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/message.lay", kMessageLayout, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/message.lay", 8));
}

}  // namespace message_test
