#include "battleflow/battleflow_escape_gauge.h"

#include <algorithm>

#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"

namespace tenvo::battle {

void EscapeGauge::Reset(uint32_t flags) {
  startFlags = flags;
  Clear();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  duration = constants != nullptr ? static_cast<float>(constants->GetValue(kConstantEscapeTime, 0)) / 1000.0f : 0.0f;
  turnsLeft = (flags & kStartLocked) != 0 ? kLockTurns : 0;
}

void EscapeGauge::Update(float dt, bool allowed) {
  // Reading the escape input and the leader's push out of the area waits on the gauge's HUD; until
  // then nothing is held and what was gathered drains.
  static_cast<void>(allowed);
  holding = 0;
  progress = std::max(0.0f, progress - kDrainRate * dt);
  if (shown == 0) return;
  releaseTime += dt;
  if (releaseTime >= kHideDelay) {
    shown = 0;
    holdTime = 0.0f;
  }
}

void EscapeGauge::Clear() {
  holdTime = 0.0f;
  progress = 0.0f;
  releaseTime = 0.0f;
  armed = 0;
  shown = 0;
  holding = 0;
}

bool EscapeGauge::OnTurnEnd() {
  if (turnsLeft <= 0) return false;
  --turnsLeft;
  return turnsLeft == 0 && (startFlags & kStartEscapeAllowed) != 0;
}

}  // namespace tenvo::battle
