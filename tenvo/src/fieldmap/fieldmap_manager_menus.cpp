// The field map's camp menu and notebook: opening them from the field or a script, and the field
// update's service that deletes them once they have finished.
#include "campmenu/campmenu_camp_menu.h"
#include "core/debug/debug_print.h"
#include "fieldmap/fieldmap_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr uint32_t kFlagCampDisabled = 8;
constexpr uint32_t kFlagCampMenu9Disabled = 33;
constexpr int32_t kCampMenuGuarded = 9;
// The scenario flags that unlock notebook types 0-3.
constexpr uint32_t kNoteFlags[] = {63, 64, 65, 66};
constexpr int32_t kSeRefused = 10019;
constexpr uint32_t kMenuPause = 119;

void PlayRefused() {
  sound::PlaySE(kSeRefused);
}

}  // namespace

// A camp menu that is already up refuses the call silently, while a scenario flag refuses it with
// a sound. Menu 9 needs both flags 8 and 33 clear; other ids look at flag 8 only.
bool Manager::OpenCampMenu(int32_t menuId, const char* parameter) {
  if (campMenu != nullptr) return false;
  if (scenario::GetFlag(kFlagCampDisabled) || (menuId == kCampMenuGuarded && scenario::GetFlag(kFlagCampMenu9Disabled))) {
    PlayRefused();
    return false;
  }
  VRX_LOG(0, "Camp Open");
  campMenu = new campmenu::CampMenu(menuId, parameter != nullptr ? parameter : "");
  campMenu->Open();
  if (setPause != nullptr) setPause(kMenuPause, 0);
  fieldState = kFieldStateCampMenu;
  return true;
}

bool Manager::OpenNoteMenu(int32_t type, int32_t value) {
  if (noteMenu != nullptr) return false;
  constexpr int32_t kGuardedTypes = static_cast<int32_t>(sizeof(kNoteFlags) / sizeof(kNoteFlags[0]));
  // The range test guards the array index as well as the rule: type 2 needs flag 65, while type -1
  // or 4 has no entry and opens without a flag.
  if (type >= 0 && type < kGuardedTypes && !scenario::GetFlag(kNoteFlags[type])) {
    PlayRefused();
    return false;
  }
  noteMenu = new notemenu::NoteMenu(type, value);
  noteMenu->Open();
  if (setPause != nullptr) setPause(kMenuPause, 0);
  fieldState = kFieldStateNoteMenu;
  return true;
}

// Deletion waits for this step of the frame, so a menu that reports itself finished stays
// allocated until then.
void Manager::UpdateMenus() {
  bool closed = false;
  if (campMenu != nullptr && campMenu->IsFinished()) {
    delete campMenu;
    campMenu = nullptr;
    closed = true;
  }
  if (noteMenu != nullptr && noteMenu->IsFinished()) {
    delete noteMenu;
    noteMenu = nullptr;
    closed = true;
  }
  // The field comes back only in a frame where a menu closed and none is left. If the camp menu
  // finishes while the notebook is still open, the pause and fieldState stay as they are until the
  // notebook finishes too.
  if (!closed || campMenu != nullptr || noteMenu != nullptr) return;
  if (setPause != nullptr) setPause(0, 0);
  fieldState = kFieldStateField;
}

// Drops the menus whether finished or not, and leaves the pause and fieldState untouched, unlike
// UpdateMenus.
void Manager::DestroyMenus() {
  delete campMenu;
  campMenu = nullptr;
  delete noteMenu;
  noteMenu = nullptr;
}

}  // namespace tenvo::fieldmap
