/*
 * Steps the fades of two filters and a compressor and passes the results to a pair of chained
 * native voices. Setters change only the modules; UpdateFades moves their values on and marks them
 * changed, and ApplyOutputMatrix later sends the marked ones and clears the filters' marks.
 * CreateNativeVoice builds from the output end back to the input and connects the outer sends
 * last, while DestroyNativeVoice takes the modules down before the voices.
 */
#include "core/audio/voice/audio_voice_submix.h"

#include <new>

#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

AudioSubmixVoice::AudioSubmixVoice(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioVoice(context, portCount, name) {
  kind = kVoiceKindSubmix;
}

AudioSubmixVoice::~AudioSubmixVoice() = default;

// The filters and the compressor advance by dt whichever port is given, so calling this once per
// port would run their fades too fast.
void AudioSubmixVoice::UpdateFades(uint32_t port, float dt, bool force) {
  AudioVoice::UpdateFades(port, dt, force);
  for (uint32_t i = 0; i < kSubmixFilterCount; ++i) UpdateFilter(i, dt);
  UpdateCompressor(dt);
}

// Null for a bad number and for a module that was never allocated; the filter methods here rely on
// this one check.
AudioFilterModule* AudioSubmixVoice::GetFilterModule(uint32_t module) {
  return module < kSubmixFilterCount ? filters[module].get() : nullptr;
}

void AudioSubmixVoice::SetFilterParam(uint32_t module, const FilterParam& param, float fadeTime, int32_t easing) {
  if (AudioFilterModule* filter = GetFilterModule(module)) filter->SetParam(param, fadeTime, easing);
}

// Answers with the targets, not the current values: during a fade of the cutoff from 1000 to 200
// it reads 200. On false `out` is left untouched.
bool AudioSubmixVoice::GetFilterParam(uint32_t module, FilterParam* out) {
  const AudioFilterModule* filter = GetFilterModule(module);
  if (filter == nullptr || out == nullptr) return false;
  out->kind = filter->kind;
  out->cutoff = filter->cutoff.target;
  out->q = filter->q.target;
  return true;
}

void AudioSubmixVoice::DisableFilter(uint32_t module, float fadeTime, int32_t easing) {
  if (AudioFilterModule* filter = GetFilterModule(module)) filter->Release(fadeTime, easing);
}

// False also for a missing module, so false does not prove that a filter is running.
bool AudioSubmixVoice::IsFilterDisabled(uint32_t module) {
  const AudioFilterModule* filter = GetFilterModule(module);
  return filter != nullptr && filter->enabled == 0;
}

void AudioSubmixVoice::UpdateFilter(uint32_t module, float dt) {
  AudioFilterModule* filter = GetFilterModule(module);
  if (filter == nullptr || filter->enabled == 0) return;
  for (Tween<float>* fade : {&filter->cutoff, &filter->q}) {
    if (fade->IsFinished()) continue;
    fade->Update(dt);
    filter->changed = 1;
  }
  // The filter stays enabled until both fades have ended, so a fade-out is heard to its end.
  // Marking it changed once more makes the next apply switch the native filter off.
  if (filter->disabling != 0 && filter->cutoff.IsFinished() && filter->q.IsFinished()) {
    filter->enabled = 0;
    filter->disabling = 0;
    filter->changed = 1;
  }
}

// Native voices ------------------------------------------------------------------------------------

AudioSubmixVoiceXAudio2::AudioSubmixVoiceXAudio2(VoiceContext* context, uint32_t portCount, const char* name)
    : AudioSubmixVoice(context, portCount, name) {
  for (auto& filter : filters) filter.reset(new (std::nothrow) AudioFilterModuleXAudio2(context));
  // The parameter `name` hides the member, so this-> is needed to pass the voice's own name
  // record.
  compressor.reset(new (std::nothrow) AudioCompressorModuleXAudio2(context, this->name));
}

AudioSubmixVoiceXAudio2::~AudioSubmixVoiceXAudio2() { DestroyNativeVoice(); }

// Each stage must lie above the stages that feed it. At depth 10 the side chain gets 10, the
// primary 11 and the secondary 12, and AssignDepth puts targets at 20 or more, which leaves room
// for these inner stages.
bool AudioSubmixVoiceXAudio2::CreateNativeVoice() {
  DestroyNativeVoice();
  if (context == nullptr || context->device == nullptr) return false;
  auto* engine = static_cast<plat::xaudio2::Engine*>(context->device);
  // An explicit empty list keeps the secondary from going to the mastering voice by default; its
  // real sends are set at the end, once everything else exists.
  const plat::xaudio2::VoiceSends none{0, nullptr};
  // The secondary comes first because the primary's send list needs its pointer. XAudio2 accepts
  // filter parameters only on voices created with the filter flag.
  if (plat::xaudio2::Failed(engine->CreateSubmixVoice(&secondary_, context->channelCount, context->sampleRate,
                                                      plat::xaudio2::kVoiceUseFilter, depth + 2, &none, nullptr))) {
    secondary_ = nullptr;
    VRX_LOG(3, "サブミックスボイス(%s) セカンダリボイスの作成に失敗しました", name.name);
    return false;
  }
  const plat::xaudio2::SendDescriptor toSecondary{0, secondary_};
  const plat::xaudio2::VoiceSends sends{1, &toSecondary};
  if (plat::xaudio2::Failed(engine->CreateSubmixVoice(&primary_, context->channelCount, context->sampleRate,
                                                      plat::xaudio2::kVoiceUseFilter, depth + 1, &sends, nullptr))) {
    primary_ = nullptr;
    VRX_LOG(3, "サブミックスボイス(%s) プライマリボイスの作成に失敗しました", name.name);
    return false;
  }
  if (compressor == nullptr || !compressor->Create()) return false;
  for (auto& filter : filters) {
    if (filter == nullptr || !filter->Create()) return false;
  }
  inputMeter_ = CreateVolumeMeterEffect();
  if (inputMeter_ == nullptr) {
    VRX_LOG(3, "サブミックスボイス(%s) ボリュームメーター(Input)の作成に失敗しました", name.name);
    return false;
  }
  outputMeter_ = CreateVolumeMeterEffect();
  if (outputMeter_ == nullptr) {
    VRX_LOG(3, "サブミックスボイス(%s) ボリュームメーター(Output)の作成に失敗しました", name.name);
    return false;
  }
  const uint32_t channels = context->channelCount;
  // The order fixes the effect indices used elsewhere: GetInputLevel reads the meter at 0 and
  // ApplyOutputMatrix addresses the compressor at 1. The meter therefore measures the signal
  // before compression. The compressor starts switched off.
  const plat::xaudio2::EffectDescriptor primaryEffects[] = {{inputMeter_, true, channels},
                                                            {compressor->GetEffect(), false, channels}};
  const plat::xaudio2::EffectChain primaryChain{2, primaryEffects};
  const plat::xaudio2::EffectDescriptor secondaryEffect{outputMeter_, true, channels};
  const plat::xaudio2::EffectChain secondaryChain{1, &secondaryEffect};
  if (plat::xaudio2::Failed(primary_->SetEffectChain(&primaryChain)) ||
      plat::xaudio2::Failed(secondary_->SetEffectChain(&secondaryChain))) {
    VRX_LOG(3, "サブミックスボイス(%s) エフェクトチェインの接続に失敗しました", name.name);
    return false;
  }
  if (!EnableSideChain(depth, 0)) return false;
  if (plat::xaudio2::Failed(ApplySends(secondary_, "AudioVoiceSubmix"))) {
    VRX_LOG(3, "サブミックスボイス(%s) ボイスの接続に失敗しました", name.name);
    return false;
  }
  return true;
}

void AudioSubmixVoiceXAudio2::DestroyNativeVoice() {
  DisableSideChain();
  if (compressor != nullptr) compressor->Destroy();
  for (auto& filter : filters) {
    if (filter != nullptr) filter->Destroy();
  }
  // The primary feeds the secondary: it goes first.
  plat::xaudio2::Voice* primary = primary_;
  // Copies are needed because a SubmixVoice** does not convert to a Voice**; the members are
  // therefore cleared by hand below.
  plat::xaudio2::Voice* secondary = secondary_;
  DestroyNativeVoiceAndSends(&primary);
  DestroyNativeVoiceAndSends(&secondary);
  primary_ = nullptr;
  secondary_ = nullptr;
  // The meters are released only after the voices whose chains hold them are gone.
  ReleaseEffect(&inputMeter_);
  ReleaseEffect(&outputMeter_);
}

bool AudioSubmixVoiceXAudio2::ApplyOutputMatrix(uint32_t port, bool force) {
  // Leaving here keeps the changed marks, so pending filter settings wait until native voices
  // exist.
  if (primary_ == nullptr || secondary_ == nullptr) return false;
  // Indexed like `filters`; a larger kSubmixFilterCount would need another voice here, or the new
  // entry would be null.
  plat::xaudio2::Voice* const voices[kSubmixFilterCount] = {primary_, secondary_};
  for (uint32_t i = 0; i < kSubmixFilterCount; ++i) {
    AudioFilterModule* filter = filters[i].get();
    if (filter == nullptr || (!force && filter->changed == 0)) continue;
    filter->Apply(voices[i], filter->enabled != 0, filter->kind, filter->cutoff.current, filter->q.current);
    filter->changed = 0;
  }
  // The compressor is effect 1 on the primary voice; the second pair names the side-chain voice
  // and its effect 0. The result below speaks only for the matrices, so it can be false although a
  // filter was sent.
  if (compressor != nullptr) compressor->Update(EffectSlot{primary_, 1, GetSideChainVoice(), 0}, force);
  return ApplyPortMatrices(secondary_, port, force);
}

plat::xaudio2::Voice* AudioSubmixVoiceXAudio2::GetInputVoice(uint32_t inputPort) {
  if (inputPort == 0) return primary_;
  return inputPort == 1 ? GetSideChainVoice() : nullptr;
}

// All ports share the secondary voice, as they are separate destinations in its one send list.
plat::xaudio2::Voice* AudioSubmixVoiceXAudio2::GetOutputVoice(uint32_t) { return secondary_; }

float AudioSubmixVoiceXAudio2::GetInputLevel(uint32_t inputPort) {
  const uint32_t channels = context != nullptr ? context->channelCount : 0;
  if (inputPort == 0) return inputMeter_ != nullptr ? ReadMeterLevel(primary_, channels, 0, 1) : 0.0f;
  return inputPort == 1 ? ReadMeterLevel(GetSideChainVoice(), channels, 0, 1) : 0.0f;
}

float AudioSubmixVoiceXAudio2::GetOutputLevel(int32_t port, bool raw) {
  if (outputMeter_ == nullptr || context == nullptr) return 0.0f;
  // Port and voice volumes sit in the level matrices, behind the meter, so they are multiplied in
  // here. A peak of 0.5 with port volume 0.8 and voice volume 0.5 gives 0.2, or 0.4 when raw.
  return ScaleOutputLevel(ReadMeterLevel(secondary_, context->channelCount, 0, 1), port, raw);
}

}  // namespace vrx::audio
