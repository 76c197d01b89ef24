// The fishing game's cast: the camera framed beside the fisher, the fisher turned toward the
// target, the lure on a ballistic arc that lands on the target one second after it leaves, and
// the float that then rests on the water until the bite.
#include <cmath>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "item/item_tables.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_item_ops.h"

namespace tenvo::minigame {
namespace {

// The lure's velocity uses this value while its position uses Fishing::kHalfGravity. The two must
// describe the same acceleration, or the lure's tilt stops matching its arc.
constexpr float kGravity = 9.80665f;
constexpr float kFramingYaw = 0.34862953f;
constexpr float kFramingOffsetX = 0.699f;
constexpr float kFramingOffsetZ = 0.796f;
// Half of the pitch: FrameCast doubles it, so the camera turns to 0.122976 radians, about 7
// degrees.
constexpr float kFramingPitchHalf = 0.061488f;
constexpr float kFramingDistance = 3.206f;
constexpr float kFramingSeconds = 2.0f;
// The turn values are angles in radians: 40 degrees here, 20 degrees for the step, and 1 degree
// for the error at which Cast accepts the fisher as facing the target.
constexpr float kTurnRate = 0.6981317f;
constexpr float kTurnStep = 0.34906584f;
constexpr float kTurnTolerance = 0.017453292f;
constexpr uint32_t kEffectLure = 1003;
constexpr uint32_t kEffectSplash = 1004;
constexpr uint32_t kEffectFloat = 1006;

}  // namespace

// Starts four tweens of equal length (look offset, pitch, yaw, distance) and returns at once. Cast
// calls it on its first frame and later holds the change to the wait until they have finished.
// Without a field or a fisher the camera is left as it is.
void Fishing::FrameCast() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const fieldmap::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (field == nullptr || fisher == nullptr) return;
  const vmath::Vector3 view =
      cameras != nullptr ? cameras->current.lookAt.current - cameras->current.eye.current : vmath::Vector3(0, 0, 1);
  const vmath::Vector3 d = GetTarget() - fisher->GetTransform()->position;
  const float a = std::atan2(d.x, d.z);
  // The sign of the ground-plane cross product picks the side that swings the camera less. With
  // the view along +Z and the target along +X it is 0 * 0 - 1 * 1 = -1, so the yaw becomes 1.571 -
  // 0.349 = 1.222, back toward the view. A target along -X gives +1 and the mirrored -1.222. A
  // target straight ahead gives 0 and takes the left branch.
  const bool right = view.x * d.z - view.z * d.x > 0.0f;
  const float yaw = right ? a + kFramingYaw : a - kFramingYaw;
  const float offsetX = right ? -kFramingOffsetX : kFramingOffsetX;
  const float offsetY = scene != nullptr ? scene->currentSettings.lookOffsetY : 0.0f;
  fieldmap::CameraController& camera = field->fieldCamera;
  // Keeps the player from rotating the camera against the tweens. The lock outlasts the cast;
  // Retry clears it before the next attempt.
  camera.controlFlags |= fieldmap::CameraController::kNoUserRotation;
  camera.lookOffset.Start(vmath::Vector3(offsetX, offsetY, kFramingOffsetZ), kFramingSeconds, vrx::kEasingCosineInOut);
  camera.RotatePitchTo(vmath::Quat::RotationX(2.0f * kFramingPitchHalf), kFramingSeconds, vrx::kEasingCosineInOut);
  camera.RotateYawTo(vmath::Quat::RotationY(yaw), kFramingSeconds, vrx::kEasingCosineInOut);
  camera.charaDistance.Start(kFramingDistance, kFramingSeconds, vrx::kEasingCosineInOut);
}

