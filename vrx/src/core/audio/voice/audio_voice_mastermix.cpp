/*
 * Keeps a requested and an applied state for the master mix ports and turns them, with the faded
 * volumes, into one native volume per submix voice. EnablePort and MutePort only write the
 * request; ApplyOutputMatrix compares it with the applied state, sends the gain and records the
 * state once the native call succeeds. CreateNativeVoice has to run before an apply has voices to
 * work on, and DestroyNativeVoice forgets the applied states, so that new voices are sent
 * everything again.
 */
#include "core/audio/voice/audio_voice_mastermix.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

AudioMasterMixVoice::AudioMasterMixVoice(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioVoice(context, portCount, name) {
  kind = kVoiceKindMasterMix;
  ResetPortStates();
}

void AudioMasterMixVoice::ResetPortStates() {
  for (uint32_t i = 0; i < kMasterMixPortCount; ++i) {
    requested[i] = kPortStateMuted;
    applied[i] = kPortStateNone;
  }
}

void AudioMasterMixVoice::EnablePort(uint32_t port) {
  if (port < kMasterMixPortCount) requested[port] = kPortStateOn;
}

void AudioMasterMixVoice::MutePort(uint32_t port) {
  if (port < kMasterMixPortCount) requested[port] = kPortStateMuted;
}

// Reads the applied state, so after EnablePort it stays false until an apply has succeeded; a bad
// port is neither enabled nor muted.
bool AudioMasterMixVoice::IsPortEnabled(uint32_t port) const {
  return port < kMasterMixPortCount && applied[port] == kPortStateOn;
}

bool AudioMasterMixVoice::IsPortMuted(uint32_t port) const {
  return port < kMasterMixPortCount && applied[port] == kPortStateMuted;
}

void AudioMasterMixVoice::InvalidatePorts() {
  // A request is either muted or on, never none, so each port then counts as changed in
  // ApplyOutputMatrix.
  for (int32_t& state : applied) state = kPortStateNone;
}

// Native voices ------------------------------------------------------------------------------------

AudioMasterMixVoiceXAudio2::AudioMasterMixVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioMasterMixVoice(context, portCount, name) {}

AudioMasterMixVoiceXAudio2::~AudioMasterMixVoiceXAudio2() { DestroyNativeVoice(); }

bool AudioMasterMixVoiceXAudio2::CreateNativeVoice() {
  DestroyNativeVoice();
  // The trailing () clears the arrays, so after a failure halfway the entries not reached are
  // null.
  voices_.reset(new (std::nothrow) plat::xaudio2::SubmixVoice*[portCount]());
  meters_.reset(new (std::nothrow) plat::xaudio2::Xapo*[portCount]());
  if (voices_ == nullptr || meters_ == nullptr) {
    voices_.reset();
    meters_.reset();
    return false;
  }
  // Set before anything is created, so that DestroyNativeVoice also walks a partly filled array.
  voiceCount_ = portCount;
  if (context == nullptr || context->device == nullptr) return false;
  auto* engine = static_cast<plat::xaudio2::Engine*>(context->device);
  const plat::xaudio2::SendDescriptor toMaster{0, static_cast<plat::xaudio2::Voice*>(context->masteringVoice)};
  bool result = true;
  bool metersFailed = false;
  for (uint32_t i = 0; i < portCount; ++i) {
    // An empty list differs from a null one: XAudio2 sends a voice created with a null list to the
    // mastering voice, while a count of 0 leaves it without output. Port 8 gets 1 send, port 9
    // none.
    const plat::xaudio2::VoiceSends sends{i <= kMasterMixLastPadPort ? 1u : 0u, &toMaster};
    if (plat::xaudio2::Failed(engine->CreateSubmixVoice(&voices_[i], context->channelCount, context->sampleRate, 0,
                                                        depth, &sends, nullptr))) {
      voices_[i] = nullptr;
      VRX_LOG(3, "マスターミックスボイス(%s) port:%d ボイスの作成に失敗しました", name.name, static_cast<int>(i));
      return false;
    }
    // A meter failure makes the result false but does not stop the loop: the remaining ports still
    // get voices, just no meters.
    if (metersFailed) continue;
    meters_[i] = CreateVolumeMeterEffect();
    if (meters_[i] == nullptr) {
      VRX_LOG(3, "マスターミックスボイス(%s) ボリュームメーター(Output)の作成に失敗しました", name.name);
      metersFailed = true;
      result = false;
      continue;
    }
    const plat::xaudio2::EffectDescriptor meter{meters_[i], true, context->channelCount};
    const plat::xaudio2::EffectChain chain{1, &meter};
    if (plat::xaudio2::Failed(voices_[i]->SetEffectChain(&chain))) {
      VRX_LOG(3, "マスターミックスボイス(%s) エフェクトチェインの接続に失敗しました", name.name);
      ReleaseEffect(&meters_[i]);
      metersFailed = true;
      result = false;
    }
  }
  return result;
}

void AudioMasterMixVoiceXAudio2::DestroyNativeVoice() {
  for (uint32_t i = 0; i < voiceCount_; ++i) {
    if (meters_ != nullptr) ReleaseEffect(&meters_[i]);
    plat::xaudio2::Voice* voice = voices_ != nullptr ? voices_[i] : nullptr;
    DestroyNativeVoiceAndSends(&voice);
  }
  voices_.reset();
  meters_.reset();
  voiceCount_ = 0;
  InvalidatePorts();
}

bool AudioMasterMixVoiceXAudio2::ApplyOutputMatrix(uint32_t port, bool force) {
  const uint32_t count = std::min(portCount, voiceCount_);
  const uint32_t first = port < count ? port : 0;
  const uint32_t last = port < count ? port + 1 : count;
  bool result = false;
  for (uint32_t i = first; i < last; ++i) {
    if (voices_[i] == nullptr) continue;
    OutputPort& out = ports[i];
    const float wanted = out.volume.current * volume.current;
    const int32_t state = i < kMasterMixPortCount ? requested[i] : kPortStateMuted;
    const bool stateChanged = i < kMasterMixPortCount && state != applied[i];
    // A muted port still records its volume here, which is harmless to a later unmute because the
    // state change alone forces a send.
    if (!force && !stateChanged && out.appliedVolume == wanted && out.appliedPanAngle == out.panAngle.current) continue;
    out.appliedVolume = wanted;
    out.appliedPanAngle = out.panAngle.current;
    float gain = 0.0f;
    if (state == kPortStateOn) {
      // NaN is caught first because std::clamp would pass it through. With port volume 0.5 and
      // master volume 0.8 the gain is 0.4; on pad port 6 it becomes about 0.142.
      gain = std::isnan(wanted) ? 0.0f : std::clamp(wanted, 0.0f, 4.0f);
      if (i >= kMasterMixFirstPadPort && i <= kMasterMixLastPadPort) gain *= kMasterMixPadGain;
    }
    if (plat::xaudio2::Failed(voices_[i]->SetVolume(gain, ContextOperationSet(context)))) continue;
    // Recorded only after success, so a failed state change is tried again at the next apply.
    if (i < kMasterMixPortCount) applied[i] = state;
    result = true;
  }
  return result;
}

plat::xaudio2::Voice* AudioMasterMixVoiceXAudio2::GetInputVoice(uint32_t inputPort) {
  return inputPort < voiceCount_ ? voices_[inputPort] : nullptr;
}

plat::xaudio2::Voice* AudioMasterMixVoiceXAudio2::GetOutputVoice(uint32_t port) { return GetInputVoice(port); }

float AudioMasterMixVoiceXAudio2::GetOutputLevel(int32_t port, bool) {
  if (port < 0 || static_cast<uint32_t>(port) >= voiceCount_ || meters_[port] == nullptr || context == nullptr) {
    return 0.0f;
  }
  // XAudio2 applies a submix voice's volume ahead of its effect chain, so the peak already
  // contains the gain and `raw` makes no difference.
  return ReadMeterLevel(voices_[port], context->channelCount, 0, 1);
}

}  // namespace vrx::audio
