// The fishing game's bite and fight: which fish of the spot takes the bait and how long it is, the
// bite the player must answer within 0.8 s, the dial on which the stick and the needle must meet
// inside the hit window, the judgements that move the gauge, and the catch or the escape. The fish
// chara is made on the loading thread while the fight runs.
#include <algorithm>
#include <cmath>
#include <thread>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_minigame.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::minigame {
namespace {

// The single-precision divisors that turn a 32-bit draw into [0, 2 pi), [0, pi) and [0, 3).
constexpr float kTurnDivisor = 683565248.0f;
constexpr float kHalfTurnDivisor = 1367130624.0f;
constexpr float kBiteDivisor = 1431655808.0f;
constexpr float kThird = 0.33333334f;
constexpr uint32_t kFishJobGroup = 2;
constexpr float kFishJobPriority = 10000.0f;
constexpr uint32_t kFishCreateFlags = 13;
constexpr uint32_t kFishNameId = 0xFFFF;
constexpr uint32_t kLeanFlag = 0x40;

// Checks the type hash before the static cast, so a null item or one of another type gives null,
// and callers skip that circle rather than write through a wrong pointer.
vrx::ui::Circle* AsCircle(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kCircleTypeHash ? static_cast<vrx::ui::Circle*>(item)
                                                                              : nullptr;
}

// Sets the angle with no run-up time. The vertices are marked dirty just when the value differs
// from the current one, so calling this each step with a still gauge does not ask for a rebuild.
// The circle must not be null.
void SetAngleAtOnce(vrx::Tween<float>& angle, vrx::ui::Circle* circle, float value) {
  const bool changed = angle.current != value;
  angle.Set(value);
  if (changed) circle->verticesDirty = true;
}

// Draws a 32-bit value into [0, 2 pi) - pi.
float DrawAngle(const Fishing::Services& services) {
  const uint32_t u = services.random != nullptr ? services.random() : 0u;
  return static_cast<float>(u) / kTurnDivisor - Fishing::kPi;
}

// Without a random service the draw is 0, which makes PickFish take the first weighted fish at the
// low end of its length range.
uint32_t Draw(const Fishing::Services& services) { return services.random != nullptr ? services.random() : 0u; }

}  // namespace

// Gives how likely an entry is, 0 to 2. With the special bait, a fish that takes it rises to 2,
// and the others drop by one if the spot holds such a fish. A rank of 1 becomes 0 there, and a
// rank of 0 becomes -1 and is clamped back to 0. A null spot or an entry past the end gives 0.
int32_t Fishing::ProbabilityRank(const datatable::FishingSpot* spot, uint32_t entry, bool specialBait) {
  if (spot == nullptr || entry >= datatable::FishingSpot::kFishCount) return 0;
  int32_t n = spot->fish[entry].probabilityRank;
  if (specialBait) {
    if (spot->fish[entry].specialBait != 0) {
      n = 2;
    } else {
      for (const datatable::FishingSpotFish& other : spot->fish) {
        if (other.fishId != 0 && other.specialBait != 0) {
          --n;
          // One fish that takes the special bait is enough: leaving the loop here keeps the loss
          // at one rank however many there are.
          break;
        }
      }
    }
  }
  return std::clamp(n, 0, 2);
}

