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

namespace tenvo::chara {
class Actor;
}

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
  // The screen fade of layer 0 to black (1) or clear (0) over 0.5 s.
  void FadeScreen(float alpha) const;
  // Both the layer-0 fade and the type-2 fade have finished.
  bool AreFadesFinished() const;
  // A clip of the fishing layout; a clip that is missing counts as ended.
  void PlayClip(const char* name, bool backwardsFromEnd = false);
  bool IsClipPlaying(const char* name) const;
  void SetItemAlpha(vrx::ui::Item* item, float alpha, float duration) const;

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
// States whose work is not built yet: log once and quit.
void NotBuilt(Fishing* game, float dt);
}  // namespace fishing_states

}  // namespace tenvo::minigame
