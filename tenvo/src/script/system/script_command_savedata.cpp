/*
 * Forwards script requests to the save-data manager. Autosave and thumbnail are single calls,
 * skipped when there is no manager; the two saving commands make their request on the first run,
 * set the command wait and are run again until the save-load state reports the end.
 */
#include "script/system/script_command_savedata.h"

#include "savedata/savedata_manager.h"

namespace tenvo::script {
namespace {

using savedata::SaveLoadState;
using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

}  // namespace

CommandSaveData::CommandSaveData() {
  SetEmptyHandler(0, 0);
  SetEmptyHandler(1, 0);
  SetHandler(2, &CommandSaveData::ScpSaveDataAutoSave, 0);
  SetHandler(3, &CommandSaveData::ScpSaveDataOpenSave, 0);
  SetHandler(4, &CommandSaveData::ScpSaveDataCaptureThumbnail, 0);
  SetHandler(5, &CommandSaveData::ScpSaveDataChapterSave, 0);
  // No save-data command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

void CommandSaveData::ScpSaveDataAutoSave(Thread*) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestAutoSave();
}

void CommandSaveData::ScpSaveDataCaptureThumbnail(Thread*) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->CaptureThumbnail();
}

void CommandSaveData::ScpSaveDataOpenSave(Thread* thread) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Clearing the wait also frees a thread that was already waiting when the manager went away.
  if (save == nullptr) {
    thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  if (!IsWaiting(thread)) {
    save->RequestSave(thread->GetArgInt(1));
    thread->AddRunState(ThreadState::kCommandWait);
  } else if (save->saveLoad.dialogFinished != 0) {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

void CommandSaveData::ScpSaveDataChapterSave(Thread* thread) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) {
    thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  if (!IsWaiting(thread)) {
    const uint32_t n = static_cast<uint32_t>(thread->GetArgInt(1));
    // The unsigned cast makes -1 into 4294967295, so this one test refuses negative numbers as
    // well as large ones.
    if (n <= SaveLoadState::kLastChapterSave) {
      save->RequestSaveSlot(SaveLoadState::kFirstChapterSlot + static_cast<int32_t>(n));
    }
    // Set even when the number was refused; the wait then ends on the first later run that finds
    // the state idle.
    thread->AddRunState(ThreadState::kCommandWait);
  } else if (save->saveLoad.IsIdle()) {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

}  // namespace tenvo::script
