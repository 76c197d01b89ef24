// The orbment view's cursor: the circle and the triangle over the slots, moved by the directional
// inputs (a fixed table between slots, the best slot in the pressed direction between them), by
// stick A (free, snapping onto a slot nearby) and by the mouse over the slot sub-items of
// "orbment"; it tells the owner which slot lies under it and keeps the circle's clip in step
// with the triangle's.
#include <cmath>

#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/input/input.h"
#include "core/ui/ui_mouse_action.h"
#include "datatable/items/datatable_item_orbment.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::campmenu {
namespace {

// Extended actions "menu_up" to "menu_right" and the pad's fixed directions.
constexpr int32_t kCursorActionUp = 26;
constexpr int32_t kCursorActionDown = 27;
constexpr int32_t kCursorActionLeft = 28;
constexpr int32_t kCursorActionRight = 29;
// The pad codes run clockwise (up, right, down, left) while the action codes run up, down, left,
// right, so the two sets cannot be paired by a fixed offset.
constexpr int32_t kCursorPadUp = 259;
constexpr int32_t kCursorPadRight = 260;
constexpr int32_t kCursorPadDown = 261;
constexpr int32_t kCursorPadLeft = 262;
constexpr float kCursorClearTieBreakStick = 0.5f;
constexpr float kCursorMouseStickLimit = 0.1f;
constexpr float kCursorSnapTime = 0.05f;
constexpr float kCursorClipSyncTime = 0.2f;
constexpr float kCursorClipJumpBelow = 0.1f;

bool CursorPressed(int32_t action, int32_t padCode) {
  // Both sources are merged before the pressed bit is tested, so a press on either one counts, and
  // a press on both in one frame still gives a single move.
  return ((ui::ReadExtAction(action, ui::kExtKeysAndPad) | ui::ReadPadCode(padCode)) & ui::kKeyPressed) != 0;
}

AnimationController* CursorClips(chara::AttachObject* object) {
  return object != nullptr ? object->animationController : nullptr;
}

void CursorPlayFrom(chara::AttachObject* object, const char* clip, float time) {
  AnimationController* controller = CursorClips(object);
  // The time is set only when the controller accepts the clip; on a refusal the time of whatever
  // it is playing stays untouched.
  if (controller != nullptr && controller->Play(clip, 0.0f, AnimationController::kPlayLoopFromModel, 0, true)) {
    controller->SetTime(0, time);
  }
}

// Within the snap distance of the slot in x and z.
bool CursorIsNear(const vmath::Vector3& point, const vmath::Vector3& slot) {
  // This is a square test, not a round one: an offset of (0.05, 0.05) passes although it is about
  // 0.07 away. Height is left out because the cursors float above the nodes.
  return std::fabs(point.x - slot.x) <= OrbmentView::kNearDistance &&
         std::fabs(point.z - slot.z) <= OrbmentView::kNearDistance;
}

}  // namespace

void OrbmentView::ShowCursors(float time) {
  for (int32_t id : {kCircleId, kTriangleId}) {
    if (chara::AttachObject* object = Part(id)) object->alphaTween.Start(1.0f, time, vrx::kEasingLinear);
  }
}

void OrbmentView::HideCursors(float time) {
  for (int32_t id : {kCircleId, kTriangleId}) {
    if (chara::AttachObject* object = Part(id)) object->alphaTween.Start(0.0f, time, vrx::kEasingLinear);
  }
}

// Copies the current tween values into the attach objects. A change to either position tween shows
// on the model only after this has run.
void OrbmentView::WriteCursorTransforms() {
  if (chara::AttachObject* circle = Part(kCircleId)) {
    circle->offsetMatrix = vmath::Matrix4::Translation(circlePosition.current);
  }
  if (chara::AttachObject* triangle = Part(kTriangleId)) {
    triangle->offsetMatrix = vmath::Matrix4::Translation(trianglePosition.current);
  }
}

