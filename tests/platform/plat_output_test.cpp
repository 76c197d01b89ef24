/*
 * Writes one text to each output channel and checks that neither reaches the other and only
 * standard output gains a newline.
 */
#include "platform/plat_output.h"

#include <gtest/gtest.h>

#include "support/output_capture.h"

namespace plat_output_test {

TEST(PlatOutput, HookReceivesBothChannelsSeparately) {
  test::OutputCapture capture;
  plat::WriteDebugOutput("to the debugger");
  plat::WriteStandardOutputLine("to stdout");
  EXPECT_EQ(capture.Debugger(), "to the debugger");
  EXPECT_EQ(capture.StandardOutput(), "to stdout\n");
}

}  // namespace plat_output_test