// Draws a fish by weight, then a length inside its size classes. The two bait flags act apart:
// being in stock changes the weights, while the kind alone changes the length. A special bait with
// none left therefore still gives the large size to a fish that takes it. On false, the id and
// length are 0.
bool Fishing::PickFish(const datatable::FishingSpot* spot, bool specialBaitInStock, bool specialBaitKind,
                       const Services& services, int32_t* fishId, float* length) {
  *fishId = 0;
  *length = 0.0f;
  if (spot == nullptr || services.findFish == nullptr) return false;
  // Only fish with a row can be fought: the others weigh nothing.
  uint64_t total = 0;
  uint32_t weights[datatable::FishingSpot::kFishCount] = {};
  for (uint32_t i = 0; i < datatable::FishingSpot::kFishCount; ++i) {
    const datatable::FishingSpotFish& entry = spot->fish[i];
    if (entry.IsEmpty() || services.findFish(entry.fishId) == nullptr) continue;
    // The added 1 keeps a fish of rank 0 catchable: the weights run from 1 to 3, and 0 is left to
    // mean a skipped entry.
    weights[i] = static_cast<uint32_t>(ProbabilityRank(spot, i, specialBaitInStock) + 1);
    total += weights[i];
  }
  if (total == 0) return false;
  // Scales the 32-bit draw to 0 up to total - 1; the product needs 64 bits. With weights 3, 1 and
  // 2 the total is 6, and a draw of 0x80000000 gives r = 3. The first entry takes 3 off, leaving
  // 0, which is below 1, so the second entry is picked.
  uint64_t r = (static_cast<uint64_t>(Draw(services)) * total) >> 32;
  for (uint32_t i = 0; i < datatable::FishingSpot::kFishCount; ++i) {
    if (weights[i] == 0) continue;
    if (r >= weights[i]) {
      r -= weights[i];
      continue;
    }
    const datatable::FishingSpotFish& entry = spot->fish[i];
    const datatable::FishInfo* info = services.findFish(entry.fishId);
    // The classes are thirds of the fish's length range, and hi is the upper edge of the high
    // class. For lengths 30 to 60, classes 0 to 1 give lo 0 and hi 2, so 30 to 50. The special
    // bait narrows this to the last third, 50 to 60.
    int32_t lo = entry.sizeClassLow;
    int32_t hi = entry.sizeClassHigh + 1;
    if (specialBaitKind && entry.specialBait != 0) {
      lo = 2;
      hi = 3;
    }
    const float range = info->maxLength - info->minLength;
    const float a = info->minLength + static_cast<float>(lo) * kThird * range;
    // When both ends lie within kEpsilon of each other the length is simply a, and no second
    // random value is drawn.
    const float b = info->minLength + static_cast<float>(hi) * kThird * range;
    *fishId = entry.fishId;
    *length = std::fabs(b - a) <= Fishing::kEpsilon
                  ? a
                  : a + static_cast<float>(static_cast<double>(Draw(services)) * (b - a) / 4294967296.0);
    return true;
  }
  return false;
}

// Sorts a length into the same thirds that PickFish draws from; a length on a border belongs to
// the upper class. For 30 to 60, 39 is class 0, 40 is class 1 and 50 is class 2. Lengths outside
// the range fall into the nearest end class, and a missing row gives 0.
int32_t Fishing::SizeClass(const datatable::FishInfo* info, float length) {
  if (info == nullptr) return 0;
  const float d = (info->maxLength - info->minLength) / 3.0f;
  if (length < info->minLength + d) return 0;
  return length < info->minLength + 2.0f * d ? 1 : 2;
}

int32_t Fishing::GetSizeClass(int32_t id, float length) const {
  return SizeClass(services.findFish != nullptr ? services.findFish(id) : nullptr, length);
}

// Picks the fish from the cast's spot and bait and loads its fight values. It has to run before
// SetupFight(true), which starts from windowWidthBase and ringSpeedBase. If the fish has no row,
// the fight values stay as they were.
void Fishing::ChooseFish() {
  const datatable::FishingSpot* spot = cast != nullptr ? cast->spot : nullptr;
  const datatable::FishingBaitInfo* bait = cast != nullptr ? cast->GetBait() : nullptr;
  const bool special = bait != nullptr && bait->kind == datatable::FishingBaitInfo::kKindSpecial;
  const bool inStock = special && CastController::IsBaitInStock(bait->itemId);
  PickFish(spot, inStock, special, services, &fishId, &fishLength);
  const datatable::FishInfo* info = services.findFish != nullptr ? services.findFish(fishId) : nullptr;
  if (info == nullptr) return;
  // The base values are kept beside the tweens because each new round scales from them; scaling
  // the current value instead would shrink the window further every round.
  ringSpeedBase = info->ringSpeed;
  ringSpeed.Set(ringSpeedBase);
  windowWidthBase = info->windowDegrees * Fishing::kDegree;
  windowWidth.Set(windowWidthBase);
  gaugeDrain = info->drain;
}

