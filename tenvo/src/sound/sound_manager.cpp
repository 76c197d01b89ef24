#include "sound/sound_manager.h"

#include <cmath>

#include "core/audio/audio_impl.h"
#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"

namespace tenvo::sound {
namespace {

// The master-mix groups of the first three volume levels.
constexpr int32_t kVolumeGroups[3] = {4, 0, 1};
// The audio engine's base directory of sound effects.
constexpr int32_t kSeBaseDirectory = 1;
// The audio engine's base directory of voices.
constexpr int32_t kVoiceBaseDirectory = 2;
constexpr int32_t kLoopOnce = 1;

// Adds a tag unless four are present or it is among them.
void AddTag(vrx::audio::PlayParam& param, uint32_t tag) {
  for (uint32_t i = 0; i < param.tagCount; ++i) {
    if (param.tags[i] == tag) return;
  }
  if (param.tagCount < vrx::audio::PlayParam::kMaxTags) param.tags[param.tagCount++] = tag;
}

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

vrx::audio::PlayId Manager::PlaySE(int32_t id, float volumeDb, float fadeIn, float pan, float pitch, int32_t bus,
                                   int32_t busPort, int32_t tag, uint32_t /*flags*/) const {
  return PlayRow(id, volumeDb, fadeIn, pan, pitch, bus, busPort, tag, nullptr, 0.0f);
}

vrx::audio::PlayId Manager::PlaySEOnActor(int32_t id, const vmath::Vector3& position, float distance, float volumeDb,
                                          float fadeIn, float pan, float pitch, int32_t bus, int32_t busPort,
                                          int32_t tag) const {
  return PlayRow(id, volumeDb, fadeIn, pan, pitch, bus, busPort, tag, &position, distance);
}

vrx::audio::PlayId Manager::PlayRow(int32_t id, float volumeDb, float fadeIn, float pan, float pitch, int32_t bus,
                                    int32_t busPort, int32_t tag, const vmath::Vector3* position,
                                    float distance) const {
  if (id == 0) return vrx::audio::kNoPlayId;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SETable* table = tables != nullptr ? tables->GetSETable() : nullptr;
  const datatable::SETableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, "SEパラメータが見つかりません(id = %d)", id);
    return vrx::audio::kNoPlayId;
  }
  vrx::audio::PlayParam param;
  param.baseDirId = kSeBaseDirectory;
  param.name = row->fileName;
  param.volume = volumeDb + row->volume;
  param.loopMode = row->loop != 0 ? vrx::audio::PlayParam::kLoopWhole : kLoopOnce;
  param.outputVoice = GetBusVoice(bus == -1 ? row->bus : bus);
  param.outputPort = busPort;
  param.pitch = pitch;
  param.pan = pan;
  param.envelope.enabled = 1;
  param.envelope.attackTime = fadeIn;
  if (position != nullptr) {
    param.spatial.enabled = 1;
    param.spatial.position = *position;
    if (distance > 0.0f) {
      param.spatial.farDistance = distance;
    } else if (row->farDistance > 0.0f) {
      param.spatial.farDistance = row->farDistance;
    }
  }
  AddTag(param, static_cast<uint32_t>(tag));
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  return audio != nullptr ? audio->PlaySe(param) : vrx::audio::kNoPlayId;
}

// ---- Voices ----

int32_t Manager::PlayVoice(int32_t id, uint32_t chrId, float volumeDb, float fadeIn, float pitch, int32_t bus,
                           int32_t busPort, uint32_t /*flags*/) const {
  if (id == 0) return -1;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::VoiceTable* table = tables != nullptr ? tables->GetVoiceTable() : nullptr;
  const datatable::VoiceTableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(id)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageNoVoiceRow, id);
    return -1;
  }
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio == nullptr) return -1;
  // One voice per speaker: the previous one stops as the new one starts.
  StopVoicesOf(chrId, 0.1f);
  vrx::audio::PlayParam param;
  param.baseDirId = kVoiceBaseDirectory;
  param.name = row->fileName;
  param.volume = volumeDb + row->volume;
  param.loopMode = kLoopOnce;
  param.outputVoice = GetBusVoice(bus == -1 ? row->bus : bus);
  param.outputPort = busPort;
  param.pitch = pitch;
  param.envelope.enabled = 1;
  param.envelope.attackTime = fadeIn;
  AddTag(param, chrId);
  const vrx::audio::PlayId play = audio->PlaySe(param);
  return play == vrx::audio::kNoPlayId ? -1 : static_cast<int32_t>(play);
}

void Manager::StopVoicesOf(uint32_t chrId, float fade) const {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (audio == nullptr) return;
  vrx::audio::SeSelector speaker;
  speaker.tags[0] = chrId;
  speaker.tagCount = 1;
  audio->StopSe(speaker, 0, fade);
}

bool Manager::IsPlaying(int32_t handle) const {
  const vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  const vrx::audio::AudioImpl* engine = audio != nullptr ? audio->GetImpl() : nullptr;
  vrx::audio::SeStatus status;
  return handle != -1 && engine != nullptr && engine->QuerySe(static_cast<vrx::audio::PlayId>(handle), &status);
}

void Manager::StopVoice(int32_t handle, float fade) const {
  vrx::audio::Audio* audio = vrx::audio::Audio::GetInstance();
  if (handle == -1 || audio == nullptr) return;
  vrx::audio::SeSelector selector;
  selector.playId = static_cast<vrx::audio::PlayId>(handle);
  audio->StopSe(selector, 0, fade);
}

}  // namespace tenvo::sound