void OrbmentView::PlaceCursorsOnSlot(int32_t slot) {
  // Both cursors hang on the centre node: a slot's place is measured from it.
  const vmath::Vector3 centre = SlotPosition(0);
  const vmath::Vector3 node = SlotPosition(slot);
  // The node's own height is dropped for fixed ones, which keeps the triangle 0.0005 above the
  // circle at each slot.
  circlePosition.Set(vmath::Vector3(node.x - centre.x, kCircleHeight, node.z - centre.z));
  trianglePosition.Set(vmath::Vector3(node.x - centre.x, kTriangleHeight, node.z - centre.z));
  WriteCursorTransforms();
}

void OrbmentView::PlaceCursorsAtStart() {
  PlaceCursorsOnSlot(0);
  cursorSlot = -1;
  const vmath::Vector3 centre = SlotPosition(0);
  for (int32_t s = 0; s < kSlotCount; ++s) {
    // The circle sits 0.002 above the centre node, so slot 0 is 0.002 away and well within 0.05.
    // When several slots match, the last one wins.
    if (vmath::Length(SlotPosition(s) - centre - circlePosition.current) <= kNearDistance) cursorSlot = s;
  }
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  // On this exit cursorSlot stays as just found, but the target and the free position keep their
  // earlier values and the triangle's clip is not started.
  if (cursorSlot < 0 || table == nullptr || chrId == kNoChara ||
      table->FindSlotParam(static_cast<int32_t>(chrId), cursorSlot) == nullptr) {
    return;
  }
  CursorPlayFrom(Part(kTriangleId), "loop", 0.0f);
  previousTarget = target = cursorSlot;
  freePosition = circlePosition.current;
}

// When several directions are pressed at once, the first test that matches wins, in the order up,
// down, left, right. The tie-break makes a move reversible: right from slot 2 leads to 0 and
// stores 2, so left from 0 then returns to 2 instead of the usual 1.
int32_t OrbmentView::TableMove(int32_t from, int32_t tieBreak, bool up, bool down, bool left, bool right) {
  switch (from) {
    case 0:
      if (up) return 3;
      if (left) return tieBreak == 2 ? 2 : 1;
      if (right) return tieBreak == 4 ? 4 : 5;
      return -1;
    case 1:
      if (up) return 2;
      if (right) return 0;
      return -1;
    case 2:
      if (up) return 3;
      if (down) return 1;
      if (right) return tieBreak == 3 ? 3 : 0;
      return -1;
    case 3:
      if (down) return 0;
      if (left) return 2;
      if (right) return 4;
      return -1;
    case 4:
      if (up) return 3;
      if (down) return 5;
      if (left) return tieBreak == 3 ? 3 : 0;
      return -1;
    case 5:
      if (up) return 4;
      if (left) return 0;
      return -1;
    default:
      return -1;
  }
}

int32_t OrbmentView::CostMove(float dirX, float dirY) const {
  // The slots lie in the model's x/z plane: screen right is +x, and screen up is +z while the
  // camera looks down on the orbment from its side of the plane (the pitch's sine is positive).
  const float upSign = std::sin(pitch) >= 0.0f ? 1.0f : -1.0f;
  const vmath::Vector3 centre = SlotPosition(0);
  int32_t best = -1;
  float bestCost = 0.0f;
  for (int32_t s = 0; s < kSlotCount; ++s) {
    const vmath::Vector3 o = SlotPosition(s) - centre - circlePosition.current;
    const float d = std::sqrt(o.x * o.x + o.z * o.z);
    // A slot exactly under the circle has no direction, and dividing by its distance would fail.
    if (d <= 0.0f) continue;
    const float screenDown = -o.z * upSign;
    // The cosine of the angle between the pressed direction and the slot; dirX and dirY must have
    // length 1 for that. Below zero the slot lies behind the press and is dropped.
    const float c = (o.x * dirX + screenDown * dirY) / d;
    if (c < 0.0f) continue;
    // Angle is weighted by distance. A slot 0.1 away at 60 degrees costs 0.05, one 0.3 away at 30
    // degrees about 0.04, so the farther but straighter one wins. On equal costs the lower slot
    // stays.
    const float cost = (1.0f - c) * d;
    if (best < 0 || cost < bestCost) {
      best = s;
      bestCost = cost;
    }
  }
  return best;
}

