/*
 * Runs the echo effect of the EFX delay voice on XAudio2. Setters only store parameters and mark
 * the effect as changed; ApplyOutputMatrix later passes them to the native effect, once a native
 * voice exists. The voice owns the effect and compressor modules, while native_ holds the submix
 * voice they are chained on. The modules outlive a rebuild of the native side, and the delay
 * settings with them.
 */
#include "core/audio/audio_voice_efx_delay.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_module.h"

namespace vrx::audio {

bool AudioDelayModuleXAudio2::Create() {
  Destroy();
  const auto create =
      plat::xaudio2::EntryAs<plat::xaudio2::CreateEffectProc>(FindEffectFactory(plat::xaudio2::kOrdinalCreateEffect));
  // The longest delay is fixed when the effect is created, which is why Apply clamps to the same
  // constant.
  const plat::xaudio2::EchoInitData init{plat::xaudio2::kEchoMaxDelay};
  if (create == nullptr || plat::xaudio2::Failed(create(plat::xaudio2::kEchoClassId, &effect_, &init, sizeof(init)))) {
    // Clearing the pointer after a failure keeps Destroy from releasing something that was not
    // created.
    effect_ = nullptr;
    VRX_LOG(3, "EFXディレイモジュール XAPOの作成に失敗しました");
    return false;
  }
  return true;
}

void AudioDelayModuleXAudio2::Destroy() {
  if (effect_ != nullptr) effect_->Release();
  effect_ = nullptr;
}

void AudioDelayModuleXAudio2::Apply(const VoiceContext& context, const EffectSlot& slot, bool on,
                                    const DelayParam& delay) {
  static constexpr EfxEffectMessages kMessages{"EFXディレイモジュール パラメータの設定に失敗しました",
                                               "EFXディレイモジュール エフェクトの有効化に失敗しました",
                                               "EFXディレイモジュール エフェクトの無効化に失敗しました"};
  // Limits are applied here, not in the setter: a feedback of 1.2 is sent as 0.9 and a delay of 0
  // as 1, while GetDelayParam still returns the values as set. Feedback stays below 1 so that the
  // repeats die away.
  const plat::xaudio2::EchoParameters parameters{1.0f, std::clamp(delay.feedback, 0.0f, 0.9f),
                                                 std::clamp(delay.delay, 1.0f, plat::xaudio2::kEchoMaxDelay)};
  ApplyEfxEffect(context, slot, effect_, on, &parameters, sizeof(parameters), kMessages);
}

// The voice ----------------------------------------------------------------------------------------

AudioEfxDelayVoice::AudioEfxDelayVoice(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioVoice(context, portCount, name) {
  kind = kVoiceKindEfxDelay;
}

AudioEfxDelayVoice::~AudioEfxDelayVoice() = default;

void AudioEfxDelayVoice::UpdateFades(uint32_t port, float dt, bool force) {
  AudioVoice::UpdateFades(port, dt, force);
  UpdateCompressor(dt);
}

// Also switches the effect back on after DisableDelay. The returned module still belongs to the
// voice; null means there is none.
AudioDelayModule* AudioEfxDelayVoice::SetDelayParam(const DelayParam& param) {
  if (effect == nullptr) return nullptr;
  effect->param = param;
  effect->enabled = 1;
  effect->changed = 1;
  return effect.get();
}

bool AudioEfxDelayVoice::GetDelayParam(DelayParam* out) {
  if (effect == nullptr || out == nullptr) return false;
  *out = effect->param;
  return true;
}

void AudioEfxDelayVoice::DisableDelay() {
  if (effect == nullptr || effect->enabled == 0) return;
  effect->enabled = 0;
  effect->changed = 1;
}

// Without an effect module this answers false, so false does not prove that a delay is running.
bool AudioEfxDelayVoice::IsDelayDisabled() { return effect != nullptr && effect->enabled == 0; }

AudioEfxDelayVoiceXAudio2::AudioEfxDelayVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioEfxDelayVoice(context, portCount, name) {
  // A failed allocation leaves a null pointer instead of throwing, so later uses of the modules
  // check for null.
  effect.reset(new (std::nothrow) AudioDelayModuleXAudio2());
  if (effect != nullptr) effect->param = DelayParam{0.5f, 500.0f};
  compressor.reset(new (std::nothrow) AudioCompressorModuleXAudio2(context, this->name));
}

// Has to happen here: once this destructor is done native_ is gone, and a virtual call from a base
// destructor would no longer reach this class.
AudioEfxDelayVoiceXAudio2::~AudioEfxDelayVoiceXAudio2() { DestroyNativeVoice(); }

bool AudioEfxDelayVoiceXAudio2::CreateNativeVoice() {
  static constexpr EfxVoiceMessages kMessages{
      "EFXディレイボイス(%s) ボイスの作成に失敗しました", "EFXディレイボイス(%s) ボリュームメーター(Input)の作成に失敗しました",
      "EFXディレイボイス(%s) ボリュームメーター(Output)の作成に失敗しました",
      "EFXディレイボイス(%s) エフェクトチェインの接続に失敗しました", "EFXディレイボイス(%s) ボイスの接続に失敗しました",
      "AudioEfxDelayVoice"};
  // BuildVoiceUpdateOrder calls this again for voices that already have a native side, so the old
  // one is torn down first.
  DestroyNativeVoice();
  return native_.Create(*this, effect.get(), compressor.get(), kMessages);
}

void AudioEfxDelayVoiceXAudio2::DestroyNativeVoice() {
  DisableSideChain();
  if (effect != nullptr) effect->Destroy();
  if (compressor != nullptr) compressor->Destroy();
  native_.Destroy();
}

bool AudioEfxDelayVoiceXAudio2::ApplyOutputMatrix(uint32_t port, bool force) {
  plat::xaudio2::Voice* voice = native_.GetVoice();
  if (voice == nullptr || context == nullptr) return false;
  // The mark is cleared after one apply, so calls for further ports skip the effect unless forced.
  // The early return above leaves it set, and a change made before the native voice exists is
  // applied later.
  if (effect != nullptr && (force || effect->changed != 0)) {
    effect->Apply(*context, EffectSlot{voice, kEfxEffectIndex, nullptr, 0}, effect->enabled != 0, effect->param);
    effect->changed = 0;
  }
  if (compressor != nullptr) {
    compressor->Update(EffectSlot{voice, kEfxCompressorIndex, GetSideChainVoice(), 0}, force);
  }
  return ApplyPortMatrices(voice, port, force);
}

plat::xaudio2::Voice* AudioEfxDelayVoiceXAudio2::GetInputVoice(uint32_t inputPort) {
  if (inputPort == 0) return native_.GetVoice();
  return inputPort == 1 ? GetSideChainVoice() : nullptr;
}

// One submix voice feeds all the output ports, so the port number makes no difference.
plat::xaudio2::Voice* AudioEfxDelayVoiceXAudio2::GetOutputVoice(uint32_t) { return native_.GetVoice(); }

float AudioEfxDelayVoiceXAudio2::GetInputLevel(uint32_t inputPort) {
  if (inputPort == 0) return native_.ReadInputLevel(context);
  // The side chain's meter is read with the context's channel count, so without a context the
  // level is 0.
  if (inputPort != 1 || context == nullptr) return 0.0f;
  return ReadMeterLevel(GetSideChainVoice(), context->channelCount, 0, 1);
}

float AudioEfxDelayVoiceXAudio2::GetOutputLevel(int32_t port, bool raw) {
  return ScaleOutputLevel(native_.ReadOutputLevel(context), port, raw);
}

}  // namespace vrx::audio