// With first set, resets everything for a new fish: window, needle, bite delay, gauge, leap
// velocity and misses. Otherwise it prepares the next round after a judgement: the window moves
// and is sized by the gauge, while the needle's angle, the gauge and the miss count carry over.
void Fishing::SetupFight(bool first) {
  vrx::ui::Circle* circles[2] = {AsCircle(FindItem(items.play, "range_nohit")),
                                 AsCircle(FindItem(items.play, "range_hit"))};
  vrx::ui::Item* dir = FindItem(items.play, "dir");
  if (first) {
    windowWidth.Set(windowWidthBase);
    for (vrx::ui::Circle* circle : circles) {
      if (circle != nullptr) SetAngleAtOnce(circle->endAngle, circle, windowWidthBase);
    }
    windowStart = DrawAngle(services);
    for (vrx::ui::Circle* circle : circles) {
      if (circle != nullptr) circle->StartRotationZ(windowStart, 0.0f, 0);
    }
    needleAngle = DrawAngle(services);
    if (items.needle != nullptr) items.needle->StartRotationZ(needleAngle, 0.0f, 0);
    ringSpeed.Set(ringSpeedBase);
    if (circles[0] != nullptr) circles[0]->alpha.Set(1.0f);
    if (circles[1] != nullptr) circles[1]->alpha.Set(0.0f);
    if (dir != nullptr) dir->alpha.Set(0.0f);
    // Gives a delay from 2 to 5; a draw of 0x80000000 gives 1.5 + 2 = 3.5.
    biteTime = static_cast<float>(Draw(services)) / kBiteDivisor + 2.0f;
    gauge.Set(kGaugeStart);
    UpdateGaugeDisplay();
    // The fish leaps so that it passes 0.1 above the rod tip's height T seconds later.
    const vmath::Vector3 target = GetTarget();
    // Comes to about 0.857 s. CatchUp shows roughly 0.8 s of flight, so the state ends shortly
    // before this moment.
    const float t = 1.0f - std::sqrt(0.020394323f);
    // CatchUp's height after t is v * t - kHalfGravity * t * t; solving that for v gives the y
    // term. The x and z terms are not divided by t, so sideways the fish would need one full
    // second to reach the rod tip.
    fishJumpVelocity = vmath::Vector3(rodTip.x - target.x, (rodTip.y + 0.1f - target.y) / t + kHalfGravity * t,
                                      rodTip.z - target.z);
    missCount = 0;
    PlayClip("miss_clear");
    return;
  }
  // Moves the window on by a quarter to three quarters of a turn, so it does not start again near
  // its old place. One subtraction brings it back into range: from 3.0, a middle draw adds pi, and
  // 6.14 becomes -0.14.
  windowStart += static_cast<float>(Draw(services)) / kHalfTurnDivisor + Fishing::kPi / 2.0f;
  if (windowStart > Fishing::kPi) {
    windowStart -= Fishing::kTwoPi;
  } else if (windowStart < -Fishing::kPi) {
    windowStart += Fishing::kTwoPi;
  }
  for (vrx::ui::Circle* circle : circles) {
    if (circle != nullptr) circle->StartRotationZ(windowStart, 0.0f, 0);
  }
  const float g = gauge.current;
  // The fuller the gauge, the narrower the window: at 72 a base of 90 degrees becomes 63. The
  // final 0 is not reached from Judge, which goes to the decision at 100 before it would set up
  // another round.
  const float factor = g < 50.0f   ? 1.0f
                       : g < 60.0f ? 0.9f
                       : g < 70.0f ? 0.8f
                       : g < 80.0f ? 0.7f
                       : g < 90.0f ? 0.6f
                       : g < 100.0f ? 0.5f
                                    : 0.0f;
  // The width used for judging changes at once, while the drawn arcs take 0.1 s to shrink to it.
  windowWidth.Set(factor * windowWidthBase);
  for (vrx::ui::Circle* circle : circles) {
    if (circle != nullptr) circle->endAngle.Start(factor * windowWidthBase, 0.1f, 0);
  }
  // Each further round starts with the needle half as fast again, easing back to its base speed
  // over 3 s.
  ringSpeed.Set(1.5f * ringSpeedBase);
  ringSpeed.Start(ringSpeedBase, 3.0f, 0);
}