void OrbmentView::MoveCursorTo(int32_t slot) {
  const vmath::Vector3 node = SlotPosition(slot) - SlotPosition(0);
  circlePosition.Start(vmath::Vector3(node.x, kCircleHeight, node.z), kMoveTime, kMoveEasing);
  trianglePosition.Start(vmath::Vector3(node.x, kTriangleHeight, node.z), kMoveTime, kMoveEasing);
  // Full blends hold both cursors on the slot once the move ends; otherwise the free step in
  // UpdateCursor would pull the circle back towards the old freePosition, which is not updated
  // here.
  snapBlend.Set(1.0f);
  triangleBlend.Set(1.0f);
  previousTarget = target;
  target = slot;
  sound::PlaySE(kMoveSound);
}

void OrbmentView::UpdateCursor(float dt) {
  // Cleared ahead of the early exits, so a click never outlives its frame, even when the view
  // stops taking slot input.
  clicked = false;
  chara::AttachObject* circle = Part(kCircleId);
  if (!slotMode || actor == nullptr || circle == nullptr || Part(kCoverId) == nullptr || circle->binding == nullptr) {
    return;
  }
  previousFrameSlot = frameSlot;

  // 2. Stick A.
  float sx = 0.0f;
  float sy = 0.0f;
  const vrx::Input* input = vrx::Input::GetInstance();
  // With input off the stick counts as released and the rest of the step still runs, so a move or
  // snap under way can finish.
  if (cursorInput && input != nullptr) {
    sx = input->GetLeftStick().x;
    sy = input->GetLeftStick().y;
  }
  const float m = std::sqrt(sx * sx + sy * sy);
  stickMagnitude = m;

  // 3. The directional inputs.
  bool moved = false;
  if (cursorInput) {
    const bool up = CursorPressed(kCursorActionUp, kCursorPadUp);
    const bool down = CursorPressed(kCursorActionDown, kCursorPadDown);
    const bool left = CursorPressed(kCursorActionLeft, kCursorPadLeft);
    const bool right = CursorPressed(kCursorActionRight, kCursorPadRight);
    int32_t chosen = -1;
    if (cursorSlot < 0) {
      // Opposite presses cancel out and a diagonal is scaled to length 1; a zero length means no
      // direction and no move.
      const float dx = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
      const float dy = (down ? 1.0f : 0.0f) - (up ? 1.0f : 0.0f);
      const float length = std::sqrt(dx * dx + dy * dy);
      if (length > 0.0f) chosen = CostMove(dx / length, dy / length);
    } else {
      chosen = TableMove(cursorSlot, tieBreakSlot, up, down, left, right);
      // Only table moves store the slot they left; moves picked by CostMove do not.
      if (chosen >= 0) tieBreakSlot = cursorSlot;
    }
    if (chosen >= 0) {
      MoveCursorTo(chosen);
      moved = true;
    }
  }

  // 4.
  chara::AttachObject* triangle = Part(kTriangleId);
  if (triangle == nullptr || triangle->binding == nullptr) return;
  // A firm push of the stick makes the last directional move meaningless, so TableMove goes back
  // to its default choices.
  if (m > kCursorClearTieBreakStick) {
    WriteCursorTransforms();
    tieBreakSlot = -1;
  }

  // 5. The free cursor, once a move has ended.
  if (circlePosition.IsFinished()) {
    const vmath::Vector3 centre = SlotPosition(0);
    vmath::Vector3 p = circlePosition.current + vmath::Vector3(sx * dt * kStickSpeed, 0.0f, sy * dt * kStickSpeed);
    const float reach = std::sqrt(p.x * p.x + p.z * p.z);
    if (reach > kFreeRadius) {
      // Pulls the point back onto the rim along its own direction: at a reach of 0.3 the factor is
      // 0.95, giving 0.285.
      const float keep = kFreeRadius / reach;
      p = vmath::Vector3(p.x * keep, p.y, p.z * keep);
    }
    int32_t near = -1;
    for (int32_t s = 0; s < kSlotCount; ++s) {
      if (CursorIsNear(p, SlotPosition(s) - centre)) near = s;
    }
    // With no slot nearby the old target is kept, so the triangle has a place to blend away from.
    if (near >= 0) {
      previousTarget = target;
      target = near;
    }
    // While the stick moves, the circle follows it exactly, without any pull towards a slot.
    if (m > 0.0f) {
      freePosition = p;
      snapBlend.Set(0.0f);
    }
    // The circle snaps only with the stick at rest, whereas the triangle below snaps even while it
    // moves. Testing the blend's target rather than its current value keeps a running blend from
    // restarting each frame.
    if (near >= 0 && m <= 0.0f && snapBlend.target < 1.0f) snapBlend.Start(1.0f, kCursorSnapTime, kMoveEasing);
    if (near >= 0 && triangleBlend.target < 1.0f) triangleBlend.Start(1.0f, kCursorSnapTime, kMoveEasing);
    if (near < 0 && triangleBlend.target > 0.0f) triangleBlend.Start(0.0f, kCursorSnapTime, kMoveEasing);
    const vmath::Vector3 goal = target >= 0 ? SlotPosition(target) - centre : vmath::Vector3(0.0f);
    const float snap = snapBlend.current;
    // The circle blends from the free position to the slot, then the triangle blends from the
    // circle to the slot. With free x 0.10, goal x 0.14 and snap 0.5 the circle is at 0.12; a
    // triangle blend of 0.25 then gives 0.125.
    const vmath::Vector3 at(freePosition.x + (goal.x - freePosition.x) * snap, kCircleHeight,
                            freePosition.z + (goal.z - freePosition.z) * snap);
    circlePosition.Set(at);
    const float blend = triangleBlend.current;
    trianglePosition.Set(
        vmath::Vector3(at.x + (goal.x - at.x) * blend, kTriangleHeight, at.z + (goal.z - at.z) * blend));
  }

  // 6. The mouse over a slot's sub-item; it leaves the tie-break slot alone.
  if (cursorInput && m < kCursorMouseStickLimit && !moved) {
    int32_t hit = -1;
    const uint32_t state = ui::ReadPointerAt(orbmentItem, &hit);
    // Requiring pointer motion keeps a resting mouse from dragging the cursor back after a pad
    // move, and the comparison with the target avoids restarting a move already under way.
    if ((state & vrx::ui::kMouseMoved) != 0 && hit >= 0 && hit < kSlotCount && hit != target) MoveCursorTo(hit);
    clicked = (state & vrx::ui::kMouseButtonDown) != 0;
  }

  // 7. and 8.
  WriteCursorTransforms();
  const vmath::Vector3 centre = SlotPosition(0);
  cursorSlot = -1;
  for (int32_t s = 0; s < kSlotCount; ++s) {
    // Measured from the tween's target, so the destination counts as under the cursor from the
    // start of a move, and a second press in mid-move continues from there.
    if (vmath::Length(SlotPosition(s) - centre - trianglePosition.target) <= kUnderDistance) cursorSlot = s;
  }
  frameSlot = cursorSlot;

  // 9. and 10.
  UpdateCursorClips(m);
  if (chara::AttachObject* cover = Part(kCoverId)) cover->alphaTween.Set(coverAlpha.current);
}

