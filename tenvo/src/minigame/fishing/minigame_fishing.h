// The fishing game (mini-game type 0): at a fishing place the player's chara takes the rod, the
// other charas fade out, and each attempt is aim, cast, wait, hook and fight, ending in a catch or
// a lost fish; the game ends when the player cancels or stops. This header holds the game object,
// its lifecycle, its main state machine with its two loaders and the script hooks; the cast
// controller is in minigame_fishing_cast.h. The script's words after the type are not used.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "minigame/minigame_base.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::script {
class Script;
}

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace vrx {
struct NodeControl;
}

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
struct FishInfo;
struct FishingSpot;
}  // namespace tenvo::datatable

namespace tenvo::minigame {

class Fishing : public Base {
 public:
  class CastController;
  class RayCastCallback;

  enum State : int32_t {
    kStateNone, kStateEnd, kStateTurnBack, kStateAim, kStateCast, kStateWait, kStateBite, kStateHook,
    kStateFight, kStateJudge, kStateDecide, kStateCatchUp, kStateResultPose, kStateAttach, kStateResultStart,
    kStateResultInfo, kStateContinue, kStateLost, kStateLostMessage, kStateRetry, kStateExit, kStateFinished,
    kStateHelp, kStateCount
  };
  enum LoaderState : int32_t { kLoaderNone, kLoaderLoad, kLoaderDone, kLoaderCount };
  enum EffectSlot : uint32_t {
    kSlotLure, kSlotBite, kSlotSplash, kSlotFloat, kSlotRipple, kSlotCatchSplash, kEffectSlotCount
  };
  enum HelpPage : int32_t { kHelpWait = 0, kHelpFight = 1, kHelpAim = 2 };

  static constexpr int32_t kLayoutId = 88;
  static constexpr int32_t kCastLayoutId = 90;
  static constexpr uint32_t kLayoutGroupMask = 4;
  static constexpr char kScriptName[] = "minigame/fishing";
  static constexpr char kLayoutPath[] = "layout/fishing.lay";
  static constexpr char kCastLayoutPath[] = "layout/mg_fishing_cast.lay";
  // The fisher's clips the game loads and releases.
  static constexpr const char* kClipFunctions[] = {"AniMgFishStart", "AniMgFish", "AniMgFishEnd", "AniMgFishResult",
                                                   "AniMgFishHitting"};
  // Effects 1001-1008 and their files; the game unloads 1001-1010.
  static constexpr uint32_t kEffectFirst = 1001;
  static constexpr uint32_t kEffectLoaded = 8;
  static constexpr uint32_t kEffectUnloadLast = 1010;
  static constexpr float kCharaFadeSeconds = 0.5f;
  static constexpr float kQuitFadeSeconds = 0.5f;
  static constexpr float kScreenFadeSeconds = 0.5f;
  static constexpr float kTurnBackTimeout = 2.0f;
  static constexpr float kTurnBackTolerance = 0.0017453292f;  // the model yaw's half angle
  static constexpr float kLostDelay = 1.5f;
  static constexpr float kGaugeStart = 50.0f;
  // The action inputs and pad codes the states read.
  static constexpr int32_t kActionConfirm = 20;
  static constexpr int32_t kActionCancel = 21;
  static constexpr int32_t kLostMessageCodes[] = {264, 265, 263, 266};
  // Sound effects.
  static constexpr int32_t kSeDecide = 10000;
  static constexpr int32_t kSeCancel = 10001;
  static constexpr int32_t kSeHook = 43002;
  static constexpr int32_t kSeLost = 43003;
  static constexpr int32_t kSeReel = 43004;
  static constexpr int32_t kSeMiss = 43006;
  static constexpr int32_t kSeGreat = 43007;
  static constexpr int32_t kSeExcellent = 43008;
  static constexpr int32_t kSeResult = 43010;
  static constexpr int32_t kSeStampFirst = 43011;
  static constexpr int32_t kSeStampSecond = 43012;
  // The fight's timings and the lure's arc.
  static constexpr float kPi = 3.14159265f;
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr float kDegree = 0.017453292f;
  static constexpr float kEpsilon = 1.1920929e-7f;
  static constexpr float kBiteWindow = 0.8f;
  static constexpr float kHalfGravity = 4.903325f;
  static constexpr float kLureEffectAt = 1.16f;
  static constexpr float kLureLandsAt = 2.16f;
  static constexpr float kExcellentHalfWidth = 0.08726646f;  // 5 degrees
  static constexpr float kRippleRadius = 135.0f;
  // The result-pose chara the script puts on the field, and how long state 13 waits for it.
  static constexpr int32_t kResultPoseChara = 21300;
  static constexpr float kResultPoseWait = 3.0f;
  // Markers on the fisher while waiting and after a lost fish.
  static constexpr int32_t kMarkerWait = 26;
  static constexpr int32_t kMarkerLost = 33;
  // The scenario flags the game holds while it runs: 1-3 (byte 0 bits 0x06, 0x08 while a result
  // shows), 10, 11 and 13 (byte 1 bits 0x2C) and 82 (byte 10 bit 0x04).
  static constexpr uint32_t kHeldFlags[] = {1, 2, 10, 11, 13, 82};
  static constexpr uint32_t kResultFlag = 3;

