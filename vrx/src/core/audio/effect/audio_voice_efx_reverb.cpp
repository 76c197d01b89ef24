/*
 * Makes the reverb effect and translates the voice's I3DL2 record into the effect's own units.
 * SetReverbParam only stores the record and marks it changed; the voice's next apply passes it to
 * Apply, which converts the whole record afresh. The effect exists from Create, called while the
 * native voice is built, until Destroy.
 */
#include "core/audio/effect/audio_voice_efx_reverb.h"

#include <algorithm>
#include <new>
#include <cmath>

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_module.h"

namespace vrx::audio {
namespace {

// 8 plus the eighth-steps of 4 log10(ratio), truncated, kept within 0..8.
uint8_t ReverbEqGain(float scaledLog) {
  // With -8 as the first argument, std::max also yields -8 for a NaN, so a ratio of zero or below
  // ends at gain 0 and the cast stays in range.
  const float steps = std::max(-8.0f, std::trunc(scaledLog));
  return static_cast<uint8_t>(std::min(8.0f, 8.0f + steps));
}

// Millibels as the whole number the conversion takes, in decibels.
float ReverbMillibelsToDecibels(float millibels) {
  // The upper bound is the largest float below 2^31, which keeps the cast defined. The fraction is
  // dropped before dividing: -1250.7 becomes -1250, then -12.5 dB.
  return static_cast<float>(static_cast<int32_t>(std::clamp(millibels, -2147483648.0f, 2147483520.0f))) / 100.0f;
}

}  // namespace

bool AudioReverbModuleXAudio2::Create() {
  // Releases an earlier effect first, so that creating again does not leak its reference.
  Destroy();
  const auto create =
      plat::xaudio2::EntryAs<plat::xaudio2::CreateReverbProc>(FindEffectFactory(plat::xaudio2::kOrdinalCreateReverb));
  if (create == nullptr || plat::xaudio2::Failed(create(&effect_))) {
    effect_ = nullptr;
    VRX_LOG(3, "EFXリバーブモジュール XAPOの作成に失敗しました");
    return false;
  }
  return true;
}

void AudioReverbModuleXAudio2::Destroy() {
  if (effect_ != nullptr) effect_->Release();
  effect_ = nullptr;
}

plat::xaudio2::ReverbParameters AudioReverbModuleXAudio2::ConvertReverb(const ReverbParam& param) {
  plat::xaudio2::ReverbParameters out;
  out.wetDryMix = 100.0f;
  // Seconds become whole milliseconds: 0.25 gives 250, while 0 is raised to 1 and 0.5 is cut to
  // 299.
  out.reflectionsDelay = static_cast<uint32_t>(std::clamp(param.reflectionsDelay * 1000.0f, 1.0f, 299.0f));
  out.reverbDelay = static_cast<uint8_t>(std::clamp(param.reverbDelay * 1000.0f, 0.0f, 84.0f));
  out.rearDelay = 20;
  out.sideDelay = 5;
  out.positionLeft = 6;
  out.positionRight = 6;
  out.positionMatrixLeft = 27;
  out.positionMatrixRight = 27;
  // Percent to sixteen steps, truncated: 50 gives 7.5, stored as 7.
  const uint8_t diffusion = static_cast<uint8_t>(std::clamp(param.diffusion * 15.0f / 100.0f, 0.0f, 15.0f));
  out.earlyDiffusion = diffusion;
  out.lateDiffusion = diffusion;
  out.lowEqCutoff = 4;
  out.highEqCutoff = 6;
  out.roomFilterFreq = param.hfReference;
  out.roomFilterMain = ReverbMillibelsToDecibels(param.room);
  out.roomFilterHf = ReverbMillibelsToDecibels(param.roomHF);
  out.reflectionsGain = ReverbMillibelsToDecibels(param.reflections);
  out.reverbGain = ReverbMillibelsToDecibels(param.reverb);
  out.density = param.density;
  out.roomSize = 100.0f;
  out.disableLateField = 0;
  // The EQ gains computed here only cut, with 8 as the top, so the longer-lasting band sets
  // decayTime and the other is lowered. Ratio 2 with a 1.5 s decay gives 3 s and low gain 7 (-4
  // log10 2 is -1.2, truncated to -1); ratio 0.5 keeps 1.5 s and gives high gain 7. At ratio 1
  // both gains are 8, so the branches meet.
  if (param.decayHFRatio >= 1.0f) {
    out.lowEqGain = ReverbEqGain(-4.0f * std::log10(param.decayHFRatio));
    out.highEqGain = 8;
    out.decayTime = param.decayTime * param.decayHFRatio;
  } else {
    out.lowEqGain = 8;
    out.highEqGain = ReverbEqGain(4.0f * std::log10(param.decayHFRatio));
    out.decayTime = param.decayTime;
  }
  return out;
}

void AudioReverbModuleXAudio2::Apply(const VoiceContext& context, const EffectSlot& slot, bool on,
                                     const ReverbParam& reverb) {
  static constexpr EfxEffectMessages kMessages{"EFXリバーブモジュール パラメータの設定に失敗しました",
                                               "EFXリバーブモジュール エフェクトの有効化に失敗しました",
                                               "EFXリバーブモジュール エフェクトの無効化に失敗しました"};
  const plat::xaudio2::ReverbParameters parameters = ConvertReverb(reverb);
  ApplyEfxEffect(context, slot, effect_, on, &parameters, sizeof(parameters), kMessages);
}

// The voice ----------------------------------------------------------------------------------------

namespace {
constexpr EfxVoiceMessages kEfxReverbMessages{
    "EFXリバーブボイス(%s) ボイスの作成に失敗しました", "EFXリバーブボイス(%s) ボリュームメーター(Input)の作成に失敗しました",
    "EFXリバーブボイス(%s) ボリュームメーター(Output)の作成に失敗しました",
    "EFXリバーブボイス(%s) エフェクトチェインの接続に失敗しました", "EFXリバーブボイス(%s) ボイスの接続に失敗しました",
    "AudioEfxReverbVoice"};
}  // namespace

AudioEfxReverbVoiceXAudio2::AudioEfxReverbVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioEfxVoiceXAudio2(context, portCount, name, kEfxReverbMessages) {
  // If this allocation fails, effect stays null: SetReverbParam returns null and CreateNativeVoice
  // fails.
  effect.reset(new (std::nothrow) AudioReverbModuleXAudio2());
}

}  // namespace vrx::audio
