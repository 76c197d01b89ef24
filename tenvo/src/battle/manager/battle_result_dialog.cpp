/*
 * Decides whether the result dialog may open, refusing while there is no save manager.
 */
#include "battle/manager/battle_result_dialog.h"

#include "savedata/savedata_manager.h"

namespace tenvo::battle {

bool ResultDialog::IsAllowed() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && save->battleRecord.HoldsResult();
}

}  // namespace tenvo::battle