  // What the states reach outside the game: the defaults use the live managers; a test puts its
  // own in their place.
  struct Services {
    // Bit 0: pressed this frame.
    uint8_t (*actionInput)(int32_t action) = nullptr;
    bool (*padPressed)(int32_t code) = nullptr;
    void (*playSE)(int32_t id) = nullptr;
    // A hook by name on script thread 0; false when it was skipped or could not start.
    bool (*callHook)(vrx::script::Script* script, const char* name, const uint32_t* args, uint32_t count) = nullptr;
    // Whether thread 0 runs the function of the name.
    bool (*hookRunning)(const char* name) = nullptr;
    // Register 0 of thread 0 as an integer (a float truncated, anything else 0).
    int32_t (*hookResult)() = nullptr;
    // The next 32-bit value of the field's random engine.
    uint32_t (*random)() = nullptr;
    // The fish table's row of a fish; null without one.
    const datatable::FishInfo* (*findFish)(int32_t fishId) = nullptr;
    void (*vibrate)(float left, float right, float duration) = nullptr;
    void (*stopSE)(int32_t id, float fade) = nullptr;
    // The save data's item count changed by n (capped by its rules); false when refused.
    bool (*addItem)(int32_t id, int32_t n) = nullptr;
  };
  static Services DefaultServices();

  explicit Fishing(const vrx::Array<uint32_t>& arguments);
  ~Fishing() override;

  bool Load() override;
  void Setup() override;
  void Release() override;
  void Update(float dt) override;
  bool IsFinished() override { return GetState() == kStateFinished; }

  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  // The first frame of the current state, when its entry work runs.
  bool IsEntering() const { return stateMachine.GetFramesInState() == 0; }
  // The time in the current state: 0 on its first frame.
  float GetStateTime() const { return stateMachine.GetFramesInState() == 0 ? 0.0f : stateTime_; }