void Fishing::UpdateGaugeDisplay() {
  vrx::ui::Circle* circle = AsCircle(items.gauge);
  if (circle == nullptr) return;
  // Turns the gauge into the arc's begin angle: 140 degrees when empty, 88.5 at 50 and 37 when
  // full.
  SetAngleAtOnce(circle->beginAngle, circle, ((1.0f - gauge.current / 100.0f) * 103.0f + 37.0f) * Fishing::kDegree);
}

// Expects start and angle within -pi to pi. A window running past pi is tested as two pieces:
// start 3.0 and width 1.0 end at 4.0, so angles above 3.0 or below about -2.28 are inside. The
// window's own ends do not count as inside.
bool Fishing::IsAngleInWindow(float start, float width, float angle) {
  const float end = start + width;
  if (end > Fishing::kPi) return (angle >= -Fishing::kPi && angle < end - Fishing::kTwoPi) || (angle > start && angle <= Fishing::kPi);
  return start < angle && angle < end;
}

// Uses the stick angle that Fight stored last, not a fresh reading, so Judge scores the direction
// the player saw when confirming.
bool Fishing::IsStickInWindow() const { return IsAngleInWindow(windowStart, windowWidth.current, stickAngle); }

// Tests the stick against a band centred on the needle, split in two when it crosses pi on either
// side. It knows nothing of the hit window, so Judge asks it after both angles have passed the
// window test.
bool Fishing::IsExcellent(float needle, float stick) {
  const float lo = needle - kExcellentHalfWidth;
  const float hi = needle + kExcellentHalfWidth;
  if (lo < -Fishing::kPi) return (stick > lo + Fishing::kTwoPi && stick < Fishing::kPi) || (stick > -Fishing::kPi && stick < hi);
  if (hi > Fishing::kPi) return (stick > lo && stick < Fishing::kPi) || (stick > -Fishing::kPi && stick < hi - Fishing::kTwoPi);
  return lo < stick && stick < hi;
}

void Fishing::StartFishLoader() { fishLoader.ChangeState(kLoaderLoad); }

void Fishing::Vibrate(float left, float right, float duration) const {
  if (services.vibrate != nullptr) services.vibrate(left, right, duration);
}

// Ends any pending fish job before its results are touched. The job writes fish and fishLoaded
// through the game pointer, so resetting those or freeing the game while it runs would race with
// it. Returns at once without a job or a running loading thread.
void Fishing::WaitForFishJob() {
  LoadingThread* loading = LoadingThread::GetRunning();
  if (fishJob == 0 || loading == nullptr) return;
  loading->CancelJob(fishJob);
  // A job already running finishes the chara it makes; it is destroyed with the game.
  while (fishLoaded.load() == 0 && !loading->IsJobDone(fishJob)) std::this_thread::yield();
  fishJob = 0;
}

