/*
 * Makes the echo effect and feeds it the voice's settings. The shared EFX voice code calls Create
 * while building the native voice, puts the effect in the chain, and later calls Apply when forced
 * or when settings changed. The module holds its reference until Destroy.
 */
#include "core/audio/effect/audio_voice_efx_delay.h"

#include <algorithm>
#include <new>

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_module.h"

namespace vrx::audio {

bool AudioDelayModuleXAudio2::Create() {
  Destroy();
  const auto create =
      plat::xaudio2::EntryAs<plat::xaudio2::CreateEffectProc>(FindEffectFactory(plat::xaudio2::kOrdinalCreateEffect));
  // The longest delay is fixed at creation, so Apply clamps to this same bound.
  const plat::xaudio2::EchoInitData init{plat::xaudio2::kEchoMaxDelay};
  if (create == nullptr || plat::xaudio2::Failed(create(plat::xaudio2::kEchoClassId, &effect_, &init, sizeof(init)))) {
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
  // Feedback below 1 makes the echoes die away; feedback 1.2 with delay 0 goes out as 0.9 and 1
  // ms.
  const plat::xaudio2::EchoParameters parameters{1.0f, std::clamp(delay.feedback, 0.0f, 0.9f),
                                                 std::clamp(delay.delay, 1.0f, plat::xaudio2::kEchoMaxDelay)};
  ApplyEfxEffect(context, slot, effect_, on, &parameters, sizeof(parameters), kMessages);
}

// The voice ----------------------------------------------------------------------------------------

namespace {
// The voice base keeps only a reference to this table, so it needs static storage.
constexpr EfxVoiceMessages kEfxDelayMessages{
    "EFXディレイボイス(%s) ボイスの作成に失敗しました", "EFXディレイボイス(%s) ボリュームメーター(Input)の作成に失敗しました",
    "EFXディレイボイス(%s) ボリュームメーター(Output)の作成に失敗しました",
    "EFXディレイボイス(%s) エフェクトチェインの接続に失敗しました", "EFXディレイボイス(%s) ボイスの接続に失敗しました",
    "AudioEfxDelayVoice"};
}  // namespace

AudioEfxDelayVoiceXAudio2::AudioEfxDelayVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioEfxVoiceXAudio2(context, portCount, name, kEfxDelayMessages) {
  effect.reset(new (std::nothrow) AudioDelayModuleXAudio2());
  // GetDelayParam reports these values until SetDelayParam replaces them and enables the effect.
  if (effect != nullptr) effect->param = DelayParam{0.5f, 500.0f};
}

}  // namespace vrx::audio