  // The quit operation: restores the framing over t, drops the spine control, resets the look,
  // turns the fisher back to the setup yaw, "AniWait" with blend t; then the end state.
  void Quit(float fadeTime);
  // Restores the field camera's framing (look offset and distance from the scene, over t; at once
  // for t <= 0) and its field of view.
  void RestoreCamera(float fadeTime);
  // The hooks; each answers whether it ran.
  bool CallHook(const char* name, const uint32_t* args, uint32_t count);
  bool CallHook(const char* name) { return CallHook(name, nullptr, 0); }
  void PlayVoice(int32_t kind, int32_t a, int32_t b);
  void PlaySE(int32_t id) const;
  bool Confirmed() const;
  bool Cancelled() const;
  // Confirm or one of the pad codes that take the player on from a message or the result.
  bool GoOnPressed() const;
  // The screen fade of layer 0 to black (1) or clear (0) over 0.5 s.
  void FadeScreen(float alpha) const;
  // Both the layer-0 fade and the type-2 fade have finished.
  bool AreFadesFinished() const;
  // A clip of the fishing layout; a clip that is missing counts as ended.
  void PlayClip(const char* name, bool backwardsFromEnd = false);
  bool IsClipPlaying(const char* name) const;
  void SetItemAlpha(vrx::ui::Item* item, float alpha, float duration) const;
  vrx::ui::Item* FindItem(vrx::ui::Item* parent, const char* name) const;
  // An effect of the game's table played into a slot (a playing one stopped first), placed, faded.
  void PlayEffect(EffectSlot slot, uint32_t effectId);
  void PlaceEffect(EffectSlot slot, const vmath::Vector3& position, float scale) const;
  void FadeEffect(EffectSlot slot, float alpha, float duration) const;
  void StopEffects();
  // Where the cast aims: the cast controller's target.
  vmath::Vector3 GetTarget() const;

  // ---- The bite and the fight (minigame_fishing_fight.cpp) ----
  // The rank of entry `entry` of the spot, raised for the special bait's own fish and lowered for
  // the others while it is in stock; in [0, 2].
  static int32_t ProbabilityRank(const datatable::FishingSpot* spot, uint32_t entry, bool specialBait);
  // The fish and its length drawn from the spot's entries that have a fish row, each weighed by
  // its rank + 1; false (fish 0) when none has one.
  static bool PickFish(const datatable::FishingSpot* spot, bool specialBaitInStock, bool specialBaitKind,
                       const Services& services, int32_t* fishId, float* length);
  // The third of [min, max] the length lies in: 0, 1 or 2 (0 without a row).
  static int32_t SizeClass(const datatable::FishInfo* info, float length);
  int32_t GetSizeClass(int32_t id, float length) const;
  // The fish of this cast, its length and its fight values from its row.
  void ChooseFish();
  void SetupFight(bool first);
  void UpdateGaugeDisplay();
  // Whether the angle lies in the window of `width` from `start`, across +-pi too.
  static bool IsAngleInWindow(float start, float width, float angle);
  bool IsStickInWindow() const;
  // Whether the stick lies within 5 degrees of the needle, either way across +-pi.
  static bool IsExcellent(float needle, float stick);
  // The fish loader's job: the fish chara made on the loading thread.
  void StartFishLoader();
  void Vibrate(float left, float right, float duration) const;
  // Cancels a queued fish job, or waits for a running one, before the fish is touched or freed.
  void WaitForFishJob();
  // Takes the lean control off the fisher's "Spine1" node.
  void ReleaseSpineControl();
  // Drops a picture request not yet taken, under the loader's lock.
  void CancelPictureRequest();

  // ---- The cast flight and the camera (minigame_fishing_flight.cpp) ----
  // Turns the field camera beside the fisher toward the target and locks the player's rotation.
  void FrameCast();
  void UpdateLureFlight(float dt);
  // The float's height eased toward the water's; the new height.
  float UpdateFloatHeight(float dt);
  // The fraction of the difference the float moves in a frame of dt.
  static float FloatFollow(float dt);

  // ---- The result (minigame_fishing_result.cpp) ----
  // The result screen's texts and the payout into the save data.
  void FillResult();
  // The picture of the fish ("notefish_" + its row name); false (logged) for a name that is not
  // a plain file name or too long.
  static bool MakePictureName(const char* rowName, char* out, uint32_t size);

