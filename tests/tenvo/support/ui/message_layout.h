// Resident layout 8 of the dialogue window as the sample content holds it: the frame "window", the
// "text" and the page icon "send_icon" with its child "auto_icon", and the page icon's looping
// clip.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tenvo/support/sample_content.h"

namespace message_test {

// Writes the content's "layout/message.lay" into the test's folder and registers it as layout 8.
inline void RegisterMessageLayout(vrx::ui::Manager& ui) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleLayout("message", &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/message.lay", 8));
}

}  // namespace message_test
