#include "core/audio/voice/audio_voice.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {
namespace {

constexpr float kVoicePi = 3.14159265358979f;

// A graph being set up may hold a cycle until the build refuses it: no walk goes further than the
// graph can have voices.
constexpr uint32_t kVoiceWalkLimit = kMaxCollectedVoices;

}  // namespace

const char* VoiceKindLabel(int32_t kind) {
  static const char* const kLabels[] = {"BaseVoice", "Sampler  ", "MasterMix", "Submix   ", "EfxReverb", "EfxDelay "};
  return kind >= 0 && kind < 6 ? kLabels[kind] : "";
}

AudioVoice::AudioVoice(VoiceContext* context, uint32_t portCount, const char* name)
    : context(context),
      ports(portCount > 0 ? std::make_unique<OutputPort[]>(portCount) : nullptr),
      portCount(portCount) {
  SetNameRecord(&this->name, name);
}

AudioVoice::~AudioVoice() { DisableSideChain(); }

// Fades and their application ---------------------------------------------------------------------

void AudioVoice::Update(float dt, bool force) {
  clock += dt;
  UpdateFades(portCount, dt, force || volumeDirty);
  volumeDirty = false;
}

void AudioVoice::UpdateFades(uint32_t port, float dt, bool) {
  volume.Update(dt);
  const uint32_t first = port < portCount ? port : 0;
  const uint32_t last = port < portCount ? port + 1 : portCount;
  for (uint32_t i = first; i < last; ++i) {
    ports[i].volume.Update(dt);
    ports[i].panAngle.Update(dt);
  }
}

void AudioVoice::ApplyOutputs(bool force) {
  if (ApplyOutputMatrix(portCount, force || outputsDirty)) outputsDirty = false;
}

bool AudioVoice::ApplyOutputMatrix(uint32_t, bool) { return true; }
plat::xaudio2::Voice* AudioVoice::GetInputVoice(uint32_t) { return nullptr; }
plat::xaudio2::Voice* AudioVoice::GetOutputVoice(uint32_t) { return nullptr; }
bool AudioVoice::CreateNativeVoice() { return true; }
void AudioVoice::DestroyNativeVoice() {}
float AudioVoice::GetInputLevel(uint32_t) { return 0.0f; }
float AudioVoice::GetOutputLevel(int32_t, bool) { return 0.0f; }

void AudioVoice::SetVolume(float value, float fadeTime, int32_t easing) { volume.Start(value, fadeTime, easing); }

float AudioVoice::GetVolume() const { return volume.current; }

void AudioVoice::SetOutputVolume(uint32_t port, float value, float fadeTime, int32_t easing) {
  if (port < portCount) ports[port].volume.Start(value, fadeTime, easing);
}

float AudioVoice::GetOutputVolume(uint32_t port) const { return port < portCount ? ports[port].volume.current : 0.0f; }

int32_t AudioVoice::GetOutputTargetPort(uint32_t port) const {
  return port < portCount ? ports[port].targetInputPort : -1;
}

void AudioVoice::SetOutputPan(uint32_t port, float pan, float fadeTime, int32_t easing) {
  SetOutputPanAngle(port, -std::clamp(pan, -1.0f, 1.0f) * kVoicePi / 2.0f, fadeTime, easing);
}

float AudioVoice::GetOutputPan(uint32_t port) const {
  const float angle = GetOutputPanAngle(port);
  return angle == 0.0f ? 0.0f : std::cos(angle + kVoicePi / 2.0f);
}

bool AudioVoice::SetOutputPanAngle(uint32_t port, float angle, float fadeTime, int32_t easing) {
  if (port >= portCount) return false;
  ports[port].panAngle.Start(angle, fadeTime, easing);
  return true;
}

float AudioVoice::GetOutputPanAngle(uint32_t port) const {
  return port < portCount ? ports[port].panAngle.current : 0.0f;
}

// Side chain and compressor -----------------------------------------------------------------------

bool AudioVoice::EnableSideChain(uint32_t processingStage, uint32_t arg) {
  DisableSideChain();
  if (!sideChainCapable) return true;
  sideChain.reset(new (std::nothrow) AudioSideChainModuleXAudio2(context, name));
  if (sideChain == nullptr) return false;
  return sideChain->Create(processingStage, arg);
}

void AudioVoice::DisableSideChain() {
  if (sideChain == nullptr) return;
  sideChain->Destroy();
  sideChain.reset();
}

plat::xaudio2::Voice* AudioVoice::GetSideChainVoice() { return sideChain != nullptr ? sideChain->GetVoice() : nullptr; }

AudioCompressorModule* AudioVoice::GetCompressor() { return nullptr; }

