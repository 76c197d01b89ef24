// Group 27, the game-state commands: event scripts change the achievement works kept in the
// script global work and have them recounted and checked by the achievement manager, go back to the title screen, pause game layers, control fast-forward,
// unlock tips and name the character whose positions the field records.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandGame : public vrx::script::command::Command<CommandGame, Thread, 16> {
 public:
  // The works the work commands accept.
  static constexpr int32_t kFirstWork = 50;
  static constexpr int32_t kLastWork = 180;
  // The global work whose low byte picks the title screen's background.
  static constexpr uint32_t kWorkTitleKey = 13;

  CommandGame();

  // Entry `index` runs F, in normal runs only (the menu commands register themselves so).
  using Function = void (*)(Thread*);
  template <Function F>
  void SetCommand(uint32_t index) {
    SetHandler(index, &CommandGame::Run<F>, vrx::script::command::CommandFlag::kNormal);
  }

 private:
  template <Function F>
  void Run(Thread* thread) {
    F(thread);
  }

  void ScpGameAddWork(Thread* thread);
  void ScpGameSetWork(Thread* thread);
  void ScpGameReturnToTitle(Thread* thread);
  void ScpGameReturnZero(Thread* thread);
  void ScpGameStopFastForward(Thread* thread);
  void ScpGameUpdateWork(Thread* thread);
  void ScpGameSetAchievementReport(Thread* thread);
  void ScpGameSetPause(Thread* thread);
  void ScpGameUnlockTips(Thread* thread);
  void ScpGameSetTrailChara(Thread* thread);
  void ScpGameSetFastForwardLock(Thread* thread);
};

// The global work as an integer: a float truncated, any other tag 0; 0 without a script manager.
int32_t GlobalWorkInt(uint32_t index);

}  // namespace tenvo::script
