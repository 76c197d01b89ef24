/*
 * Computes world positions for battle formations and target codes, and rescales a stat when its
 * maximum changes. The functions keep no state of their own: positions go out through the caller's
 * pointer, and a bool tells whether the request could be met. Target codes are resolved through
 * the battle manager's chara list, which links a field actor to its battle chara. The stat
 * rescaling serves the manager's party ratios, which record values before a change of maxima and
 * put them back after it.
 */
#include "battleflow/battleflow_script_command.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battle/battle_script_command.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"

namespace tenvo::battle {

namespace {

constexpr float kArrangePi = 3.14159265358979f;
constexpr float kArrangeDegrees = kArrangePi / 180.0f;

// Angle 0 lies on +Z and a growing angle turns toward -X; the height stays that of the centre.
vmath::Vector3 ArrangeRing(const vmath::Vector3& centre, float angle, float spacing) {
  return centre + vmath::Vector3(-std::sin(angle) * spacing, 0.0f, std::cos(angle) * spacing);
}

}  // namespace

// On success `out` receives exactly `count` positions, so it must have room for that many. An
// unknown formation fails before anything is written.
bool ArrangeSlots(int32_t formation, uint32_t count, const vmath::Vector3& centre, float spacing, uint32_t flags,
                  float angle, vmath::Vector3* out) {
  if (formation < 0 || formation > 4) return false;
  if (count == 0) return true;
  const bool freeSlot = (flags & kArrangeFreeSlot) != 0;
  // Rings take `angle` (radians) only with the negate flag. The minus sign matches the lines
  // below: both then turn +Z toward +X.
  float base = (flags & kArrangeNegateAngle) != 0 ? -angle : 0.0f;
  if (freeSlot) base += kArrangePi;
  const uint32_t slots = count + (freeSlot ? 1 : 0);
  uint32_t placed = 0;
  for (uint32_t slot = 0; slot < slots && placed < count; ++slot) {
    switch (formation) {
      case 0:
        // The ring is divided as if the gap were filled. Four charas with a free slot make five
        // slots: the centre and ring places 90 degrees apart, the first of which stays empty.
        if (freeSlot && slot == 1) continue;
        out[placed++] = slot == 0 ? centre
                                  : ArrangeRing(centre, base + 360.0f / static_cast<float>(slots - 1) *
                                                                   static_cast<float>(slot - 1) * kArrangeDegrees,
                                                spacing);
        break;
      case 1:
      case 2:
        if (freeSlot && slot == 0) continue;
        out[placed++] =
            ArrangeRing(centre, base + 360.0f / static_cast<float>(slots) * static_cast<float>(slot) * kArrangeDegrees,
                        spacing);
        break;
      default: {
        float offset = 0.0f;
        if (formation == 3) {
          // 0, +1, -1, +2, -2 ... from the middle; the free slot is the middle one.
          const uint32_t step = freeSlot ? slot + 1 : slot;
          const float reach = static_cast<float>((step + 1) / 2);
          offset = (step % 2 == 1 ? reach : -reach) * spacing;
          if (count % 2 == 0) offset += spacing / 2.0f;
        } else {
          // Centred on the middle: three charas at spacing 2 get offsets 2, 0 and -2.
          offset = static_cast<float>(count) * spacing / 2.0f - spacing / 2.0f - static_cast<float>(slot) * spacing;
        }
        if (freeSlot && slot + 1 == slots) continue;
        const vmath::Vector3 along = formation == 3 ? vmath::Vector3(1.0f, 0.0f, 0.0f) : vmath::Vector3(0.0f, 0.0f, 1.0f);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The line turned by the angle about the vertical axis.
        const vmath::Vector3 turned(along.x * c + along.z * s, 0.0f, -along.x * s + along.z * c);
        out[placed++] = centre + turned * offset;
        break;
      }
    }
  }
  return true;
}

// `position` is written only on success and may be null when just the answer matters.
bool ResolveCharaTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position) {
  const Manager* manager = Manager::GetInstance();
  const Chara* own = nullptr;
  if (manager != nullptr && relative != nullptr) {
    for (const Chara* chara : manager->charas) {
      if (chara->actor == relative) {
        own = chara;
        break;
      }
    }
  }
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  bool resolved = false;
  switch (code) {
    case ScriptCommand::kCodeSelf:
      resolved = own != nullptr;
      if (resolved) found = own->actor->GetTransform()->position;
      break;
    case ScriptCommand::kCodeDestination:
      if (own != nullptr) own->GetDestinationPosition(found);
      resolved = true;
      break;
    case ScriptCommand::kCodeTargetsCentre: {
      if (own == nullptr) break;
      uint32_t count = 0;
      for (const TargetEntry& target : own->targets) {
        const Chara* chara = target.chara;
        // Skipped entries stay out of the divisor too, so they don't pull the centre toward the
        // origin.
        if (chara == nullptr || chara->actor == nullptr || chara->actor->kind == chara::kCharaKindReserve) continue;
        found += chara->actor->GetTransform()->position;
        ++count;
      }
      resolved = count != 0;
      if (resolved) found = found * (1.0f / static_cast<float>(count));
      break;
    }
    case ScriptCommand::kCodeNearestEnemy: {
      if (own == nullptr) break;
      const vmath::Vector3 from = own->actor->GetTransform()->position;
      float best = 0.0f;
      for (const Chara* chara : manager->charas) {
        if (chara == own || chara->actor == nullptr || chara->IsPlayerSide() == own->IsPlayerSide()) continue;
        const Object* object = chara->GetObject();
        if (object != nullptr && object->IsDead()) continue;
        const vmath::Vector3 d = chara->actor->GetTransform()->position - from;
        const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
        // Squared distances suffice for comparing. The first candidate is taken unconditionally,
        // and a tie keeps the earlier one.
        if (!resolved || sq < best) {
          best = sq;
          found = chara->actor->GetTransform()->position;
          resolved = true;
        }
      }
      break;
    }
    default:
      break;
  }
  if (resolved && position != nullptr) *position = found;
  return resolved;
}

// Carries 50 of 100 to 75 when the maximum becomes 150. The product is 64-bit because two large
// 32-bit values would overflow.
int32_t CarryRatio(int32_t value, int32_t recordedMax, int32_t currentMax) {
  if (recordedMax == 0) return 0;
  const int64_t carried = int64_t{value} * int64_t{currentMax} / int64_t{recordedMax};
  // Division truncates, so 1 of 1000 carried to 500 would give 0; a positive value keeps at least
  // 1.
  const int64_t floor = value > 0 ? 1 : std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp<int64_t>(carried, floor, std::numeric_limits<int32_t>::max()));
}

}  // namespace tenvo::battle
