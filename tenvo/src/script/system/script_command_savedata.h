// Group 17, the save-data commands: scripts request an autosave, take the save thumbnail, open the
// save dialog and wait for it, and write the chapter-interval saves into their slots.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandSaveData : public vrx::script::command::Command<CommandSaveData, Thread, 6> {
 public:
  CommandSaveData();

 private:
  void ScpSaveDataAutoSave(Thread* thread);
  void ScpSaveDataOpenSave(Thread* thread);
  // Copies the current frame into the thumbnail target; scripts call it before opening the save.
  void ScpSaveDataCaptureThumbnail(Thread* thread);
  void ScpSaveDataChapterSave(Thread* thread);
};

}  // namespace tenvo::script
