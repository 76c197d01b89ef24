// The presentation skip: while a chara performs a long action the skip input darkens the screen,
// silences the action's sounds and effects, lets it finish out of sight, then lifts the darkening,
// frames the targets and stages their damage at once.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo {
struct KeyBinding;
}

namespace tenvo::battle {

class Chara;

// What the skip does outside the battle flow: the input, the screen fade and override colour,
// the sound and effect capture, the presentation threads, the pop-ups, the camera and the
// scripts. The application installs one; without it the skip changes only its own record.
class SkipStage {
 public:
  virtual ~SkipStage() = default;
  // The skip binding (extended action 63) and the state bits of a key index or pad button.
  virtual KeyBinding GetSkipBinding() = 0;
  virtual uint8_t GetKeyState(int32_t keyIndex) = 0;
  virtual uint8_t GetPadState(int32_t padButton) = 0;
  // The script manager's flag that forbids skipping.
  virtual bool IsSkipForbidden() = 0;
  // The full-screen fade's alpha to `alpha` over `time` (at once for 0 or less), and whether it
  // has arrived.
  virtual void Fade(float alpha, float time) = 0;
  virtual bool IsFadeDone() = 0;
  virtual void SetOverrideColour(float r, float g, float b, float a) = 0;
  // Capture modes: 0 record, 1 stop recording, 2 stop the recorded and block, 3 unblock.
  virtual void CaptureSounds(int32_t mode) = 0;
  virtual void CaptureEffects(Chara* chara, int32_t mode) = 0;
  // Stops the first playing effect of each id in [first, last] of the chara's and the field's
  // effects.
  virtual void StopEffectIds(Chara* chara, uint32_t first, uint32_t last) = 0;
  // Ends the chara's animation thread and the presentation threads; with `turnsOnly` only an
  // animation thread that turns the chara.
  virtual void StopPresentationThreads(Chara* chara, bool turnsOnly) = 0;
  virtual void PausePopups(bool paused) = 0;
  virtual void StopVoices() = 0;
  // Runs a script function to its end.
  virtual void RunScript(const char* name) = 0;
  // The HUD's action display steps past the action.
  virtual void OnSkipEnded() = 0;
  // The camera frames the chara's targets from 8 units or more at a 15-degree pitch.
  virtual void FrameTargets(Chara* chara) = 0;
  // Starts the short damage staging on the battle presentation thread; false when it is busy.
  virtual bool StartDamageStaging(Chara* chara) = 0;
  virtual bool IsDamageStagingRunning() = 0;
};

class SkipAction {
 public:
  static constexpr int32_t kStateCount = 5;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateBegin = 1;
  static constexpr int32_t kStateSkipping = 2;
  static constexpr int32_t kStateEnd = 3;
  static constexpr int32_t kStateDamage = 4;
  // The skip binding: extended action 63.
  static constexpr int32_t kSkipAction = 63;
  static constexpr uint32_t kFirstStoppedEffect = 16;
  static constexpr uint32_t kLastStoppedEffect = 78;
  static constexpr float kDarkenTime = 0.2f;
  static constexpr float kLightenTime = 0.25f;
  static constexpr float kResetLightenTime = 0.1f;
  static constexpr float kDamageTime = 0.5f;
  // The chara state of an inserted skill, which holds the skip back until it has finished.
  static constexpr int32_t kCharaStateInserted = 51;

  SkipAction();
  SkipAction(const SkipAction&) = delete;
  SkipAction& operator=(const SkipAction&) = delete;

  // A skippable action of `chara` begins: its sounds and effects are recorded from now on. The
  // caller sets `skipArmed` after it.
  void BeginAction(Chara* chara);
  // The action ends: the skip, if one ran, lifts its darkening and stages the damage.
  void EndAction(Chara* chara);
  // Starts a skip when the skip input is pressed and skipping is allowed.
  void CheckInput(Chara* chara);
  bool CanSkip() const;
  // Back to idle from anywhere; a skip still running is reported.
  void Reset();
  void Update(float dt);
  // A skip runs: its flag, or its machine out of idle.
  bool IsRunning() const { return skipping != 0 || stateMachine.GetCurrentState() > kStateIdle; }

  vrx::StateMachine<SkipAction, kStateCount> stateMachine;
  Chara* chara = nullptr;  // not owned
  uint8_t skipping = 0;
  uint8_t skipArmed = 0;
  uint8_t skipDarkened = 0;
  SkipStage* stage = nullptr;  // not owned

 private:
  static void StateBegin(SkipAction* self, float dt);
  static void StateEnd(SkipAction* self, float dt);
  static void StateDamage(SkipAction* self, float dt);
  void FadeIn(float time);
  bool IsFadeDone() const { return stage == nullptr || stage->IsFadeDone(); }
};

inline constexpr char kMessageSkipUnfinished[] = "スキップが正常に終了しませんでした。";

}  // namespace tenvo::battle
