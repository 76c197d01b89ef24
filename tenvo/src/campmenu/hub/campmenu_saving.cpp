/*
 * Puts three independent vetoes in turn and keeps no state between calls; a missing battle manager
 * does not stand in the way of saving, but a missing save-data manager does.
 */
#include "campmenu/hub/campmenu_saving.h"

#include "battle/manager/battle_manager.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "scenario/scenario_flags.h"

namespace tenvo::campmenu {

bool IsSavingAllowed() {
  if (scenario::GetFlag(kFlagNoSaving)) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) return false;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && save->saveLoad.IsIdle();
}

}  // namespace tenvo::campmenu