// The position is computed from the total flight time, not added up step by step, so the landing
// point doesn't depend on the frame rate. flightTime grows only through this call, and so stands
// still while the fisher is turning.
void Fishing::UpdateLureFlight(float dt) {
  flightTime += dt;
  const float t = flightTime;
  // Past one second the arc would carry on below the target, so the position is pinned to it.
  lurePosition = t > 1.0f ? GetTarget() : lureStart + lureVelocity * t - vmath::Vector3(0.0f, kHalfGravity * t * t, 0.0f);
  const vmath::Vector3 w = lureVelocity - vmath::Vector3(0.0f, kGravity * t, 0.0f);
  const float length = vmath::Length(w);
  // The lure follows its velocity only for the first 0.9 seconds. The length test avoids dividing
  // by zero when the velocity vanishes.
  if (t <= 0.9f && length > Fishing::kEpsilon) {
    const vmath::Vector3 u = w / length;
    lureRotation.Set(vrx::MakeQuaternionFromEuler(vmath::Vector3(u.y, u.x, u.y), 0));
  } else if (t > 0.9f) {
    const vmath::Quat& to = lureRotation.target;
    const bool rotated = std::fabs(to.x) > Fishing::kEpsilon || std::fabs(to.y) > Fishing::kEpsilon || std::fabs(to.z) > Fishing::kEpsilon;
    // The turn back to upright takes the last 0.1 seconds and so ends about when the lure lands.
    // The test reads the tween's target, so a turn to identity that is already under way isn't
    // restarted each frame.
    if (rotated) lureRotation.Start(vmath::Quat::Identity(), 0.1f, 0);
  }
  lureRotation.Update(dt);
}

// The share of a gap to close in dt, independent of the frame rate. One step of 1/60 second closes
// 0.25; one step of 1/30 closes 1 - 0.75 * 0.75 = 0.4375, the same as two of the shorter steps.
float Fishing::FloatFollow(float dt) { return 1.0f - std::pow(0.75f, 60.0f * dt); }

// Each call moves floatHeight on, so it belongs once in a frame: a second call would make the
// float follow the water too fast. Cast and Wait share the value, which lets the float pass from
// one state to the other without a jump.
float Fishing::UpdateFloatHeight(float dt) {
  // The water under the float: the scene's water height from the contact at the target (the
  // surface the cast's ray found there when nothing else touches the water).
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const float water = field != nullptr ? field->sceneRenderer.waterContacts.Add(GetTarget(), updateFrames)
                                       : GetTarget().y;
  floatHeight += (water - floatHeight) * FloatFollow(dt);
  return floatHeight;
}

