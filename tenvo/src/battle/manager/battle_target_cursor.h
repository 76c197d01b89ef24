// The battle side's target cursor: the actor the player has locked on, which the leader's armed
// walk strafes around and the field camera follows. Drawing the cursor and its turn-battle choices
// come with the battle HUD.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

// What the cursor asks of the field, which sits above the battle: where an actor stands on the
// screen and the camera that follows the target. The field installs it; unset entries answer
// "not on screen" and do nothing.
struct LockOnLink {
  // Whether the actor lies in front of the camera (projected with a positive depth, not behind
  // the view); *screenX gets its projected horizontal position.
  bool (*onScreen)(const chara::Actor* actor, float* screenX) = nullptr;
  // The cursor's target changed (null: none).
  void (*targetChanged)(chara::Actor* target) = nullptr;
  // The horizontal distance between the two actors' surfaces; *sameLevel: whether their heights
  // lie within 10 of each other.
  float (*surfaceDistanceXZ)(const chara::Actor* a, const chara::Actor* b, bool* sameLevel) = nullptr;
  // The actor's bounds lie outside the camera's view.
  bool (*viewCulled)(const chara::Actor* actor) = nullptr;
  // Something of the collision mask stands between the camera and the actor.
  bool (*occluded)(const chara::Actor* actor, uint32_t mask) = nullptr;
};
// Installs the link (static storage); null removes it.
void InstallLockOnLink(const LockOnLink* link);
const LockOnLink* GetLockOnLink();

class TargetCursor {
 public:
  chara::Actor* GetTarget() const { return target; }
  // Forgets a chara that goes away.
  void OnActorRemoved(const chara::Actor* actor) {
    if (target == actor) target = nullptr;
  }
  // A new target (null drops it) is told to the field's camera; the same target changes nothing.
  void SetTarget(chara::Actor* actor);
  // Without a target locks the nearest lockable actor; with one, steps `step` places through the
  // lockable actors on the field ordered left to right on the screen, near ones first, wrapping
  // at the ends when asked. The turn battle's choices come with the battle HUD.
  void UpdateLockOn(int32_t step, bool skipOccluded, bool wrap);

  // The locked actor, not owned; null when nothing is locked.
  chara::Actor* target = nullptr;
  // The turn battle's free cursor (no chara chosen).
  bool freeMode = false;
  // The flags the lock-on search passes on: the targets and the area it looks for.
  uint32_t targetFlags = 0;
  uint32_t areaFlags = 0;
  // How far the pointed charas' highlight pulses (0..1); the cursor's presentation drives it.
  float highlightBlend = 0.0f;
};

}  // namespace tenvo::battle
