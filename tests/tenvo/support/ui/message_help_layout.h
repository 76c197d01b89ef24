// Resident layouts 68 (the key-help strip: "default", "menu" and "highspeed", each with a "text"
// and a "base" plate, the last with its key-icon text "button", the menu with the texts of
// "TXT_KEY_HELP_BACKLOG_PLUS" and "TXT_STEAM_BUTTON_HIDE_MESSAGE" by key hash) and 95 (the auto indicator) built
// in code, each with its clip "in".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace message_help_test {

inline constexpr const char* kLogHelpLayout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": -1526526060, "name": "default", "flag": 0, "alpha": 1, "children": [
     {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1},
     {"type": -850496169, "name": "base", "flag": 0, "alpha": 1, "width": 400, "height": 64}]},
   {"type": -1526526060, "name": "menu", "flag": 0, "alpha": 1, "children": [
     {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1},
     {"type": -850496169, "name": "base", "flag": 0, "alpha": 1, "width": 400, "height": 80},
     {"type": 1682372358, "name": "backlog", "flag": 0, "alpha": 1, "str_key_hash": 16503771},
     {"type": 1682372358, "name": "hide", "flag": 0, "alpha": 1, "str_key_hash": 1353441028}]},
   {"type": -1526526060, "name": "highspeed", "flag": 0, "alpha": 1, "children": [
     {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1},
     {"type": -850496169, "name": "base", "flag": 0, "alpha": 1, "width": 400, "height": 30},
     {"type": 1682372358, "name": "button", "flag": 0, "alpha": 1}]}]},
 "AnimationClips": [{"name": "in", "end_time": 1, "flag": 0}]})";

inline constexpr const char* kAutoIndicatorLayout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1},
 "AnimationClips": [{"name": "in", "end_time": 1, "flag": 0}]})";

// Writes "layout/messagelog_help.lay" and "layout/message_auto.lay" into the test's folder and
// registers them as layouts 68 and 95.
inline void RegisterMessageHelpLayouts(vrx::ui::Manager& ui) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/messagelog_help.lay", kLogHelpLayout, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/messagelog_help.lay", 68));
  ASSERT_TRUE(tools::WriteJSONBinary("layout/message_auto.lay", kAutoIndicatorLayout, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/message_auto.lay", 95));
}

}  // namespace message_help_test
