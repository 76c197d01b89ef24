// The skip's stage over the running game: the key configuration and the input device, the
// application's fade and time-scale override, the charas' and the field's effects, the script
// threads and the field camera.
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "battleflow/turn/battleflow_skip_stage.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/script/script_value.h"
#include "core/vfx/vfx_instance.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "shell/shell_key_config.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::battle {
namespace {

// The script manager's flag that forbids skipping: bit 1 of its flag byte 266.
constexpr uint32_t kSkipForbiddenFlag = 266 * 8 + 1;
// RunFunctionOnThread is given the thread id with 0xF0 added, while SkipNamedThread looks threads
// up by the bare id. Keep the two forms apart.
constexpr uint32_t kSkipStagingThread = 0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl0);
constexpr script::ThreadId kSkipPresentationThreads[] = {script::ThreadId::kBtl0, script::ThreadId::kBtl1,
                                                         script::ThreadId::kBtl2};
constexpr const char* kSkipTurnAnimations[] = {"AniBtlTurnL", "AniBtlTurnR", "AniTurnL", "AniTurnR"};
constexpr float kSkipFramingDistance = 8.0f;
constexpr float kSkipFramingTime = 0.2f;
// Half of the 15-degree pitch in radians: 7.5 degrees is 0.1308997. A rotation quaternion is built
// from the half angle.
constexpr float kSkipPitchHalf = 0.1308997f;
constexpr float kSkipShakePeriod = 1.0f / 30.0f;

EffectController* SkipFieldEffects() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->effects : nullptr;
}

EffectController* SkipCharaEffects(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr ? chara->actor->effectController : nullptr;
}

// Stops the first playing effect of each id of the range.
void SkipStopIds(EffectController* effects, uint32_t first, uint32_t last) {
  if (effects == nullptr) return;
  // Both ends are included, so 16 to 78 makes 63 searches. `last` must stay below the largest
  // uint32_t, or the loop condition could not become false.
  for (uint32_t id = first; id <= last; ++id) {
    for (EffectController::Instance* instance : effects->instances) {
      // An instance without an effect does not count as the first: the search goes on to the next
      // one with the same id.
      if (instance->dataId != static_cast<int32_t>(id) || instance->effect == nullptr) continue;
      instance->effect->Stop(0);
      // Leaves only the inner loop. With two playing instances of id 20, the first stops, the
      // second plays on and the search continues with id 21.
      break;
    }
  }
}

script::Thread* SkipNamedThread(script::ThreadId id) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(id)) : nullptr;
}

// Points at four floats the application owns. Null turns SetOverrideColour into a no-op.
float* gSkipOverride = nullptr;

}  // namespace

// Only the pointer is kept, so the floats must outlive its use here; install null before they go
// away.
void InstallSkipOverride(float* scales) { gSkipOverride = scales; }

KeyBinding FieldSkipStage::GetSkipBinding() {
  const script::Manager* scripts = script::Manager::GetInstance();
  const KeyConfig* keys = scripts != nullptr ? scripts->application.keyConfig : nullptr;
  // Without a key configuration a default binding is returned, and CheckInput still tests each of
  // its fields before reading a key or button.
  return keys != nullptr ? keys->GetBinding(SkipAction::kSkipAction) : KeyBinding{};
}

uint8_t FieldSkipStage::GetKeyState(int32_t keyIndex) {
  const vrx::Input* input = vrx::Input::GetInstance();
  const int32_t code = KeyConfig::KeyIndexToKeyCode(keyIndex);
  // An index without a key code gives a negative code and reads as not pressed. The second
  // argument is true for keys and false for pad buttons.
  return input != nullptr && code >= 0 ? input->GetKeyState(code, true) : 0;
}

uint8_t FieldSkipStage::GetPadState(int32_t padButton) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr ? input->GetKeyState(padButton, false) : 0;
}

bool FieldSkipStage::IsSkipForbidden() {
  const script::Manager* scripts = script::Manager::GetInstance();
  // The flag number is 266 * 8 + 1 = 2129. Without a script manager nothing forbids the skip.
  return scripts != nullptr && scripts->GetScenarioFlag(kSkipForbiddenFlag);
}

void FieldSkipStage::Fade(float alpha, float time) {
  // Uses layer 0, the same one IsFadeDone asks about; the two must stay on one layer or StateBegin
  // and StateEnd would wait for the wrong fade.
  if (FadeManager* fade = FadeManager::GetInstance()) fade->SetFade(0, kFadeBlack, time, alpha);
}

bool FieldSkipStage::IsFadeDone() {
  const FadeManager* fade = FadeManager::GetInstance();
  // A missing fade manager counts as done, so the states waiting on the fade move on instead of
  // hanging.
  return fade == nullptr || !fade->IsLayerFading(0);
}

void FieldSkipStage::SetOverrideColour(float r, float g, float b, float a) {
  if (gSkipOverride == nullptr) return;
  gSkipOverride[0] = r;
  gSkipOverride[1] = g;
  gSkipOverride[2] = b;
  gSkipOverride[3] = a;
}

void FieldSkipStage::CaptureSounds(int32_t mode) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->SetSECaptureMode(mode);
}

