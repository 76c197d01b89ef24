// The fishing game's aiming before each cast: the cursor moved over the water in the camera's
// frame within the place's cast distance, the test that the cursor lies on fishable water the
// line can reach, the fishing spot under it with its fish list, the bait choice and the cast
// layout (id 90) with its prompt. Owned by the game; stepped by it except while a help page shows.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/collision/collision_ray.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "minigame/fishing/minigame_fishing.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::datatable {
struct FishingBaitInfo;
struct FishingCastInfo;
struct FishingSpot;
}  // namespace tenvo::datatable

namespace tenvo::minigame {

// Keeps the nearest hit that is not the fisher, a hidden or switched-off chara or one faded out;
// a fishable hit (collider game flag 0x20) after a kept one that is not counts 0.05 farther.
class Fishing::RayCastCallback : public vrx::SceneRayCastCallback {
 public:
  static constexpr uint32_t kCharaTypeHash = 0xB6B51E3Au;
  static constexpr uint32_t kFishableFlag = 0x20;
  RayCastCallback(const vmath::Vector3& start, const vrx::Actor* ignored) : rayStart(start), ignoredActor(ignored) {}
  void OnHit(vrx::Actor* actor, vrx::Collider* collider, const vrx::collision::HitResult& hit) override;

  bool hit = false;
  vrx::collision::HitResult result;
  vmath::Vector3 rayStart;
  float nearest = FLT_MAX;
  const vrx::Actor* ignoredActor = nullptr;
};

class Fishing::CastController {
 public:
  enum State : int32_t { kStateNone, kStateOpen, kStateAim, kStateClose, kStateClosed, kStateCount };
  enum Result : int32_t { kResultNone = 0, kResultCast = 1, kResultCancelled = 2 };
  static constexpr float kStartDistance = 10.0f;
  static constexpr float kMoveSpeed = 7.0f;
  static constexpr float kCursorFollow = 12.0f;
  static constexpr float kDialogFollow = 16.0f;
  static constexpr float kRowHeight = 47.0f;
  static constexpr float kDialogMargin = 18.0f;
  static constexpr float kRowShowMargin = 23.5f;
  static constexpr uint32_t kArcSegments = 19;
  static constexpr uint32_t kWaterMask = 0x80000068u;
  static constexpr uint32_t kArcMask = 0xC0000048u;
  static constexpr uint32_t kRayCategories = 7;
  static constexpr int32_t kCodeBaitPrevious = 267;
  static constexpr int32_t kCodeBaitNext = 268;
  static constexpr int32_t kSeRefused = 10019;
  static constexpr int32_t kSeBaitChange = 10002;
  static constexpr uint32_t kEffectLine = 1001;
  static constexpr uint32_t kEffectCursor = 1002;
  // Item ids from here are not items of the save data.
  static constexpr int32_t kItemIdLimit = 5000;

  explicit CastController(Fishing* owner);
  CastController(const CastController&) = delete;
  CastController& operator=(const CastController&) = delete;

  void Setup();
  // Game state 2's entry: the aim effects, the evaluation, the bait, state 1.
  void StartAttempt();
  void Update(float dt);
  void StopAiming();
  bool EvaluateTarget();
  bool IsArcClear(const vmath::Vector3& point) const;
  void SetSpot(const datatable::FishingSpot* row);
  void SelectBait(int32_t direction);
  void RefreshBait();
  void Release();

  // Whether the bait row's item is in stock (an item id of 5000 or more logs and is not).
  static bool IsBaitInStock(int32_t itemId);
  // The spot search over the map spot and the field's fishing boxes at the cursor.
  const datatable::FishingSpot* FindSpot() const;
  // The selected bait's item id; -1 without a bait row.
  int32_t GetBaitItem() const;
  // The selected bait's row; null without one.
  const datatable::FishingBaitInfo* GetBait() const;
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  // One aim step (controller state 2) of dt.
  void Aim(float dt);
  // The fish dialog's step: its height toward its rows, the window's sprites sized to it, the rows
  // faded in as the window reaches them.
  void UpdateDialog(float dt);
  // The widths the layout gives the dialog window's sprites, which their uv scale multiplies.
  void RememberWindowWidths();

  Fishing* owner = nullptr;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* castPrompt = nullptr;
  vrx::ui::Item* itemTemplate = nullptr;
  vrx::ui::Item* itemList = nullptr;
  vrx::ui::Item* window = nullptr;
  vrx::ui::Item* baitText = nullptr;
  vrx::ui::Item* baitName = nullptr;
  vrx::ui::Item* baitCount = nullptr;
  vrx::ui::Item* baitKeyHelp = nullptr;
  vrx::StateMachine<CastController, kStateCount> stateMachine;
  const datatable::FishingCastInfo* castInfo = nullptr;
  // Where the fisher stands and faces at Setup (the fisher keeps its place while the game runs).
  vmath::Vector3 origin{0.0f, 0.0f, 0.0f};
  vmath::Vector3 forward{0.0f, 0.0f, 1.0f};
  vmath::Vector3 cursor{0.0f, 0.0f, 0.0f};
  vmath::Vector3 target{0.0f, 0.0f, 0.0f};
  int32_t lineEffect = -1;
  int32_t cursorEffect = -1;
  int32_t result = kResultNone;
  const datatable::FishingSpot* spot = nullptr;
  int32_t baitIndex = 0;
  float dialogHeight = 0.0f;
  uint8_t canCast = 0;
  uint8_t inputEnabled = 0;
  // The bait's count right after the cast took one.
  uint32_t baitLeftAtCast = 0;
  // The spot entry each dialog row was made from.
  vrx::Array<int32_t> rowEntries;
  // What moves the cursor: the stick (x, y) and the horizontal direction from the look-at point
  // to the eye; a test puts its own in place.
  void (*readStick)(float* x, float* y) = nullptr;
  vmath::Vector3 (*cameraBack)() = nullptr;
  // The fishable-water test under a point: its height in *height; a test puts its own in place.
  bool (*probeWater)(const CastController& controller, const vmath::Vector3& point, float* height) = nullptr;

 private:
  static void StateOpen(CastController* self, float dt);
  static void StateAim(CastController* self, float dt);
  static void StateClose(CastController* self, float dt);
  static void StateClosed(CastController* self, float dt);
  void PlaceAimEffects() const;
  void RefreshChances();
  void RefreshPrompt();

  float effectAlpha = -1.0f;
  static constexpr uint32_t kWindowChildCapacity = 8;
  float windowWidths[kWindowChildCapacity] = {};
  uint32_t windowWidthCount = 0;
};

}  // namespace tenvo::minigame
