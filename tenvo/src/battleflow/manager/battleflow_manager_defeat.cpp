// The battle manager's answer to a fallen chara, which sits with the charas.
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "platform/plat_sync.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
// Runs the shared script's answer to the defeat, then the battle script's own, each with the
// chara's id as its one argument. Last, it takes the chara's queued strikes out of the insert
// queue, a step that doesn't depend on the scripts.
void Manager::NotifyCharaDefeated(Chara* chara) {
  if (chara == nullptr) return;
  const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(chara->chrId)).GetWord();
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr) {
    uint32_t index = vrx::script::kNoFunction;
    vrx::script::Script* system = scripts->FindFunction("btlsys.BattleDead", nullptr, &index, script::kOwnerKeyAny);
    if (system != nullptr && index != vrx::script::kNoFunction) {
      scripts->CallFunctionSync(nullptr, nullptr, system, index, &argument, 1);
    } else {
      VRX_LOG(3, kMessageScriptFunctionInvalid, "btlsys.BattleDead");
    }
    // A battle script without its own answer to a defeat is fine.
    const uint32_t own = battleScript != nullptr ? battleScript->FindFunctionIndex("BattleDead") : vrx::script::kNoFunction;
    if (own != vrx::script::kNoFunction) scripts->CallFunctionSync(nullptr, nullptr, battleScript, own, &argument, 1);
  }
  // Locked after the synchronous calls, so this method doesn't hold battleLock while scripts run.
  plat::ScopedLock lock(battleLock);
  // Backwards, because an erase moves later entries down: erasing 1 of 0..2 shifts entry 2 to an
  // index already visited.
  for (uint32_t i = insertQueue.GetCount(); i-- > 0;) {
    if (insertQueue[i].chara == chara && IsOwnStrikeEntry(insertQueue[i])) {
      insertQueue.Erase(insertQueue.GetData() + i);
    }
  }
}

}  // namespace tenvo::battle