  vrx::StateMachine<Fishing, kStateCount> stateMachine;
  vrx::StateMachine<Fishing, kLoaderCount> pictureLoader;
  vrx::StateMachine<Fishing, kLoaderCount> fishLoader;
  vrx::ui::Layout* layout = nullptr;
  vrx::script::Script* script = nullptr;
  chara::Actor* fisher = nullptr;
  chara::Actor* fish = nullptr;
  struct Items {
    vrx::ui::Item* wait = nullptr;
    vrx::ui::Item* play = nullptr;
    vrx::ui::Item* needle = nullptr;
    vrx::ui::Item* gauge = nullptr;
    vrx::ui::Item* result = nullptr;
    vrx::ui::Item* baitName = nullptr;
    vrx::ui::Item* baitCount = nullptr;
  };
  Items items;
  vrx::Tween<float> gauge;
  float gaugeDrain = 0.0f;
  vrx::Tween<float> ringSpeed;
  float ringSpeedBase = 0.0f;
  vrx::Tween<float> windowWidth;
  float windowWidthBase = 0.0f;
  float stickAngle = 0.0f;
  float windowStart = 0.0f;
  float needleAngle = 0.0f;
  float biteTime = 0.0f;
  float setupYaw = 0.0f;
  float constants[6] = {};
  vmath::Vector3 rodTip{0.0f, 0.0f, 0.0f};
  vmath::Vector3 lurePosition{0.0f, 0.0f, 0.0f};
  vmath::Vector3 lureStart{0.0f, 0.0f, 0.0f};
  vmath::Vector3 lureVelocity{0.0f, 0.0f, 0.0f};
  vrx::Tween<vmath::Quat> lureRotation;
  float flightTime = 0.0f;
  float floatHeight = 0.0f;
  vmath::Vector3 fishJumpVelocity{0.0f, 0.0f, 0.0f};
  vrx::NodeControl* spineControl = nullptr;
  uint32_t fishJob = 0;
  uint32_t fishChrId = 0;
  // The game's frames so far: the frame of its water contacts.
  uint64_t updateFrames = 0;
  int32_t resultSoundStep = 0;
  // Whether the result-pose wait has logged its time-out.
  uint8_t poseWaitLogged = 0;
  // Whether the fish was put on the result-pose chara (1) or refused (2).
  uint8_t fishAttached = 0;
  ASyncLoadRequest* pictureRequest = nullptr;
  int32_t fishId = 0;
  float fishLength = 0.0f;
  int32_t baitItem = -1;
  int32_t fishLost = 0;
  int32_t missCount = 0;
  int32_t effectSlots[kEffectSlotCount];
  int32_t helpPage = -1;
  std::atomic<uint8_t> fishLoaded{0};
  uint8_t quit = 0;
  uint8_t hasEvent = 0;
  uint8_t voicePlayed = 0;
  CastController* cast = nullptr;  // owned
  Services services;
  // What Load got done, so that Release undoes only that (it also runs after a failed Load).
  bool clipsLoaded = false;
  bool layoutRegistered = false;
  bool castLayoutRegistered = false;
  bool effectsLoaded[kEffectLoaded] = {};

 private:
  void SetHeldFlags(bool set) const;
  void FadeCharas(float alpha) const;
  float stateTime_ = 0.0f;
};

// The states, each a function of the game and the frame time (minigame_fishing_states.cpp).
namespace fishing_states {
void End(Fishing* game, float dt);
void TurnBack(Fishing* game, float dt);
void Aim(Fishing* game, float dt);
void Cast(Fishing* game, float dt);
void Wait(Fishing* game, float dt);
void Hook(Fishing* game, float dt);
void Lost(Fishing* game, float dt);
void LostMessage(Fishing* game, float dt);
void Exit(Fishing* game, float dt);
void Help(Fishing* game, float dt);
// minigame_fishing_fight.cpp
void Bite(Fishing* game, float dt);
void HookCamera(Fishing* game);
void Fight(Fishing* game, float dt);
void Judge(Fishing* game, float dt);
void Decide(Fishing* game, float dt);
void CatchUp(Fishing* game, float dt);
void FishLoad(Fishing* game, float dt);
// minigame_fishing_result.cpp
void ResultPose(Fishing* game, float dt);
void Attach(Fishing* game, float dt);
void ResultStart(Fishing* game, float dt);
void ResultInfo(Fishing* game, float dt);
void Continue(Fishing* game, float dt);
void Retry(Fishing* game, float dt);
void PictureLoad(Fishing* game, float dt);
}  // namespace fishing_states

}  // namespace tenvo::minigame
