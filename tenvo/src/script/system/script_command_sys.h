// Group 0, the system commands every script uses for flow: scenario flags and global work,
// starting, stopping and waiting for threads, timed waits, the asynchronous section, calls made
// when a thread ends, arithmetic, a timer, the loading screen, the game's time scales and an input
// query; and group 9, the trophy unlock.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

// Messages of the system commands, byte for byte.
inline constexpr char kMessageBadScriptFile[] = "スクリプトファイル名が不正 (%s)";
inline constexpr char kMessageExecuteFailed[] = "executeに失敗 (%s)";
inline constexpr char kMessageBadTrophyId[] = "script: trophy id out of range (%d)";
// An execute whose thread is inside a command of its own run: starting it there would pull the
// stack from under that command (script, function, thread).
inline constexpr char kMessageExecuteInCommand[] = "script: %s:%s is not started on thread %s, which runs a command";

class CommandSys : public vrx::script::command::Sys<CommandSys, Thread, 40> {
 public:
  static constexpr uint32_t kExecuteMaxArguments = 64;
  // Frames of the frame waits run at this rate.
  static constexpr float kFramesPerSecond = 30.0f;

  CommandSys();

 protected:
  // Entries 0-11: slots 5-16.
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  void ScpSysGetFlag(Thread* thread);
  void ScpSysSetFlag(Thread* thread);
  void ScpSysResetFlag(Thread* thread);
  void ScpSysExecute(Thread* thread);
  void ScpSysStop(Thread* thread);
  void ScpSysWaitThread(Thread* thread);
  void ScpSysWait(Thread* thread);
  void ScpSysWaitFrame(Thread* thread);
  void ScpSysSetFlags(Thread* thread);
  void ScpSysResetFlags(Thread* thread);
  void ScpSysGetWork(Thread* thread);
  void ScpSysSetWork(Thread* thread);
  void ScpSysAddEndCall(Thread* thread);
  void ScpSysRemoveEndCall(Thread* thread);
  void ScpSysAsyncBegin(Thread* thread);
  void ScpSysAsyncEnd(Thread* thread);
  void ScpSysSetTimeScale(Thread* thread);
  void ScpSysRandom(Thread* thread);
  void ScpSysSin(Thread* thread);
  void ScpSysCos(Thread* thread);
  void ScpSysTan(Thread* thread);
  void ScpSysSqrt(Thread* thread);
  void ScpSysPow(Thread* thread);
  void ScpSysMin(Thread* thread);
  void ScpSysMax(Thread* thread);
  void ScpSysWaitFrameGame(Thread* thread);
  void ScpSysTimerStart(Thread* thread);
  void ScpSysTimerStop(Thread* thread);
  void ScpSysWaitTimer(Thread* thread);
  void ScpSysGetTimer(Thread* thread);
  void ScpSysGetDeltaTime(Thread* thread);
  void ScpSysNowLoadingStart(Thread* thread);
  void ScpSysNowLoadingEnd(Thread* thread);
  void ScpSysGetInput(Thread* thread);
  void ScpSysAtan2(Thread* thread);
  void ScpSysIsThreadRunning(Thread* thread);
  void ScpSysWaitGame(Thread* thread);
  void ScpSysAbs(Thread* thread);
};

class CommandTrophy : public vrx::script::command::Trophy<CommandTrophy, Thread, 1> {
 public:
  // Trophy ids become scenario flags 900 + id and 8000 + id: ids below this keep them in their
  // blocks.
  static constexpr uint32_t kTrophyIdLimit = 100;

  CommandTrophy();

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  void ScpTrophyUnlock(Thread* thread);
};

}  // namespace tenvo::script
