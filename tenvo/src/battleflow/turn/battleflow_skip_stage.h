// The presentation skip's stage over the running game, which the battle flow gives the battle
// manager's skip control.
#pragma once

#include <cstdint>

#include "battleflow/turn/battleflow_skip_action.h"
#include "shell/shell_key_config.h"

namespace tenvo::battle {

// The application's override of its time scales (three scales and a word, four floats): while the
// skipped action runs in the dark its third value speeds the world up. The application hands it
// over with the battle's links; null (the start) leaves the stage without one.
void InstallSkipOverride(float* scales);

class FieldSkipStage final : public SkipStage {
 public:
  // The keys come from the script manager's application link, the fade from the application's
  // fade manager, the override from InstallSkipOverride.
  FieldSkipStage() = default;

  KeyBinding GetSkipBinding() override;
  uint8_t GetKeyState(int32_t keyIndex) override;
  uint8_t GetPadState(int32_t padButton) override;
  bool IsSkipForbidden() override;
  void Fade(float alpha, float time) override;
  bool IsFadeDone() override;
  void SetOverrideColour(float r, float g, float b, float a) override;
  void CaptureSounds(int32_t mode) override;
  void CaptureEffects(Chara* chara, int32_t mode) override;
  void StopEffectIds(Chara* chara, uint32_t first, uint32_t last) override;
  void StopPresentationThreads(Chara* chara, bool turnsOnly) override;
  void PausePopups(bool paused) override;
  void StopVoices() override;
  void RunScript(const char* name) override;
  void OnSkipEnded() override;
  void FrameTargets(Chara* chara) override;
  bool StartDamageStaging(Chara* chara) override;
  bool IsDamageStagingRunning() override;
};

}  // namespace tenvo::battle
