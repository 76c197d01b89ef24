// The field's map scripts: loading them by map name and running their functions on the script
// manager's first named thread.
#include <gtest/gtest.h>

#include <string>

#include "field_bench.h"
#include "script/script_command_map.h"
#include "script/script_manager.h"
#include "script/script_thread.h"

namespace fieldmap_places_test {
namespace {

// A function that waits a frame at a time until the bench's end flag is set.
std::string Waiting(const std::string& function) {
  // The label carries the function's name because one script may hold several of these functions,
  // as pb does below.
  const std::string loop = "loop_" + function;
  // The first command waits a frame and the second leaves the flag in register 0, which decides
  // the jump back. Each pushed argument is dropped after its command, so the stack does not grow
  // with the loop.
  return "function " + function + "\n" + loop + ":\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " +
         std::to_string(field_bench::kAniEndFlag) + "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false " +
         loop + "\n  return\n";
}

class PlacesTest : public field_bench::FieldBench {
 protected:
  tenvo::script::Thread* MainThread() const { return scripts_->GetNamedThread(0); }
  std::string MainFunction() const {
    const tenvo::script::Thread* thread = MainThread();
    // The name is asked for only while the thread runs; an idle thread gives an empty string.
    const char* name = thread->GetRunState() != 0 ? thread->GetCurrentFunctionName() : nullptr;
    return name != nullptr ? name : "";
  }
};

TEST_F(PlacesTest, MapScriptsLoadOnceAndANinthIsRefused) {
  // All nine files exist, so the ninth is refused for want of room and not for a missing script.
  for (int i = 0; i < 9; ++i) WriteScript("scena/m" + std::to_string(i), "function Init\n  return\n");
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(tenvo::script::LoadMapScript(("m" + std::to_string(i)).c_str())) << i;
  // Even with all eight places taken, a loaded name succeeds, and the count below shows it took no
  // further place.
  EXPECT_TRUE(tenvo::script::LoadMapScript("m3"));  // already loaded
  EXPECT_FALSE(tenvo::script::LoadMapScript("m8"));
  EXPECT_EQ(field_->mapScriptCount, 8u);
}

TEST_F(PlacesTest, AFunctionRunsOnTheMainThreadFromTheFirstScriptThatHasIt) {
  WriteScript("scena/pa", Waiting("First"));
  WriteScript("scena/pb", Waiting("First") + Waiting("Second"));
  ASSERT_TRUE(tenvo::script::LoadMapScript("pa"));
  ASSERT_TRUE(tenvo::script::LoadMapScript("pb"));

  EXPECT_FALSE(field_->CallMapScriptFunction("Missing", nullptr, 0));
  EXPECT_EQ(MainThread()->GetRunState(), 0u);

  // An owner is set beforehand so that the null check below proves the call clears it.
  MainThread()->owner = MakeCharas({{.chrId = 1}})[0];
  ASSERT_TRUE(field_->CallMapScriptFunction("First", nullptr, 0));
  EXPECT_EQ(MainFunction(), "First");
  EXPECT_EQ(MainThread()->GetScript(), field_->mapScripts[0]);
  EXPECT_EQ(MainThread()->owner, nullptr);

  // A busy thread is left alone.
  EXPECT_TRUE(field_->CallMapScriptFunction("Second", nullptr, 0));
  Step();
  EXPECT_EQ(MainFunction(), "First");

  EndAniFunctions(true);
  Step(2);
  // The thread is idle once First ends, so the call for Second was dropped and not queued,
  // although it returned true.
  EXPECT_EQ(MainThread()->GetRunState(), 0u);
  // With the end flag still set, Second would leave its loop at the first check.
  EndAniFunctions(false);
  ASSERT_TRUE(field_->CallMapScriptFunction("Second", nullptr, 0));
  EXPECT_EQ(MainFunction(), "Second");
  // Only pb has Second, so the search goes past script 0 to script 1.
  EXPECT_EQ(MainThread()->GetScript(), field_->mapScripts[1]);
}

}  // namespace
}  // namespace fieldmap_places_test