namespace fishing_states {

// The first frame clears the previous fish and queues the new one; that frame and the later ones
// poll fishLoaded. Decide holds the outcome back until this reaches kLoaderDone.
void FishLoad(Fishing* game, float) {
  if (game->fishLoader.GetFramesInState() == 0) {
    // Has to come first: a job still running could write game->fish after the old one was
    // destroyed and cleared below.
    game->WaitForFishJob();
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    // The field is asked by id whether it still holds this very chara, so a pointer to one it has
    // already removed is not passed to DestroyChara.
    if (game->fish != nullptr && field != nullptr && field->FindChara(static_cast<int32_t>(game->fishChrId)) == game->fish) {
      field->DestroyChara(game->fish);
    }
    game->fish = nullptr;
    // Cleared before the job is queued. The loading thread may finish before AddJob returns, and
    // clearing the flag afterwards would wipe out its signal and leave the loader waiting.
    game->fishLoaded.exchange(0);
    const datatable::FishInfo* info =
        game->services.findFish != nullptr ? game->services.findFish(game->fishId) : nullptr;
    if (info == nullptr) {
      // Nothing to make: the decision goes on without a fish rather than wait for ever.
      game->fishLoaded.exchange(1);
    } else {
      const uint32_t chrId = info->chrId;
      game->fishChrId = chrId;
      const char* name = info->name;
      // Captures the id and the name pointer rather than reading the row later; the text behind
      // the pointer must outlive the job. The fish is stored before fishLoaded is raised, so
      // whoever sees the flag also sees the pointer. The flag is raised on the cancelled path too,
      // which lets waiters go on.
      LoadingThread::Job job = [game, chrId, name](bool cancelled) {
        fieldmap::Manager* fieldNow = fieldmap::Manager::GetInstance();
        if (!cancelled && fieldNow != nullptr) {
          game->fish = fieldNow->CreateChara(chrId, 0, fieldmap::CharaCreateMode::NextUpdate, name, nullptr,
                                             kFishCreateFlags, kFishNameId);
        }
        game->fishLoaded.exchange(1);
      };
      LoadingThread* loading = LoadingThread::GetRunning();
      if (loading != nullptr) {
        game->fishJob = loading->AddJob(job, kFishJobGroup, kFishJobPriority);
      } else {
        // Without a loading thread the chara is made right here, and the check below finishes the
        // loader in the same frame.
        job(false);
      }
    }
  }
  if (game->fishLoaded.load() != 0) {
    game->fishJob = 0;
    game->fishLoader.ChangeState(Fishing::kLoaderDone);
  }
}

// The entry frame just starts the signs of a bite; answers are read from the next frame on. The
// time limit is tested before the button, so a press in the frame that passes the limit is too
// late.
void Bite(Fishing* game, float) {
  const vmath::Vector3 target = game->GetTarget();
  if (game->IsEntering()) {
    if (game->fisher != nullptr) game->fisher->ShowMarker(27, vmath::Vector3(0.0f, 1.25f, 0.0f), 1.0f, 0);
    game->PlayEffect(Fishing::kSlotBite, 1005);
    game->FadeEffect(Fishing::kSlotLure, 0.0f, 0.2f);
    game->effectSlots[Fishing::kSlotLure] = -1;
    game->FadeEffect(Fishing::kSlotFloat, 0.0f, 0.3f);
    game->PlayEffect(Fishing::kSlotRipple, 1007);
    game->PlaceEffect(Fishing::kSlotRipple, target, 0.5f);
    game->Vibrate(0.0f, 0.5f, 0.8f);
    return;
  }
  if (game->GetStateTime() > Fishing::kBiteWindow) {
    game->SetItemAlpha(game->items.wait, 0.0f, 0.1f);
    game->fishLost = 1;
    game->FadeEffect(Fishing::kSlotBite, 0.0f, 0.5f);
    game->FadeEffect(Fishing::kSlotRipple, 0.0f, 0.5f);
    if (game->fisher != nullptr) game->fisher->HideMarkers();
    game->stateMachine.ChangeState(Fishing::kStateLost);
  } else if (game->Confirmed()) {
    // Making the chara starts as soon as the bite is answered, so the length of the fight hides
    // the loading.
    game->StartFishLoader();
    game->FadeEffect(Fishing::kSlotBite, 0.0f, 0.5f);
    game->PlaceEffect(Fishing::kSlotRipple, target, 1.0f);
    if (game->fisher != nullptr) game->fisher->HideMarkers();
    game->stateMachine.ChangeState(Fishing::kStateHook);
  }
}

// Turns the field camera's pitch toward the target and brings its distance to 1.706 over the same
// half second. Does nothing without a field or camera data.
void HookCamera(Fishing* game) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->fieldCamera.data == nullptr) return;
  const vmath::Vector3 p = game->GetTarget();
  const vmath::Vector3 c = field->fieldCamera.data->eye.current;
  // The pitch comes from the height difference over the flat distance: a target 3 below and 4 away
  // gives about -0.64, and the negated angle passed to RotationX is then +0.64.
  float g = std::atan2(p.y - c.y, std::hypot(p.x - c.x, p.z - c.z));
  if (g < -Fishing::kPi / 2.0f) g = -Fishing::kPi - g;
  if (g > Fishing::kPi / 2.0f) g = Fishing::kPi - g;
  field->fieldCamera.RotatePitchTo(vmath::Quat::RotationX(-g), 0.5f, vrx::kEasingCosineInOut);
  field->fieldCamera.charaDistance.Start(1.706f, 0.5f, vrx::kEasingCosineInOut);
}