// Gives the time on the circle's clip that is in step with the triangle's, treating half a clip of
// offset as equally in step.
float OrbmentView::GetCircleSyncTime() const {
  AnimationController* triangle = CursorClips(Part(kTriangleId));
  AnimationController* circle = CursorClips(Part(kCircleId));
  if (triangle == nullptr || circle == nullptr) return 0.0f;
  const float lt = triangle->GetLength(0);
  const float lc = circle->GetLength(0);
  if (lt <= 0.0f || lc <= 0.0f) return 0.0f;
  const float b = triangle->GetTime(0) / lt;
  const float d = circle->GetTime(0) / lc;
  if (triangle->IsPlaying("loop", 0)) {
    // For example, with the triangle at 0.1 of its loop and the circle at 0.7, the difference of
    // 0.6 gives 0.6 of the circle's length. With the circle at 0.95 the result is 1.1 lengths,
    // past the clip's end, so that time runs forward.
    if (d - b > 0.75f) return (1.0f + b) * lc;
    if (d - b > 0.25f) return (0.5f + b) * lc;
    return b * lc;
  }
  if (triangle->IsPlaying("start", 0)) {
    // During the start clip the circle aims for the nearest of its beginning, middle and end: 0.6
    // goes to 0.5.
    if (d > 0.75f) return lc;
    if (d > 0.25f) return 0.5f * lc;
    return 0.0f;
  }
  return 0.0f;
}