void AudioVoice::SetCompressorParam(const CompressorParam& param, float fadeTime, int32_t easing) {
  if (AudioCompressorModule* compressor = GetCompressor(); compressor != nullptr) {
    compressor->SetParam(param, fadeTime, easing);
  }
}

bool AudioVoice::GetCompressorParam(CompressorParam* out) {
  const AudioCompressorModule* compressor = GetCompressor();
  if (compressor == nullptr || out == nullptr) return false;
  out->threshold = compressor->threshold.current;
  out->ratio = compressor->ratio.current;
  out->attackTime = compressor->attack.current;
  out->releaseTime = compressor->release.current;
  out->makeUpGain = compressor->makeUpGain.current;
  out->detectionMode = compressor->detectionMode;
  out->sideChain = compressor->sideChain;
  return true;
}

bool AudioVoice::GetCompressorLevel(CompressorMeter* out) {
  AudioCompressorModule* compressor = GetCompressor();
  return compressor != nullptr && compressor->GetMeter(out);
}

void AudioVoice::BypassCompressor() {
  AudioCompressorModule* compressor = GetCompressor();
  if (compressor == nullptr || compressor->enabled == 0) return;
  compressor->enabled = 0;
  compressor->changed = 1;
}

bool AudioVoice::IsCompressorBypassed() {
  const AudioCompressorModule* compressor = GetCompressor();
  return compressor != nullptr && compressor->enabled == 0;
}

void AudioVoice::UpdateCompressor(float dt) {
  AudioCompressorModule* compressor = GetCompressor();
  if (compressor == nullptr || compressor->enabled == 0) return;
  for (Tween<float>* fade : {&compressor->threshold, &compressor->ratio, &compressor->attack, &compressor->release,
                             &compressor->makeUpGain}) {
    if (fade->IsFinished()) continue;
    fade->Update(dt);
    compressor->changed = 1;
  }
}

// Sends ------------------------------------------------------------------------------------------

plat::xaudio2::Result AudioVoice::ApplySends(plat::xaudio2::Voice* nativeVoice, const char*) {
  if (nativeVoice == nullptr) return kErrorNullVoice;
  plat::xaudio2::SendDescriptor sends[kMaxVoiceSends];
  uint32_t count = 0;
  for (uint32_t i = 0; i < std::min(portCount, kMaxVoiceSends); ++i) {
    const OutputPort& port = ports[i];
    if (port.target == nullptr) continue;
    plat::xaudio2::Voice* input = port.target->GetInputVoice(static_cast<uint32_t>(port.targetInputPort));
    if (input != nullptr) {
      sends[count++] = plat::xaudio2::SendDescriptor{0, input};
      continue;
    }
    VRX_LOG(3, "ボイス「%s」port:%d 出力先ボイス(%s)の入力ポート(%d)が見つかりません", name.name, static_cast<int>(i),
            port.target->name.name, static_cast<int>(port.targetInputPort));
    if (port.targetInputPort == 1) {
      VRX_LOG(3, "サイドチェインを想定していた場合は接続先ボイスのサイドチェインが有効になっているか確認してください。");
    }
  }
  const plat::xaudio2::VoiceSends list{count, count > 0 ? sends : nullptr};
  return nativeVoice->SetOutputVoices(&list);
}

plat::xaudio2::Result AudioVoice::ClearSends(plat::xaudio2::Voice* nativeVoice, const char*) {
  if (nativeVoice == nullptr) return kErrorNullVoice;
  const plat::xaudio2::VoiceSends none{0, nullptr};
  return nativeVoice->SetOutputVoices(&none);
}

// Connections and walks ------------------------------------------------------------------------

bool AudioVoice::Connect(int32_t port, float sendVolume, AudioVoice* target, int32_t targetInputPort) {
  if (portCount == 0) return false;
  if (port == -1) {
    for (uint32_t i = 0; i < portCount; ++i) {
      if (ports[i].target == nullptr) {
        port = static_cast<int32_t>(i);
        break;
      }
    }
    if (port == -1) VRX_LOG(3, "ボイス(%s) これ以上ボイスを接続できません。", name.name);
  }
  if (port < 0 || static_cast<uint32_t>(port) >= portCount) {
    VRX_LOG(3, "ボイス(%s) port:%d 出力ポート番号が不正です。", name.name, static_cast<int>(port));
    return false;
  }
  // Only the system voices may reach one target from several ports: the root holds a port for
  // every top-level voice, as a list rather than an audio route.
  if (!system && target != nullptr && !target->system) {
    for (uint32_t i = 0; i < portCount; ++i) {
      if (ports[i].target != target) continue;
      VRX_LOG(3,
              "現在のバージョンではボイス出力先に同一ボイスを複数含めることはできません。(SrcVoice=\"%s\", "
              "OutputPort=%d,%d, TargetVoice=\"%s\")",
              name.name, static_cast<int>(i), static_cast<int>(port), target->name.name);
      return false;
    }
  }
  OutputPort& out = ports[port];
  out.volume = Tween<float>{sendVolume, sendVolume, sendVolume};
  out.target = target;
  out.targetInputPort = targetInputPort;
  return true;
}