// One step of the fight: drain the gauge, end if it is spent, turn the needle, then read the
// stick. A press is taken just at the end, so it is judged with the needle and stick angles of
// this same step.
void Fight(Fishing* game, float dt) {
  if (game->GetStateTime() > 0.1f) {
    game->gauge.Set(game->gauge.current - dt * game->gaugeDrain);
  }
  game->UpdateGaugeDisplay();
  // A spent gauge ends the fight before input is read, so a press in this step cannot save it.
  if (game->gauge.current < 0.0f) {
    game->stateMachine.ChangeState(Fishing::kStateDecide);
    return;
  }
  game->needleAngle += dt * game->ringSpeed.current;
  // One subtraction is enough as long as a step turns the needle by less than a full turn; the
  // window tests rely on this range.
  if (game->needleAngle >= Fishing::kPi) game->needleAngle -= Fishing::kTwoPi;
  if (game->items.needle != nullptr) game->items.needle->StartRotationZ(game->needleAngle, 0.0f, 0);
  float sx = 0.0f;
  float sy = 0.0f;
  if (game->cast != nullptr && game->cast->readStick != nullptr) game->cast->readStick(&sx, &sy);
  const float f = std::hypot(sx, sy);
  vrx::ui::Item* dir = game->FindItem(game->items.play, "dir");
  if (dir != nullptr) {
    // Looking at the fade's target, not its current value, starts each fade once instead of
    // restarting it every step while the stick is held.
    if (f > 0.5f && dir->alpha.target < 1.0f) dir->alpha.Start(1.0f, 0.1f, 0);
    if (f < 0.5f && dir->alpha.target > 0.0f) dir->alpha.Start(0.0f, 0.1f, 0);
  }
  const chara::Actor* fisher = game->fisher;
  const bool lean = fisher != nullptr && fisher->statusParam != nullptr && (fisher->statusParam->letters & kLeanFlag);
  // With the flag set, the bend is 0.7 of its size and takes longer, 0.1 / 0.7 or about 0.14 s.
  const float k = lean ? 0.7f : 1.0f;
  vrx::ui::Item* noHit = game->FindItem(game->items.play, "range_nohit");
  vrx::ui::Item* hit = game->FindItem(game->items.play, "range_hit");
  vrx::NodeControl* spine = game->spineControl;
  // With the stick near its centre there is no direction to judge: the window shows as not hit,
  // the spine straightens, and the return skips the button, so confirming has no effect.
  if (f <= 0.5f) {
    game->SetItemAlpha(noHit, 1.0f, 0.1f);
    game->SetItemAlpha(hit, 0.0f, 0.1f);
    if (spine != nullptr) spine->rotation.Start(vmath::Quat::Identity(), 0.1f / k, vrx::kEasingCosineInOut);
    return;
  }
  // Angle 0 is the stick at sy = -1, and sx = 1 gives pi / 2. Judge places the ripple with sin(s)
  // and -cos(s), which turns this angle back into the same direction, so the two must change
  // together.
  game->stickAngle = std::atan2(sx, -sy);
  if (dir != nullptr) dir->StartRotationZ(game->stickAngle, 0.1f, 0);
  const bool inside = game->IsStickInWindow();
  game->SetItemAlpha(noHit, inside ? 0.0f : 1.0f, 0.1f);
  game->SetItemAlpha(hit, inside ? 1.0f : 0.0f, 0.1f);
  if (spine != nullptr) {
    // The 0.5 here and the 2.0 in the rotations cancel out. With constants[3] at 20, k at 1 and sy
    // at 1, the turn about x is -20 degrees. The min keeps x turns to one side: for a positive
    // constant, a negative sy gives none.
    const float p = 0.5f * std::min(0.0f, -sy * game->constants[3] * k * Fishing::kDegree);
    const float y = 0.5f * (-sx * game->constants[4] * k * Fishing::kDegree);
    const float r = 0.5f * (-sx * game->constants[5] * k * Fishing::kDegree);
    const vmath::Quat turn =
        (vmath::Quat::RotationX(2.0f * p) * vmath::Quat::RotationY(2.0f * y)) * vmath::Quat::RotationZ(2.0f * r);
    spine->rotation.Start(turn, 0.1f / k, vrx::kEasingCosineInOut);
  }
  if (game->Confirmed()) game->stateMachine.ChangeState(Fishing::kStateJudge);
}

