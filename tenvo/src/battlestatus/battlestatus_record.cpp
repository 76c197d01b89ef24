#include "battlestatus/battlestatus_record.h"

#include <algorithm>

#include "core/debug/debug_print.h"

namespace tenvo::battle {

void Status::UpdateParams(int32_t, bool) { VRX_LOG(2, "%s", kMessageUpdateParamsNotBuilt); }

void Status::ChangeLevel(int32_t newLevel, int32_t, int32_t) { level = newLevel < 1 ? 1 : newLevel; }

void Status::Apply(int32_t kind) {
  if (kind != kApplyFullRestore) {
    VRX_LOG(2, kMessageApplyKindNotBuilt, static_cast<int>(kind));
    return;
  }
  hp = maxHp;
  stunGauge = 0;
}

void Status::Apply(int32_t kind, int32_t value) {
  if (kind != kApplySetHp) {
    Apply(kind);
    return;
  }
  hp = std::clamp(value, 0, std::max(maxHp, 0));
}

void Status::SetupMonsterLevel(const datatable::StatusParam*, int32_t, int32_t newLevel, int32_t mode,
                               int32_t, bool full) {
  if (newLevel != kKeepLevel) ChangeLevel(newLevel, mode, full ? 1 : 0);
}

void Status::UpdateArts() { VRX_LOG(2, "%s", kMessageUpdateArtsNotBuilt); }

}  // namespace tenvo::battle