bool AudioVoice::FindCycle(AudioVoice** path, uint32_t pathDepth) {
  if (path != nullptr) {
    for (uint32_t i = 0; i < pathDepth && i < kMaxVoicePathDepth; ++i) {
      if (path[i] != this) continue;
      VRX_LOG(3, "ボイス「%s」で循環接続を検出しました", name.name);
      return true;
    }
  }
  if (pathDepth >= kMaxVoicePathDepth) {
    VRX_LOG(3, "ボイス「%s」までの接続経路が長すぎます", name.name);
    return false;
  }
  if (path != nullptr) path[pathDepth] = this;
  bool found = false;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr) found = ports[i].target->FindCycle(path, pathDepth + 1) || found;
  }
  return found;
}

void AudioVoice::ResetDepth() { ResetDepthWithin(0); }

void AudioVoice::ResetDepthWithin(uint32_t steps) {
  if (steps > kVoiceWalkLimit || onCycle) return;
  depth = 0;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr) ports[i].target->ResetDepthWithin(steps + 1);
  }
}

void AudioVoice::AssignDepth(uint32_t minimum) { AssignDepthWithin(minimum, 0); }

void AudioVoice::AssignDepthWithin(uint32_t minimum, uint32_t steps) {
  if (steps > kVoiceWalkLimit || onCycle) return;
  depth = std::max(depth, minimum);
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr) ports[i].target->AssignDepthWithin(depth + 10, steps + 1);
  }
}

uint32_t AudioVoice::CollectVoices(AudioVoice** list, bool includeSystem, uint32_t count) {
  if (list == nullptr || count >= kMaxCollectedVoices) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Walked already: walking it again would add nothing, and never ends on a cycle.
    if (list[i] == this) return 0;
  }
  uint32_t added = 0;
  if (includeSystem || !system) list[count + added++] = this;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr) added += ports[i].target->CollectVoices(list, includeSystem, count + added);
  }
  return added;
}

bool AudioVoice::HasUpstreamUserVoice(const AudioVoice* voice, const AudioVoice* from) {
  return HasUpstreamUserVoiceWithin(voice, from, 0);
}

bool AudioVoice::HasUpstreamUserVoiceWithin(const AudioVoice* voice, const AudioVoice* from, uint32_t steps) {
  if (from == nullptr || voice == from || steps > kVoiceWalkLimit) return false;
  if (!from->system) {
    for (uint32_t i = 0; i < from->portCount; ++i) {
      if (from->ports[i].target == voice && from->ports[i].targetInputPort == 0) return true;
    }
  }
  for (uint32_t i = 0; i < from->portCount; ++i) {
    const AudioVoice* target = from->ports[i].target;
    if (target != nullptr && target != voice && HasUpstreamUserVoiceWithin(voice, target, steps + 1)) return true;
  }
  return false;
}

bool AudioVoice::Reaches(const AudioVoice* voice) const { return ReachesWithin(voice, 0); }

bool AudioVoice::ReachesWithin(const AudioVoice* voice, uint32_t steps) const {
  if (voice == nullptr || steps > kVoiceWalkLimit) return false;
  if (voice == this) return true;
  for (uint32_t i = 0; i < portCount; ++i) {
    if (ports[i].target != nullptr && ports[i].target->ReachesWithin(voice, steps + 1)) return true;
  }
  return false;
}

uint32_t AudioVoice::CollectFlags() const { return CollectFlagsWithin(0); }

uint32_t AudioVoice::CollectFlagsWithin(uint32_t steps) const {
  if (steps > kVoiceWalkLimit) return 0;
  uint32_t collected = system ? 0 : flags;
  for (uint32_t i = 0; i < portCount; ++i) {
    // A side-chain input only measures the sound; its voice's flags do not apply to it.
    if (ports[i].target != nullptr && ports[i].targetInputPort == 0) {
      collected |= ports[i].target->CollectFlagsWithin(steps + 1);
    }
  }
  return collected;
}

void AudioVoice::SortByDepth(AudioVoice** list, uint32_t count) {
  if (list == nullptr || count < 2) return;
  std::sort(list, list + std::min(count, kMaxCollectedVoices),
            [](const AudioVoice* a, const AudioVoice* b) { return a->depth < b->depth; });
}

