// The notebook's pages over the field bench with scripted input: a system script whose notebook
// hooks record their page in global work and wait and answer as the test says, and helpers that
// read works and scripted values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/script/script_value.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/field_bench.h"
#include "tenvo/support/list_input_fixture.h"

namespace notemenu_test {

// Global work: the open hook writes its page to 1, waits work 6 frames and answers work 4; the
// close hook writes its page to 2, waits work 7 frames and answers work 5. A wait of 0 frames
// returns at once.
inline constexpr char kHookScript[] = R"(function OnNoteMenuOpen
  param page
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  push 6
  command 0 12 1
  drop_values 1
  push_reg 0
  push 0
  gt
  jump_if_false open_answer
  push_reg 0
  command 0 7 1
  drop_values 1
open_answer:
  push 4
  command 0 12 1
  drop_values 1
  drop_values 1
  return
function OnNoteMenuClose
  param page
  push_local -4
  push 2
  command 0 13 2
  drop_values 2
  push 7
  command 0 12 1
  drop_values 1
  push_reg 0
  push 0
  gt
  jump_if_false close_answer
  push_reg 0
  command 0 7 1
  drop_values 1
close_answer:
  push 5
  command 0 12 1
  drop_values 1
  drop_values 1
  return
)";

// The same file without the close hook.
inline constexpr char kOpenHookOnly[] = R"(function OnNoteMenuOpen
  param page
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  drop_values 1
  return
)";

inline constexpr int32_t kUntouched = -7;
// The frame time of the tests: one script frame.
inline constexpr float kFrame = 1.0f / 30.0f;

class NoteFixture : public test::ListInputFixtureOver<field_bench::FieldBench> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    for (uint32_t work = 0; work < 8; ++work) Scripts()->SetGlobalWork(work, Int(0));
    Scripts()->SetGlobalWork(1, Int(kUntouched));
    Scripts()->SetGlobalWork(2, Int(kUntouched));
  }

  // Loads the system script of the text (the hooks above by default).
  void LoadHooks(const char* text = kHookScript) {
    WriteScript("scena/system", text);
    ASSERT_NE(Scripts()->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
  }
  // The close hook waits `frames` frames and answers `answer`.
  void SetCloseHook(int32_t frames, int32_t answer) {
    Scripts()->SetGlobalWork(7, Int(frames));
    Scripts()->SetGlobalWork(5, Int(answer));
  }
  void SetOpenHook(int32_t frames, int32_t answer) {
    Scripts()->SetGlobalWork(6, Int(frames));
    Scripts()->SetGlobalWork(4, Int(answer));
  }

  static tenvo::script::Manager* Scripts() { return tenvo::script::Manager::GetInstance(); }
  static uint32_t Int(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }
  static int32_t Work(uint32_t index) { return vrx::script::Value(Scripts()->GetGlobalWork(index)).GetInt(); }
  int32_t CountLogged(const std::string& line) const {
    int32_t count = 0;
    for (const std::string& logged : LogLines()) count += logged == line ? 1 : 0;
    return count;
  }
};

}  // namespace notemenu_test
