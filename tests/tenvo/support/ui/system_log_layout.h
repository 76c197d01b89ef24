// Layout 28 of the HUD's system log as the sample content holds it: "log" with the row list
// "items" and the row template (the item line with its picture text, name, count, plate,
// field/battle mark and sign, and the tactical-bonus line), and the banner "announce" with its
// text, button caption, play-record icon and "hide", with the banner's in and out clips and its
// two looks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/sample_content.h"

namespace system_log_test {

// Writes the content's "layout/system_log.lay" into the test's folder and registers it as layout
// 28.
inline void RegisterSystemLogLayout(vrx::ui::Manager& ui) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("system_log", &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/system_log.lay", 28));
}

}  // namespace system_log_test
