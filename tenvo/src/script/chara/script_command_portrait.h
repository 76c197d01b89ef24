// Group 18, the portrait commands: full-screen pictures and picture layouts of the game UI's
// portrait manager, up to 32 of each, by id. An id above 31 makes any of them do nothing; the
// portrait manager logs missing ids and layouts. Entries 0 and 9 also run while the thread runs on
// the loading thread.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::ui {
class PortraitManager;
}

namespace tenvo::script {

class CommandPortrait : public vrx::script::command::Command<CommandPortrait, Thread, 14> {
 public:
  static constexpr uint32_t kMaxId = 31;

  CommandPortrait();

 private:
  // The portrait manager when argument 1 is an id of 0-31; null otherwise or without a game UI.
  static ui::PortraitManager* Portraits(const Thread* thread);

  void ScpPortraitAdd(Thread* thread);
  void ScpPortraitRemove(Thread* thread);
  void ScpPortraitShow(Thread* thread);
  void ScpPortraitHide(Thread* thread);
  void ScpPortraitSetColor(Thread* thread);
  void ScpPortraitSetAlpha(Thread* thread);
  void ScpPortraitBringToFront(Thread* thread);
  void ScpPortraitMove(Thread* thread);
  void ScpPortraitScale(Thread* thread);
  void ScpPortraitAddLayout(Thread* thread);
  void ScpPortraitRemoveLayout(Thread* thread);
  void ScpPortraitPlayClip(Thread* thread);
  void ScpPortraitWaitClip(Thread* thread);
  void ScpPortraitSetTopLayer(Thread* thread);
};

}  // namespace tenvo::script
