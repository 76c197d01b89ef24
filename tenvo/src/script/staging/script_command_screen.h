// Group 19, the screen commands: event and map scripts drive the field scene renderer's motion
// blur (camera, radial, line), depth of field, monotone, negative-positive, map mask, the captured
// background, the glow and the tone map. The group keeps no state: every command writes the
// parameters of an effect the renderer steps and draws each frame.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

// A node the chara's model lacks (node name).
inline constexpr char kMessageScreenNodeMissing[] = "ノードが見つかりません(%s)";

class CommandScreen : public vrx::script::command::Command<CommandScreen, Thread, 29> {
 public:
  // The captured background's blur for types 0 and 1.
  static constexpr float kBackgroundBlur = 4.0f;
  static constexpr float kMinimumDofWeight = 0.0001f;

  CommandScreen();

 private:
  void ScpScreenEndMotionBlur(Thread* thread);
  void ScpScreenStartCameraBlur(Thread* thread);
  void ScpScreenStartRadialBlur(Thread* thread);
  void ScpScreenStartRadialBlurChara(Thread* thread);
  void ScpScreenSetDofEnabled(Thread* thread);
  void ScpScreenSetDofBlurSize(Thread* thread);
  void ScpScreenReleaseDofFocus(Thread* thread);
  void ScpScreenSetDofFocusChara(Thread* thread);
  void ScpScreenSetDofFocusPoint(Thread* thread);
  void ScpScreenSetDofRange(Thread* thread);
  void ScpScreenSetMonotone(Thread* thread);
  void ScpScreenSetMonotoneColor1(Thread* thread);
  void ScpScreenSetMonotoneColor2(Thread* thread);
  void ScpScreenSetNegaPosi(Thread* thread);
  void ScpScreenSetMapMask(Thread* thread);
  void ScpScreenSetMapMaskColor(Thread* thread);
  void ScpScreenStartBackgroundEffect(Thread* thread);
  void ScpScreenEndBackgroundEffect(Thread* thread);
  // Always waits for at least one run, then until the opacity has settled.
  void ScpScreenWaitBackgroundEffect(Thread* thread);
  void ScpScreenSetDofWeight1(Thread* thread);
  void ScpScreenSetDofWeight2(Thread* thread);
  void ScpScreenResetToneMap(Thread* thread);
  void ScpScreenSetGlow(Thread* thread);
  void ScpScreenResetGlow(Thread* thread);
  void ScpScreenStartLineBlur(Thread* thread);
  void ScpScreenStartLineBlurChara(Thread* thread);
  void ScpScreenIsBackgroundEffectShown(Thread* thread);
  void ScpScreenNoOp(Thread* thread);
};

}  // namespace tenvo::script
