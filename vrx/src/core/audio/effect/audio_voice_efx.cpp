/*
 * Builds the native submix voice of an EFX voice in two steps: CreateVoice makes it without
 * outputs, then Finish installs the effect chain and connects it. Finish needs a successful
 * CreateVoice before it, as it uses the voice unchecked. A failure in either returns false and
 * leaves what was made to Destroy.
 */
#include "core/audio/effect/audio_voice_efx.h"

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

bool EfxNativeVoice::CreateVoice(AudioVoice& owner, const EfxVoiceMessages& messages) {
  Destroy();
  const VoiceContext* context = owner.context;
  if (context == nullptr || context->device == nullptr) return false;
  auto* engine = static_cast<plat::xaudio2::Engine*>(context->device);
  const plat::xaudio2::VoiceSends none{0, nullptr};
  // One stage above the depth passed to EnableSideChain; XAudio2 processes lower stages first.
  if (plat::xaudio2::Failed(engine->CreateSubmixVoice(&voice_, context->channelCount, context->sampleRate, 0,
                                                      owner.depth + 1, &none, nullptr))) {
    voice_ = nullptr;
    VRX_LOG(3, messages.createVoice, owner.name.name);
    return false;
  }
  return true;
}

bool EfxNativeVoice::Finish(AudioVoice& owner, plat::xaudio2::Xapo* effect, plat::xaudio2::Xapo* compressor,
                            const EfxVoiceMessages& messages) {
  inputMeter_ = CreateVolumeMeterEffect();
  if (inputMeter_ == nullptr) {
    VRX_LOG(3, messages.inputMeter, owner.name.name);
    return false;
  }
  outputMeter_ = CreateVolumeMeterEffect();
  if (outputMeter_ == nullptr) {
    VRX_LOG(3, messages.outputMeter, owner.name.name);
    return false;
  }
  const uint32_t channels = owner.context->channelCount;
  // The order fixes the chain indices: input meter 0, effect 1, compressor 2, output meter 3. The
  // meter index constants and the slots' effect indices must agree with it. Effect and compressor
  // start disabled until they are applied.
  const plat::xaudio2::EffectDescriptor effects[] = {
      {inputMeter_, true, channels}, {effect, false, channels}, {compressor, false, channels}, {outputMeter_, true, channels}};
  const plat::xaudio2::EffectChain chain{4, effects};
  if (plat::xaudio2::Failed(voice_->SetEffectChain(&chain))) {
    VRX_LOG(3, messages.chain, owner.name.name);
    return false;
  }
  if (!owner.EnableSideChain(owner.depth, 0)) return false;
  // Connected last, so a voice whose setup failed earlier has fed nothing.
  if (plat::xaudio2::Failed(owner.ApplySends(voice_, messages.sendsLabel))) {
    VRX_LOG(3, messages.connect, owner.name.name);
    return false;
  }
  return true;
}

void EfxNativeVoice::Destroy() {
  // The helper clears only this local base-class pointer, so the member is cleared separately.
  plat::xaudio2::Voice* voice = voice_;
  DestroyNativeVoiceAndSends(&voice);
  voice_ = nullptr;
  ReleaseEffect(&inputMeter_);
  ReleaseEffect(&outputMeter_);
}

plat::xaudio2::Voice* EfxNativeVoice::GetVoice() const { return voice_; }

float EfxNativeVoice::ReadInputLevel(const VoiceContext* context) const {
  // Before Finish has made the meter the level reads as silence.
  if (inputMeter_ == nullptr || context == nullptr) return 0.0f;
  return AudioVoice::ReadMeterLevel(voice_, context->channelCount, kEfxInputMeterIndex, 1);
}

float EfxNativeVoice::ReadOutputLevel(const VoiceContext* context) const {
  if (outputMeter_ == nullptr || context == nullptr) return 0.0f;
  return AudioVoice::ReadMeterLevel(voice_, context->channelCount, kEfxOutputMeterIndex, 1);
}

}  // namespace vrx::audio
