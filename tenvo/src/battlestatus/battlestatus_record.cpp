#include "battlestatus/battlestatus_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

namespace {

Status::LevelCurve LevelCurveOf(int32_t chrId) {
  Status::LevelCurve curve;
  if (Status::findLevelCurve != nullptr) Status::findLevelCurve(chrId, &curve);
  return curve;
}

int32_t ClampExpToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t Status::GetLevelExp(int32_t newLevel) const {
  const LevelCurve curve = LevelCurveOf(chrId);
  const int64_t l = std::max(0, std::min(newLevel, curve.cap));
  const int64_t base = l * (l + 3) * 100;
  // The rate scales in single precision, as the curve's totals were made.
  const float extra = static_cast<float>(base) * curve.rate - static_cast<float>(base);
  if (std::isnan(extra)) return ClampExpToInt32(base);
  return ClampExpToInt32(base + static_cast<int64_t>(std::clamp(std::trunc(extra), -1.0e15f, 1.0e15f)));
}

int32_t Status::GetNextLevelExp() const {
  if (level >= LevelCurveOf(chrId).cap) return 0;
  return ClampExpToInt32(int64_t{GetLevelExp(level + 1)} - exp);
}

}  // namespace tenvo::battle
