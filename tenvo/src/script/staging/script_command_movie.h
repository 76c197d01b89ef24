// Group 8, the movie commands: scripts play a movie on one of the movie manager's eight handles,
// show it through the UI's movie display, stop it and wait for its end. The players run on in
// the movie manager; the group keeps no state.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

// A movie that did not start (name).
inline constexpr char kMessageMoviePlayFailed[] = "ムービー再生に失敗(%s)";

class CommandMovie : public vrx::script::command::Movie<CommandMovie, Thread, 3> {
 public:
  static constexpr uint32_t kHandleCount = 8;
  // Flag bits: bits 0 and 1 go to the player (no sound, loop); bit 2 keeps the movie off screen.
  static constexpr uint32_t kPlayerFlags = 0x3;
  static constexpr uint32_t kFlagUnseen = 0x4;

  CommandMovie();

  // Entries 0-2, through slots 5-7. Handles outside 0-7 do nothing.
  // Name, handle, flags: opens, starts and (unless unseen) shows the movie.
  virtual void ScpMoviePlay(Thread* thread);
  // Stops the movie and waits until it is stopped and no longer shown, then closes it.
  virtual void ScpMovieStop(Thread* thread);
  // Waits until the movie is no longer shown and has stopped, then closes it.
  virtual void ScpMovieWait(Thread* thread);

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;
};

}  // namespace tenvo::script
