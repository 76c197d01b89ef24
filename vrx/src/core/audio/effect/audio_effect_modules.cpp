/*
 * Carries parameter records into XAudio2 for the side-chain input, the compressor and the voice
 * filter, and gives the EFX voices their shared effect helpers. Setters only move fades and raise
 * a changed flag; the mixer hears of it when Apply reads the current values and sends them to a
 * native voice. Parameter, enable and volume calls share the operation set derived from the
 * context, so deferred changes take effect together at the commit. The native Create methods first
 * call Destroy, so they can be repeated on the same module.
 */
#include "core/audio/effect/audio_effect_modules.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"
#include "platform/xaudio2/xaudio2_xapo.h"

namespace vrx::audio {

uint32_t ContextOperationSet(const VoiceContext* context) {
  // A null context counts as not deferred, so its calls take effect at once.
  return context != nullptr && context->deferred ? 1u : plat::xaudio2::kCommitNow;
}

plat::xaudio2::ModuleProc FindEffectFactory(uint16_t ordinal) {
  const plat::xaudio2::ModuleHandle module =
      plat::xaudio2::LoadModule(plat::xaudio2::kLibraryName, plat::xaudio2::kLoadFromSystemFolder);
  return module != 0 ? plat::xaudio2::FindEntryByOrdinal(module, ordinal) : nullptr;
}

plat::xaudio2::Xapo* CreateVolumeMeterEffect() {
  const auto create = plat::xaudio2::EntryAs<plat::xaudio2::CreateVolumeMeterProc>(
      FindEffectFactory(plat::xaudio2::kOrdinalCreateVolumeMeter));
  plat::xaudio2::Xapo* meter = nullptr;
  // The entry is tested before it is called, so a missing library or ordinal gives null just as a
  // failed creation does.
  if (create == nullptr || plat::xaudio2::Failed(create(&meter))) return nullptr;
  return meter;
}

// Works on the caller's own pointer, so a second call finds null and releases nothing twice.
void ReleaseEffect(plat::xaudio2::Xapo** effect) {
  if (*effect != nullptr) (*effect)->Release();
  *effect = nullptr;
}

void DestroyNativeVoiceAndSends(plat::xaudio2::Voice** voice) {
  if (*voice == nullptr) return;
  const plat::xaudio2::VoiceSends none{0, nullptr};
  (*voice)->SetOutputVoices(&none);
  (*voice)->DestroyVoice();
  *voice = nullptr;
}

void ApplyEfxEffect(const VoiceContext& context, const EffectSlot& slot, plat::xaudio2::Xapo* effect, bool enabled,
                    const void* parameters, uint32_t bytes, const EfxEffectMessages& messages) {
  // Without a voice nothing is sent or remembered here, so the state has to be applied again once
  // a voice exists.
  if (slot.voice == nullptr) return;
  const uint32_t set = ContextOperationSet(&context);
  if (!enabled) {
    if (plat::xaudio2::Failed(slot.voice->DisableEffect(slot.effectIndex, set))) VRX_LOG(3, "%s", messages.disable);
    // A disabled XAudio2 effect passes its input through, so the voice is also muted; otherwise
    // the unprocessed signal would be heard.
    slot.voice->SetVolume(0.0f, set);
    return;
  }
  // The reset goes straight to the effect and does not wait for a deferred operation set, unlike
  // the calls below.
  if (effect != nullptr) effect->Reset();
  if (plat::xaudio2::Failed(slot.voice->SetEffectParameters(slot.effectIndex, parameters, bytes, set))) {
    VRX_LOG(3, "%s", messages.parameters);
  }
  if (plat::xaudio2::Failed(slot.voice->EnableEffect(slot.effectIndex, set))) VRX_LOG(3, "%s", messages.enable);
  // The voice is opened even if a call above failed, since failures are only logged.
  slot.voice->SetVolume(1.0f, set);
}

// Side chain -----------------------------------------------------------------------------------

bool AudioSideChainModuleXAudio2::Create(uint32_t stage, uint32_t) {
  Destroy();
  processingStage = stage;
  if (context == nullptr || context->device == nullptr) return false;
  auto* engine = static_cast<plat::xaudio2::Engine*>(context->device);
  // An empty send list differs from a null one: with null, XAudio2 would route the voice to the
  // mastering voice and the side-chain signal would become audible.
  const plat::xaudio2::VoiceSends none{0, nullptr};
  if (plat::xaudio2::Failed(
          engine->CreateSubmixVoice(&voice_, context->channelCount, context->sampleRate, 0, stage, &none, nullptr))) {
    voice_ = nullptr;
    VRX_LOG(3, "サイドチェインモジュール(%s) ボイスの作成に失敗しました", name.name);
    return false;
  }
  const auto createMeter = plat::xaudio2::EntryAs<plat::xaudio2::CreateVolumeMeterProc>(
      FindEffectFactory(plat::xaudio2::kOrdinalCreateVolumeMeter));
  if (createMeter == nullptr || plat::xaudio2::Failed(createMeter(&meter_))) {
    // Cleared so that Destroy does not release a pointer left by a failed call.
    meter_ = nullptr;
    VRX_LOG(3, "サイドチェインモジュール(%s) ボリュームメーターの作成に失敗しました", name.name);
    return false;
  }
  // The meter is the only effect, so it sits at index 0, the default of
  // EffectSlot::sideChainMeterIndex, and it runs from the start.
  const plat::xaudio2::EffectDescriptor descriptor{meter_, true, context->channelCount};
  const plat::xaudio2::EffectChain chain{1, &descriptor};
  if (plat::xaudio2::Failed(voice_->SetEffectChain(&chain))) {
    VRX_LOG(3, "サイドチェインモジュール(%s) エフェクトチェインの設定に失敗しました", name.name);
    return false;
  }
  return true;
}

void AudioSideChainModuleXAudio2::Destroy() {
  // XAudio2 holds its own reference to effects in a chain, so dropping this one first does not
  // take the meter from a live voice.
  if (meter_ != nullptr) meter_->Release();
  meter_ = nullptr;
  if (voice_ != nullptr) voice_->DestroyVoice();
  voice_ = nullptr;
}

plat::xaudio2::Voice* AudioSideChainModuleXAudio2::GetVoice() { return voice_; }

// Compressor -----------------------------------------------------------------------------------

void AudioCompressorModule::SetParam(const CompressorParam& param, float fadeTime, int32_t easing) {
  // Fades and values are paired by index, so both arrays must keep the same order.
  Tween<float>* fades[5] = {&threshold, &ratio, &attack, &release, &makeUpGain};
  const float values[5] = {param.threshold, param.ratio, param.attackTime, param.releaseTime, param.makeUpGain};
  // Must be read before enabled is set below, or the first SetParam would fade in from the initial
  // values instead of taking the new ones at once.
  const bool fade = enabled != 0 && fadeTime > 0.0f;
  for (int i = 0; i < 5; ++i) {
    if (fade) {
      fades[i]->Start(values[i], fadeTime, easing);
    } else {
      fades[i]->Set(values[i]);
    }
  }
  enabled = 1;
  detectionMode = param.detectionMode;
  sideChain = param.sideChain;
  changed = 1;
}

void AudioCompressorModule::Update(const EffectSlot& slot, bool force) {
  // One SetParam buys one Apply. While a fade is moving, the caller has to force the update, or
  // the later values do not reach the voice.
  if (!force && changed == 0) return;
  Apply(slot);
  changed = 0;
}

bool AudioCompressorModuleXAudio2::Create() {
  Destroy();
  if (context == nullptr || context->device == nullptr) return false;
  compressor_ = new (std::nothrow) XapoCompressor();
  if (compressor_ == nullptr) {
    VRX_LOG(3, "コンプレッサモジュール(%s) コンプレッサの作成に失敗しました", name.name);
    return false;
  }
  compressor_->Initialize(nullptr, 0);
  return true;
}

void AudioCompressorModuleXAudio2::Destroy() {
  // Released rather than deleted, because an effect chain may still hold a reference to the
  // compressor.
  if (compressor_ != nullptr) compressor_->Release();
  compressor_ = nullptr;
}

plat::xaudio2::Xapo* AudioCompressorModuleXAudio2::GetEffect() { return compressor_; }

bool AudioCompressorModuleXAudio2::GetMeter(CompressorMeter* out) {
  if (compressor_ == nullptr || out == nullptr) return false;
  *out = compressor_->GetMeter();
  return true;
}

void AudioCompressorModuleXAudio2::Apply(const EffectSlot& slot) {
  if (slot.voice == nullptr || context == nullptr) return;
  XapoCompressorParams block;
  block.enabled = enabled;
  block.sideChain = sideChain;
  block.rms = detectionMode == 1 ? 1 : 0;
  // Clamped in decibels before the conversion: a threshold of 6 dB is sent as 0 dB, one of -120 dB
  // as -100 dB.
  block.threshold = DecibelsToGain(std::clamp(threshold.current, -100.0f, 0.0f));
  // A ratio of 1 leaves the level unchanged; the lower bound also keeps zero and negative ratios
  // out of the block.
  block.ratio = std::clamp(ratio.current, 1.0f, 100.0f);
  block.attackTime = std::clamp(attack.current, 0.0f, 10.0f);
  block.releaseTime = std::clamp(release.current, 0.0f, 10.0f);
  block.makeUpGain = DecibelsToGain(std::clamp(makeUpGain.current, 0.0f, 30.0f));
  if (sideChain != 0) {
    block.sideChainVoice = slot.sideChainVoice;
    block.sideChainChannels = context->channelCount;
    block.sideChainMeterIndex = static_cast<int32_t>(slot.sideChainMeterIndex);
    // This only logs; the block is still sent, with the side-chain flag set and a null voice.
    if (enabled != 0 && slot.sideChainVoice == nullptr) {
      VRX_LOG(2, "ボイス(%s) のサイドチェインが有効化されていません。", name.name);
    }
  }
  const uint32_t set = ContextOperationSet(context);
  // Parameters go before the enabling, so that the effect does not start on an older block.
  if (plat::xaudio2::Failed(slot.voice->SetEffectParameters(slot.effectIndex, &block, sizeof(block), set))) {
    VRX_LOG(3, "コンプレッサモジュール パラメータの設定に失敗しました");
  }
  if (enabled != 0) {
    if (plat::xaudio2::Failed(slot.voice->EnableEffect(slot.effectIndex, set))) {
      VRX_LOG(3, "コンプレッサモジュール エフェクトの有効化に失敗しました");
    }
  } else if (plat::xaudio2::Failed(slot.voice->DisableEffect(slot.effectIndex, set))) {
    VRX_LOG(3, "コンプレッサモジュール エフェクトの無効化に失敗しました");
  }
}

// Filter ----------------------------------------------------------------------------------------

float AudioFilterModule::GetMaxFrequency(float sampleRate) const { return std::floor(sampleRate) / 6.0f; }

void AudioFilterModule::SetParam(const FilterParam& param, float fadeTime, int32_t easing) {
  // Same kind: both fades start from the present values, even halfway through a release.
  if (enabled != 0 && param.kind == kind) {
    cutoff.Start(param.cutoff, fadeTime, easing);
    q.Start(param.q, fadeTime, easing);
  } else if (enabled != 0) {
    kind = param.kind;
    cutoff.Set(param.cutoff);
    q.Set(param.q);
  } else {
    enabled = 1;
    kind = param.kind;
    // A kind above notch still enables the module but leaves cutoff and Q as they were.
    if (kind <= kFilterNotch) {
      // From neutral: an open low-pass or high-pass, so that the filter fades in.
      if (kind == kFilterLowPass) {
        // Set comes before Start because the fade runs from the current value: a 500 Hz low-pass
        // over 2 s sweeps down from 10000 Hz.
        cutoff.Set(10000.0f);
      } else if (kind == kFilterHighPass) {
        cutoff.Set(0.0f);
      } else {
        // Band-pass and notch have no neutral cutoff, so they sit on the target at once and only Q
        // fades.
        cutoff.Set(param.cutoff);
      }
      cutoff.Start(param.cutoff, fadeTime, easing);
      q.Set(1.0f);
      q.Start(param.q, fadeTime, easing);
    }
  }
  changed = 1;
  // Cancels a release in progress, so the filter is not switched off when the new fades end.
  disabling = 0;
}

void AudioFilterModule::Release(float fadeTime, int32_t easing) {
  if (enabled == 0) return;
  changed = 1;
  // Zero, negative and vanishingly short times all count as no fade.
  if (fadeTime <= 1.1920929e-7f) {
    enabled = 0;
    disabling = 0;
    return;
  }
  // The module stays enabled while it fades out, so the filter keeps being heard until the fades
  // end.
  disabling = 1;
  if (kind > kFilterNotch) return;
  if (kind == kFilterLowPass) {
    cutoff.Start(10000.0f, fadeTime, easing);
  } else if (kind == kFilterHighPass) {
    cutoff.Start(0.0f, fadeTime, easing);
  }
  q.Start(1.0f, fadeTime, easing);
}

void AudioFilterModuleXAudio2::Apply(plat::xaudio2::Voice* voice, bool on, uint32_t filterKind, float frequency,
                                     float filterQ) {
  if (context == nullptr || voice == nullptr) return;
  plat::xaudio2::FilterParameters parameters;
  if (on) {
    switch (filterKind) {
      case kFilterHighPass:
        parameters.type = plat::xaudio2::FilterType::HighPass;
        break;
      case kFilterBandPass:
        parameters.type = plat::xaudio2::FilterType::BandPass;
        break;
      case kFilterNotch:
        parameters.type = plat::xaudio2::FilterType::Notch;
        break;
      default:
        parameters.type = plat::xaudio2::FilterType::LowPass;
        break;
    }
    const float rate = static_cast<float>(context->sampleRate);
    // The lower bound is applied last. At 48000 Hz the upper bound is 8000 Hz, so a cutoff of
    // 10000 Hz is used as 8000.
    const float f = std::max(GetMinFrequency(), std::min(frequency, GetMaxFrequency(rate)));
    // XAudio2 wants 2*sin(pi*f/rate) rather than Hz. It reaches 1 at a sixth of the rate, hence
    // GetMaxFrequency; 1000 Hz at 48000 Hz gives about 0.131.
    parameters.frequency = std::clamp(2.0f * std::sin(3.14159265f * f / rate), 0.0f, 0.9999f);
    // Q 0.8 gives 1.25 and Q 4 gives 1. Q 0.5 would give 2 but is cut to 1.5, so values below
    // about 0.67 all sound alike.
    parameters.oneOverQ = std::clamp(1.0f / std::max(0.5f, std::min(filterQ, 1.0f)), 0.01f, 1.5f);
  } else {
    // XAudio2 treats a low-pass at 1.0 and 1.0 as a bypass. An enabled filter stays just short of
    // it through the 0.9999 cap.
    parameters.type = plat::xaudio2::FilterType::LowPass;
    parameters.frequency = 1.0f;
    parameters.oneOverQ = 1.0f;
  }
  // XAudio2 accepts this only on a voice that was created with filter use enabled.
  voice->SetFilterParameters(&parameters, ContextOperationSet(context));
}

}  // namespace vrx::audio