namespace fishing_states {

// The first frame only sets up the cast. Later frames pass through gates in order: the fisher
// faces the target, the lure flies, the float lands, the camera settles and the cast's animation
// gives way to the loop. Each gate returns early until it is met.
void Cast(Fishing* game, float dt) {
  chara::Actor* fisher = game->fisher;
  const vmath::Vector3 target = game->GetTarget();
  if (game->IsEntering()) {
    game->StopEffects();
    if (game->cast != nullptr) game->baitItem = game->cast->GetBaitItem();
    const datatable::ItemTableData* bait =
        game->baitItem >= 0 ? item::Tables::FindItem(static_cast<uint32_t>(game->baitItem)) : nullptr;
    if (bait != nullptr) {
      ui::SetItemText(game->items.baitName, item::OrEmpty(bait->name));
      const savedata::Manager* save = savedata::Manager::GetInstance();
      const uint32_t count = save != nullptr && game->baitItem < Fishing::CastController::kItemIdLimit
                                 ? const_cast<savedata::Manager*>(save)->GetItemCount(static_cast<uint32_t>(game->baitItem))
                                 : 0;
      char text[64];
      vrx::SafeFormat(text, sizeof text, item::Tables::Text("TXT_HUD_ITEM_NUM"), {count});
      ui::SetItemText(game->items.baitCount, text);
    }
    if (game->layout != nullptr && game->layout->root != nullptr) game->layout->root->alpha.Set(1.0f);
    game->PlayClip("fish_open");
    if (fisher != nullptr) fisher->PlayAni(2, "AniAttachEqu0330", 0.0f, 1.0f, 14);
    // Starts the easing at the target's height; otherwise the float would drift in from where the
    // last attempt left it.
    game->floatHeight = target.y;
    game->FrameCast();
    const vmath::Vector3 from = fisher != nullptr ? fisher->GetTransform()->position : game->lurePosition;
    const float height = fisher != nullptr ? fisher->headHeight : 0.0f;
    game->lureStart = fisher != nullptr ? from + vmath::Vector3(0.0f, height + 1.0f, 0.0f) : from;
    game->lurePosition = game->lureStart;
    // Aims the arc to arrive after exactly one second: the offset to the target plus the half
    // gravity that the fall takes away. From height 3 to height 1 the upward speed is -2 +
    // kHalfGravity, and at t = 1 the height is 3 - 2 + kHalfGravity - kHalfGravity = 1.
    game->lureVelocity = target - game->lureStart + vmath::Vector3(0.0f, Fishing::kHalfGravity, 0.0f);
    game->flightTime = 0.0f;
    game->lureRotation.Set(vmath::Quat::Identity());
    if (fisher != nullptr) {
      fisher->PlayAni(2, "AniMgFishStart", 0.2f, 1.0f, 0);
      // Acquired only while none is held, so a repeated cast keeps the control it already has.
      if (game->spineControl == nullptr && fisher->modelInstance != nullptr) {
        game->spineControl = fisher->modelInstance->AcquireNodeControl("Spine1");
      }
    }
    game->ChooseFish();
    game->SetupFight(true);
    return;
  }
  if (fisher != nullptr) {
    const float left =
        fisher->TurnTowards(target - fisher->GetTransform()->position, kTurnRate, dt, kTurnStep);
    // Nothing below runs until the fisher faces the target. The state's time still advances during
    // the turn.
    if (left > kTurnTolerance) return;
  }
  const float time = game->GetStateTime();
  // A negative slot means the effect isn't playing. Once the float has its slot the flight is no
  // longer updated, and the lure stays with the float.
  if (time > Fishing::kLureEffectAt && game->effectSlots[Fishing::kSlotFloat] < 0) {
    if (game->effectSlots[Fishing::kSlotLure] < 0) {
      game->PlayEffect(Fishing::kSlotLure, kEffectLure);
      game->PlaceEffect(Fishing::kSlotLure, game->lurePosition, 1.0f);
    }
    game->UpdateLureFlight(dt);
    game->PlaceEffect(Fishing::kSlotLure, game->lurePosition, 1.0f);
  }
  const float h = game->UpdateFloatHeight(dt);
  if (time > Fishing::kLureLandsAt) {
    // The float and the splash start together, once, on the first frame after the landing time.
    // Until the float has a slot this state can't move on.
    if (game->effectSlots[Fishing::kSlotFloat] < 0) {
      game->PlayEffect(Fishing::kSlotFloat, kEffectFloat);
      game->PlayEffect(Fishing::kSlotSplash, kEffectSplash);
    }
    game->lurePosition = vmath::Vector3(target.x, h, target.z);
    game->PlaceEffect(Fishing::kSlotLure, game->lurePosition, 1.0f);
    game->PlaceEffect(Fishing::kSlotFloat, game->lurePosition, 1.0f);
    game->PlaceEffect(Fishing::kSlotSplash, game->lurePosition, 1.0f);
  }
  if (game->effectSlots[Fishing::kSlotFloat] < 0) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  bool settled = true;
  if (field != nullptr) {
    const fieldmap::CameraController& camera = field->fieldCamera;
    settled = camera.lookOffset.IsFinished() && camera.charaDistance.IsFinished() &&
              camera.IsTweenFinished(camera::Controller::kPartRotation | camera::Controller::kPartFov);
  }
  // The cast's clip function may hand over to the loop itself or simply end; once it has ended the
  // loop is started here, so that the wait cannot hang on a function that never runs.
  const bool looping = fisher == nullptr || fisher->IsAniRunning(2, "AniMgFish");
  const bool castEnded = fisher == nullptr || !fisher->IsAniRunning(2, "AniMgFishStart");
  // Three things must hold: the camera has settled, and either the loop is running or the cast's
  // animation is over. Without a fisher both animation tests are true, so only the camera counts.
  if (!settled || (!looping && !castEnded)) return;
  // fisher can't be null here, because looping is true when there is no fisher.
  if (!looping) fisher->PlayAni(2, "AniMgFish", 0.2f, 1.0f, 0);
  game->stateMachine.ChangeState(Fishing::kStateWait);
}

}  // namespace fishing_states
}  // namespace tenvo::minigame
