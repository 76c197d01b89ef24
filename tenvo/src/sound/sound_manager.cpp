#include "sound/sound_manager.h"

#include <cmath>

#include "core/debug/debug_print.h"

namespace tenvo::sound {
namespace {

// The master-mix groups of the first three volume levels.
constexpr int32_t kVolumeGroups[3] = {4, 0, 1};

}  // namespace

Manager::Manager() {
  for (vrx::audio::VoiceHandle& voice : busVoices_) voice = vrx::audio::kNoVoice;
}

float Manager::LevelToDecibel(int32_t level) {
  const float x = level >= 7 ? static_cast<float>(level - 7) / 3.0f + 1.0f
                             : static_cast<float>(level) / 7.0f * 0.99999f + 0.00001f;
  return x >= 0.00001f ? 20.0f * std::log10(x) : -120.0f;
}

vrx::audio::VoiceHandle Manager::GetBusVoice(int32_t busId) const {
  if (busId < 0 || busId >= kBusCount) {
    VRX_LOG(3, "ボイスIDが範囲外です(id = %d)", busId);
    return vrx::audio::kNoVoice;
  }
  return busVoices_[busId];
}

void Manager::ApplyVolumeSettings(const uint8_t* levels) const {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio == nullptr || levels == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) audio->SetGroupVolume(kVolumeGroups[i], LevelToDecibel(levels[i]), 0.0f);
  audio->SetVoiceVolume(GetBusVoice(kEnvironmentVoiceBus), LevelToDecibel(levels[3]), 0.0f);
}

}  // namespace tenvo::sound
