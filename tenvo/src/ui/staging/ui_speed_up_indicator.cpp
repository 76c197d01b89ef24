/*
 * Drives fast-forward through a cycle of three states: off, on, turning off, then off again. The
 * off and on handlers poll the same toggle test, while the turning-off handler waits only for the
 * "out" clip. Layout work is skipped when there is no layout, so the mode still changes state with
 * nothing to draw. GetSpeedRate reads the state without changing it. Initialize must supply the
 * bindings before key or pad input can toggle the mode.
 */
#include "ui/staging/ui_speed_up_indicator.h"

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "core/input/input.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

constexpr uint32_t kIndicatorGroupMask = 3072;
constexpr float kIdleLoopSpeed = 0.1f;
// Outside turn battles, the field battle's state in which the field speed setting applies.
constexpr int32_t kFieldSpeedBattleState = 2;

// State bits of GetKeyState.
constexpr uint8_t kKeyPressed = 1;
constexpr uint8_t kKeyHeld = 4;

// A system setting, or -1 without save data (no speed setting then matches).
int32_t SystemSetting(uint32_t position) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().GetSettings()[position] : -1;
}

// An unbound input is -1, so the sign test comes first and keeps that code from reaching
// GetKeyState. One matching bit of the mask is enough.
bool KeyIn(int32_t code, bool keyboardAlias, uint8_t bits) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return code >= 0 && input != nullptr && (input->GetKeyState(code, keyboardAlias) & bits) != 0;
}

bool KeysIn(const ActionInputs& inputs, uint8_t bits) {
  return KeyIn(inputs.key, true, bits) || KeyIn(inputs.keySub, true, bits);
}

bool AnyIn(const ActionInputs& inputs, uint8_t bits) { return KeysIn(inputs, bits) || KeyIn(inputs.pad, false, bits); }

}  // namespace

SpeedUpIndicator::SpeedUpIndicator() {
  // The handlers are static and work on the object they get as self, so the machine keeps a
  // pointer to this instance and the indicator must stay at its address.
  stateMachine.user = this;
  stateMachine.states[kStateOff] = StateOff;
  stateMachine.states[kStateOn] = StateOn;
  stateMachine.states[kStateTurningOff] = StateTurningOff;
  stateMachine.stack[0].current = kStateOff;
  stateMachine.stack[0].requested = kStateOff;
}

SpeedUpIndicator::~SpeedUpIndicator() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
}

void SpeedUpIndicator::Initialize(ActionInputQuery bindings) {
  bindings_ = bindings;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kIndicatorGroupMask, false) : nullptr;
  if (layout != nullptr) layout->PlayAnimationClip("loop");
}

void SpeedUpIndicator::Update(float dt) { stateMachine.Update(dt); }

float SpeedUpIndicator::GetSpeedRate() const {
  // Turning off already counts as normal speed, so the factor drops to 1 while the "out" clip is
  // still playing.
  if (GetState() != kStateOn || suspended != 0) return 1.0f;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) {
    // Setting 0 and the -1 read without save data both take the default, 2.
    switch (SystemSetting(kBattleSpeedSetting)) {
      case 1:
        return 3.0f;
      case 2:
        return 4.0f;
      default:
        return 2.0f;
    }
  }
  const battle::FieldBattle* fieldBattle = battles != nullptr ? battles->fieldBattle : nullptr;
  if (fieldBattle != nullptr && fieldBattle->stateMachine.GetCurrentState() == kFieldSpeedBattleState) {
    // Here 0 means no speed-up although the mode is on; without save data the -1 again gives 2.
    switch (SystemSetting(kFieldSpeedSetting)) {
      case 0:
        return 1.0f;
      case 1:
        return 1.5f;
      default:
        return 2.0f;
    }
  }
  return 2.0f;
}

bool SpeedUpIndicator::IsToggleRequested() const {
  if (locked != 0) return false;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // This request needs no bindings and no key, but the lock above still refuses it.
  if (field != nullptr && field->highSpeedRequest != 0) return true;
  if (bindings_ == nullptr) return false;
  const ActionInputs highSpeed = bindings_(kActionHighSpeed);
  if (!AnyIn(highSpeed, kKeyPressed)) return false;
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi != nullptr && gameUi->IsMessageWindowOpen() && AnyIn(bindings_(kActionHideMessage), kKeyHeld)) {
    return true;
  }
  // A press that gets past this line came from the pad button alone, which counts only while the
  // sub command is held. A keyboard press needs no second input.
  if (KeysIn(highSpeed, kKeyPressed)) return true;
  return AnyIn(bindings_(kActionSubCommand), kKeyHeld);
}

void SpeedUpIndicator::TurnOff() {
  // Only the on state may start turning off, so a repeated call does not restart the "out" clip.
  if (GetState() == kStateOn) stateMachine.ChangeState(kStateTurningOff);
}

void SpeedUpIndicator::Lock(bool lock) {
  locked = lock ? 1 : 0;
  // Unlocking only allows toggling again; a mode that the lock turned off stays off.
  if (lock) TurnOff();
}

void SpeedUpIndicator::StateOff(SpeedUpIndicator* self, float) {
  if (self->stateMachine.GetFramesInState() == 0 && self->layout != nullptr) {
    self->layout->visible = 0;
    self->layout->SetAnimationClipSpeed("loop", kIdleLoopSpeed);
  }
  if (self->IsToggleRequested()) self->stateMachine.ChangeState(kStateOn);
}

void SpeedUpIndicator::StateOn(SpeedUpIndicator* self, float) {
  if (self->stateMachine.GetFramesInState() == 0 && self->layout != nullptr) {
    self->layout->visible = 1;
    self->layout->PlayAnimationClip("in");
  }
  if (self->IsToggleRequested()) self->stateMachine.ChangeState(kStateTurningOff);
}

void SpeedUpIndicator::StateTurningOff(SpeedUpIndicator* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) self->layout->PlayAnimationClip("out");
    // The clip was started just now, so its end is tested from the next frame on. Key presses are
    // not read in this state and have no effect until it is off.
    return;
  }
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("out")) {
    self->stateMachine.ChangeState(kStateOff);
  }
}

}  // namespace tenvo
