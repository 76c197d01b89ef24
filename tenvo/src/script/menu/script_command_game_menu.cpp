#include "script/menu/script_command_game_menu.h"

#include "fieldmap/manager/fieldmap_manager.h"
#include "script/menu/script_command_item_game.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;

constexpr int32_t kCampMenuIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 3};
constexpr int32_t kDefaultCampMenuId = 1;
constexpr int32_t kLastNoteType = 4;
// The notebook type of any other first argument: the main note.
constexpr int32_t kMainNoteType = 0;

// The shared wait of 3 and 11: the first run opens the screen and waits; later runs wait while the
// field map has it open.
template <typename Open, typename IsOpen>
void OpenAndWait(Thread* thread, Open open, IsOpen isOpen) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (!IsWaiting(thread)) {
    thread->AddRunState(ThreadState::kCommandWait);
    if (field != nullptr) open(*field);
    return;
  }
  if (field == nullptr || !isOpen(*field)) thread->ClearRunState(ThreadState::kCommandWait);
}

// 3: the camp menu of the page, with the string argument 2 as its parameter.
void ScpGameOpenCampMenu(Thread* thread) {
  OpenAndWait(
      thread,
      [thread](fieldmap::Manager& field) {
        field.OpenCampMenu(CampMenuIdOfPage(thread->GetArgInt(1)), thread->GetArgString(2, ""));
      },
      [](const fieldmap::Manager& field) { return field.campMenu != nullptr; });
}

// 11: the notebook of the type (0-4; any other type opens the main note) with the value.
void ScpGameOpenNoteMenu(Thread* thread) {
  OpenAndWait(
      thread,
      [thread](fieldmap::Manager& field) {
        const int32_t type = thread->GetArgInt(1);
        field.OpenNoteMenu(type >= 0 && type <= kLastNoteType ? type : kMainNoteType,
                           thread->GetArgInt(2));
      },
      [](const fieldmap::Manager& field) { return field.noteMenu != nullptr; });
}

// 12: the open notebook's result flags; 0 when none is open.
void ScpGameGetNoteResult(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  thread->SetResultInt(field != nullptr ? static_cast<int32_t>(field->GetNoteMenuResultFlags()) : 0);
}

}  // namespace

int32_t CampMenuIdOfPage(int32_t page) {
  constexpr int32_t kPages = static_cast<int32_t>(sizeof(kCampMenuIds) / sizeof(kCampMenuIds[0]));
  return page >= 0 && page < kPages ? kCampMenuIds[page] : kDefaultCampMenuId;
}

void RegisterGameMenuCommands(CommandGame* group) {
  group->SetCommand<&ScpGameOpenCampMenu>(3);
  group->SetCommand<&ScpGameOpenNoteMenu>(11);
  group->SetCommand<&ScpGameGetNoteResult>(12);
}

}  // namespace tenvo::script