// Scores once on entry, then waits for the gauge to finish moving. The needle stands still and the
// gauge does not drain meanwhile.
void Judge(Fishing* game, float) {
  if (game->IsEntering()) {
    const float s = game->stickAngle;
    if (vrx::ui::Item* ripple = game->FindItem(game->items.play, "ripple")) {
      ripple->translation.Set(vmath::Vector3(std::sin(s) * Fishing::kRippleRadius,
                                             -std::cos(s) * Fishing::kRippleRadius, 0.0f));
    }
    // Both the stick and the needle must lie in the window; either one outside is a miss.
    const bool hit = game->IsStickInWindow() &&
                     Fishing::IsAngleInWindow(game->windowStart, game->windowWidth.current, game->needleAngle);
    const float g = game->gauge.current;
    if (!hit) {
      game->PlayClip("ripple_miss");
      game->PlaySE(Fishing::kSeMiss);
      // Counts misses over the whole fight, since just SetupFight(true) resets it; the number also
      // picks the clip, "miss1" for the first.
      ++game->missCount;
      char clip[16];
      std::snprintf(clip, sizeof clip, "miss%d", game->missCount);
      game->PlayClip(clip);
      // The third miss empties the gauge whatever it held. Before that a miss costs constants[0]:
      // from 60 with a cost of 15 it goes to 45.
      game->gauge.Start(game->missCount >= 3 ? 0.0f : g - game->constants[0], 0.2f, 0);
    } else if (Fishing::IsExcellent(game->needleAngle, s)) {
      game->PlayClip("ripple_excellent");
      game->PlaySE(Fishing::kSeExcellent);
      game->gauge.Start(g + game->constants[2], 0.2f, 0);
      game->Vibrate(0.5f, 1.0f, 0.2f);
    } else {
      game->PlayClip("ripple_great");
      game->PlaySE(Fishing::kSeGreat);
      game->gauge.Start(g + game->constants[1], 0.2f, 0);
      game->Vibrate(0.0f, 1.0f, 0.2f);
    }
  }
  game->UpdateGaugeDisplay();
  if (!game->gauge.IsFinished()) return;
  // Exactly 0, where the third miss leaves the gauge, is not below 0: the fight resumes, and its
  // drain takes the gauge under.
  if (game->gauge.current >= 100.0f || game->gauge.current < 0.0f) {
    game->stateMachine.ChangeState(Fishing::kStateDecide);
    return;
  }
  // Runs after the gauge has settled, because the new window's width is chosen from the gauge's
  // current value.
  game->SetupFight(false);
  game->stateMachine.ChangeState(Fishing::kStateFight);
}