void OrbmentView::UpdateCursorClips(float stick) {
  chara::AttachObject* circle = Part(kCircleId);
  chara::AttachObject* triangle = Part(kTriangleId);
  AnimationController* circleClips = CursorClips(circle);
  AnimationController* triangleClips = CursorClips(triangle);
  if (circleClips == nullptr || triangleClips == nullptr) return;
  const vmath::Vector3 goal = target >= 0 ? SlotPosition(target) - SlotPosition(0) : vmath::Vector3(0.0f);
  // The old flags are saved before the new ones are worked out, so the steps below can react to
  // the frame of arrival alone.
  circleOnTargetBefore = circleOnTarget;
  triangleOnTargetBefore = triangleOnTarget;
  circleOnTarget = target >= 0 && CursorIsNear(circlePosition.current, goal) && stick <= 0.0f;
  triangleOnTarget = target >= 0 && CursorIsNear(trianglePosition.current, goal) && stick <= 0.0f;

  // The cursor left every slot: both clips run on.
  if (previousFrameSlot >= 0 && frameSlot < 0) {
    // The circle may have been held at speed 0 on the slot; the triangle takes over its time so
    // that both loop together.
    circleClips->SetSpeed(0, 1.0f);
    CursorPlayFrom(triangle, "loop", circleClips->GetTime(0));
  }
  if (triangleOnTarget && !triangleOnTargetBefore) {
    // Comes before the circle's step because GetCircleSyncTime chooses its answer by the clip the
    // triangle is playing.
    CursorPlayFrom(triangle, "start", 0.0f);
    // MoveCursorTo has already played the sound for a tweened move, so it is skipped while one is
    // running.
    if (circlePosition.IsFinished()) sound::PlaySE(kMoveSound);
  }
  if (circleOnTarget && !circleOnTargetBefore) {
    const float from = circleClips->GetTime(0);
    const float to = GetCircleSyncTime();
    circleClipTime.Set(from);
    if (circlePosition.IsFinished()) {
      if (std::fabs(to - from) < kCursorClipJumpBelow) {
        circleClipTime.Set(to);
      } else {
        circleClipTime.Start(to, kCursorClipSyncTime, kMoveEasing);
      }
    } else {
      // Arriving in mid-move, the clip catches up over the move's full duration rather than the
      // short sync time.
      circleClipTime.Start(to, circlePosition.duration, kMoveEasing);
    }
  }
  if (circleClipTime.IsFinished()) {
    // Equal start and target mean there is no time tween to land. Otherwise the end time is
    // written and the circle's clip is held there until the triangle's start clip ends or the
    // cursor leaves the slots.
    if (circleClipTime.target != circleClipTime.start) {
      circleClipTime.Set(circleClipTime.target);
      circleClips->SetTime(0, circleClipTime.current);
      circleClips->SetSpeed(0, 0.0f);
    }
  } else {
    circleClips->SetTime(0, circleClipTime.current);
  }
  if (triangleOnTarget && triangleClips->IsPlaying("start", 0) &&
      triangleClips->IsTimeReached(0, triangleClips->GetEndTime(0))) {
    CursorPlayFrom(triangle, "loop", 0.0f);
    // Ends the hold; a circle on the target then restarts from 0 along with the triangle.
    circleClips->SetSpeed(0, 1.0f);
    if (circleOnTarget) CursorPlayFrom(circle, "loop", 0.0f);
  }
}

}  // namespace tenvo::campmenu