bool AudioVoice::ApplyPortMatrices(plat::xaudio2::Voice* from, uint32_t port, bool force) {
  if (from == nullptr || context == nullptr) return false;
  const uint32_t channels = context->channelCount;
  if (channels == 0 || channels > plat::xaudio2::kMaxChannels) return false;
  const uint32_t first = port < portCount ? port : 0;
  const uint32_t last = port < portCount ? port + 1 : portCount;
  float matrix[plat::xaudio2::kMaxChannels * plat::xaudio2::kMaxChannels];
  bool applied = false;
  for (uint32_t i = first; i < last; ++i) {
    OutputPort& out = ports[i];
    if (out.target == nullptr) continue;
    const float wanted = out.volume.current * volume.current;
    if (!force && out.appliedVolume == wanted && out.appliedPanAngle == out.panAngle.current) continue;
    out.appliedVolume = wanted;
    out.appliedPanAngle = out.panAngle.current;
    const float gain = std::isnan(wanted) ? 0.0f : std::clamp(wanted, 0.0f, 4.0f);
    const float side = std::sin(out.panAngle.current);
    BuildOutputMatrix(matrix, channels, (1.0f + side) * gain, (1.0f - side) * gain, channels);
    plat::xaudio2::Voice* input = out.target->GetInputVoice(static_cast<uint32_t>(out.targetInputPort));
    if (input == nullptr) continue;
    if (plat::xaudio2::Succeeded(
            from->SetOutputMatrix(input, channels, channels, matrix, ContextOperationSet(context)))) {
      applied = true;
    }
  }
  return applied;
}

float AudioVoice::ScaleOutputLevel(float level, int32_t port, bool raw) const {
  if (port != -1) level *= port >= 0 ? GetOutputVolume(static_cast<uint32_t>(port)) : 0.0f;
  return raw ? level : level * GetVolume();
}

// Level matrices ---------------------------------------------------------------------------------

uint32_t AudioVoice::BuildOutputMatrix(float* out, uint32_t destinationChannels, float left, float right,
                                       uint32_t sourceChannels) {
  if (out == nullptr || destinationChannels == 0 || sourceChannels == 0) return 0;
  // Channels beyond the first two neither send nor receive.
  const uint32_t d = destinationChannels, s = sourceChannels;
  std::fill(out, out + d * s, 0.0f);
  if (s == 1 && d == 1) {
    out[0] = (left + right) / 2.0f;
  } else if (s == 1) {
    out[0] = left;
    out[1] = right;
  } else if (d == 1) {
    out[0] = left / 2.0f;
    out[1] = right / 2.0f;
  } else {
    out[0] = left;
    out[s + 1] = right;
  }
  return d * s;
}

uint32_t AudioVoice::BuildPanMatrix(float* out, uint32_t destinationChannels, uint32_t sourceChannels,
                                    float volume, float gain, float angle, float blend) {
  if (angle == 0.0f) {
    const float level = volume * gain;
    return BuildOutputMatrix(out, destinationChannels, level, level, sourceChannels);
  }
  float left = (1.0f + std::cos(angle - kVoicePi / 2.0f)) * volume;
  float right = (1.0f + std::cos(angle + kVoicePi / 2.0f)) * volume;
  blend = std::clamp(blend, 0.0f, 1.0f);
  if (blend != 1.0f) {
    left = volume + (left - volume) * blend;
    right = volume + (right - volume) * blend;
  }
  return BuildOutputMatrix(out, destinationChannels, left * gain, right * gain, sourceChannels);
}

float AudioVoice::ReadMeterLevel(plat::xaudio2::Voice* nativeVoice, uint32_t channels, uint32_t effectIndex,
                                 uint32_t meterKind) {
  if (nativeVoice == nullptr) return 0.0f;
  float peaks[plat::xaudio2::kXapoMaxChannels] = {};
  float rms[plat::xaudio2::kXapoMaxChannels] = {};
  const uint32_t count = std::min(channels, plat::xaudio2::kXapoMaxChannels);
  plat::xaudio2::VolumeMeterLevels levels;
  levels.peakLevels = peaks;
  levels.rmsLevels = rms;
  levels.channelCount = count;
  if (plat::xaudio2::Failed(nativeVoice->GetEffectParameters(effectIndex, &levels, sizeof(levels)))) return 0.0f;
  if (meterKind == 0 || meterKind == 1) {
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) largest = std::max(largest, peaks[i]);
    return largest;
  }
  if (meterKind == 2) {
    if (count == 0) return 0.0f;
    if (count == 1) return rms[0];
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) sum += rms[i] * rms[i];
    return std::sqrt(sum / static_cast<float>(count));
  }
  return 0.0f;
}

}  // namespace vrx::audio