// Settles the outcome once the loader is done, so a quick win waits here until the fish can be
// shown. A gauge of 100 or more is a catch, anything else an escape.
void Decide(Fishing* game, float) {
  if (game->fishLoader.GetCurrentState() != Fishing::kLoaderDone) return;
  if (game->gauge.current >= 100.0f) {
    if (chara::Actor* fish = game->fish) {
      fish->charaFlags &= ~chara::CharaFlags::kDisabled;
      // The flag is already cleared, so the earlier flags are rebuilt by putting kDisabled back;
      // the call gets the value before and the value after.
      fish->ApplyCharaFlags(fish->charaFlags | chara::CharaFlags::kDisabled, fish->charaFlags);
      // The fish is switched on but fully transparent at the target, and CatchUp fades it in when
      // the leap begins.
      fish->colorLayers.alphaTween.Set(0.0f);
      fish->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
      vrx::Transform* transform = fish->GetTransform();
      transform->position = game->GetTarget();
      const float yaw = game->fisher != nullptr ? game->fisher->GetYaw() : 0.0f;
      // Half a turn from the fisher's yaw makes the fish face the opposite way.
      transform->rotation = vmath::Quat::RotationY(yaw + Fishing::kPi);
      fish->PlayAni(2, "AniHit", 0.0f, 1.0f, 14);
    }
    game->SetItemAlpha(game->items.play, 0.0f, 0.1f);
    game->stateMachine.ChangeState(Fishing::kStateCatchUp);
  } else {
    game->FadeEffect(Fishing::kSlotRipple, 0.0f, 0.5f);
    game->fishLost = 1;
    game->stateMachine.ChangeState(Fishing::kStateLost);
  }
  if (game->services.stopSE != nullptr) game->services.stopSE(Fishing::kSeReel, 0.1f);
}

// Runs on the state's clock: the fisher's animation starts on entry, the fish leaps after 1 s and
// the result pose follows after 1.8 s. A missing fish skips just its own movement, and the rest
// plays on.
void CatchUp(Fishing* game, float dt) {
  const vmath::Vector3 target = game->GetTarget();
  if (game->IsEntering()) {
    if (game->spineControl != nullptr) game->spineControl->rotation.Start(vmath::Quat::Identity(), 0.2f, 0);
    if (game->fisher != nullptr) game->fisher->PlayAni(2, "AniMgFishEnd", 0.0f, 0.5f, 0);
    game->PlayClip("catch_up");
    game->Vibrate(1.0f, 1.0f, 0.5f);
    game->flightTime = 0.0f;
    return;
  }
  if (game->GetStateTime() > 1.0f) {
    // flightTime is zeroed on entry and grows right below, so this marks the step on which the
    // leap starts and the fade, splash and shake are set off.
    const bool first = game->flightTime == 0.0f;
    game->flightTime += dt;
    const float t = game->flightTime;
    chara::Actor* fish = game->fish;
    if (fish != nullptr) {
      fish->GetTransform()->position =
          target + game->fishJumpVelocity * t - vmath::Vector3(0.0f, Fishing::kHalfGravity * t * t, 0.0f);
    }
    if (first) {
      if (fish != nullptr) {
        fish->colorLayers.alphaTween.Start(1.0f, 0.2f, 0);
        fish->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
      }
      game->FadeEffect(Fishing::kSlotRipple, 0.0f, 0.5f);
      game->PlayEffect(Fishing::kSlotCatchSplash, 1008);
      game->PlaceEffect(Fishing::kSlotCatchSplash, target, 1.0f);
      if (camera::Manager* cameras = camera::Manager::GetInstance()) {
        vrx::ShakeGenerator& shake = cameras->shakes[0];
        // Resets the whole generator first, so nothing from an earlier shake in this slot mixes
        // with the new values.
        shake = vrx::ShakeGenerator{};
        for (int i = 0; i < 3; ++i) shake.amplitude[i] = 0.02f;
        shake.period = 0.0333333f;
        shake.duration = 0.25f;
        shake.RollAmplitudes(cameras->shakeRandom);
      }
    }
  }
  if (game->GetStateTime() > 1.8f) game->stateMachine.ChangeState(Fishing::kStateResultPose);
}

}  // namespace fishing_states
}  // namespace tenvo::minigame