void FieldSkipStage::CaptureEffects(Chara* chara, int32_t mode) {
  if (EffectController* effects = SkipCharaEffects(chara)) effects->ControlPlayback(mode);
  // The field's effects follow the mode whether or not the chara has effects of its own.
  if (EffectController* effects = SkipFieldEffects()) effects->ControlPlayback(mode);
}

void FieldSkipStage::StopEffectIds(Chara* chara, uint32_t first, uint32_t last) {
  // The two controllers are searched separately, so an id playing on both the chara and the field
  // is stopped once in each.
  SkipStopIds(SkipCharaEffects(chara), first, last);
  SkipStopIds(SkipFieldEffects(), first, last);
}

void FieldSkipStage::StopPresentationThreads(Chara* chara, bool turnsOnly) {
  chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  script::Thread* ani = actor != nullptr ? actor->scriptThreads[chara::Actor::ANI_THREAD_0] : nullptr;
  if (turnsOnly) {
    if (actor == nullptr) return;
    bool turning = false;
    // One running turn animation out of the four names is enough; another animation on that thread
    // is left alone.
    for (const char* name : kSkipTurnAnimations) turning = turning || actor->IsAniRunning(chara::Actor::ANI_THREAD_0, name);
    if (turning && ani != nullptr) ani->Stop();
    return;
  }
  if (ani != nullptr) ani->Stop();
  // These threads stop even when there is no chara. They include kBtl0, so the call in StateEnd
  // also clears the thread that StateDamage needs for its staging.
  for (const script::ThreadId id : kSkipPresentationThreads) {
    if (script::Thread* thread = SkipNamedThread(id)) thread->Stop();
  }
}

void FieldSkipStage::PausePopups(bool paused) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->popups != nullptr) manager->popups->suspended = paused ? 1 : 0;
}

void FieldSkipStage::StopVoices() {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->battleVoice != nullptr) manager->battleVoice->StopAll();
}

void FieldSkipStage::RunScript(const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t result = 0;
  // The call is synchronous, which lets StateBegin rely on the script's effects in its next step.
  // The result is dropped.
  if (scripts != nullptr) scripts->CallObjectFunctionSync(&result, name, nullptr);
}

void FieldSkipStage::OnSkipEnded() {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->actionNameWindow != nullptr) manager->actionNameWindow->CloseForSkip();
}

void FieldSkipStage::FrameTargets(Chara* chara) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || chara == nullptr) return;
  fieldmap::CameraController& camera = field->fieldCamera;
  // Ends a fit still in progress before this chara's targets are added.
  camera.StopFitTargets(fieldmap::CameraController::kStopFitEnd);
  for (const TargetEntry& entry : chara->targets) {
    if (entry.chara != nullptr && entry.chara->actor != nullptr) camera.AddFitTarget(entry.chara->actor, 1.0f);
  }
  // The fit is started with zero time and updated once by zero seconds, then started again over
  // kSkipFramingTime with the same distance.
  camera.StartFitTargets(0.0f, kSkipFramingDistance, -1.0f, true);
  camera.UpdateFitTargets(0.0f);
  camera.StartFitTargets(kSkipFramingTime, kSkipFramingDistance, -1.0f, true);
  // A turn about the x axis: sin and cos of 7.5 degrees give about (0.1305, 0, 0, 0.9914), which
  // is a 15-degree pitch.
  camera.RotatePitchTo(vmath::Quat(std::sin(kSkipPitchHalf), 0.0f, 0.0f, std::cos(kSkipPitchHalf)), 0.0f, 0);
  // Whatever shook the camera during the action, a script's shake included, stops here: the
  // framing after a skip stands still.
  if (camera::Manager* cameras = camera::Manager::GetInstance()) {
    for (vrx::ShakeGenerator& shake : cameras->shakes) {
      // The fresh generator replaces the whole old state, so the period and the amplitudes have to
      // be set after it.
      shake = vrx::ShakeGenerator{};
      shake.period = kSkipShakePeriod;
      shake.RollAmplitudes(cameras->shakeRandom);
    }
  }
}

bool FieldSkipStage::StartDamageStaging(Chara* chara) {
  // Checked first so that a script already on the thread is not disturbed; the caller gets false
  // and nothing is logged.
  if (IsDamageStagingRunning()) return false;
  script::Manager* scripts = script::Manager::GetInstance();
  const uint32_t argument = vrx::script::Value::FromInt(1).GetWord();
  // A missing script manager takes the same path as a function that could not be started: the
  // message is logged and false returned. The chara may be null, in which case the script runs
  // without an actor.
  if (scripts == nullptr || !scripts->RunFunctionOnThread(kSkipStagingThread, "btlcom.AniBtlDamageTargetsSkip",
                                                          chara != nullptr ? chara->actor : nullptr, nullptr,
                                                          &argument, 1)) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, "btlcom.AniBtlDamageTargetsSkip");
    return false;
  }
  return true;
}

bool FieldSkipStage::IsDamageStagingRunning() {
  const script::Thread* thread = SkipNamedThread(script::ThreadId::kBtl0);
  // Looks at the thread, not at the function on it, so another script running on kBtl0 also counts
  // as staging and keeps StateDamage waiting. A missing thread counts as idle.
  return thread != nullptr && thread->GetRunState() != 0;
}

}  // namespace tenvo::battle
