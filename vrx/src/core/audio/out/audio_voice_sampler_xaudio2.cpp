/*
 * Builds, feeds and destroys the XAudio2 voices behind the sampler's tracks and pushes to them
 * what the base class computes. A track index picks the same slot in tracks, trackStates, sources_
 * and appends_. SetupTrack makes the voices and clears the track's earlier state, so
 * ApplyTrackSends, CreateTrackMeter and StartTrack belong after it. While a track plays, the
 * base's UpdateFades polls the voice through UpdateTrack; ApplyOutputMatrix then sends gain, pan
 * and pitch and carries out the pauses, stops and frees that have come due.
 */
#include "core/audio/out/audio_voice_sampler_xaudio2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/debug/debug_print.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {
namespace {

constexpr float kSamplerPanVolume = 0.5f;
constexpr float kSamplerMaxFrequencyRatio = 4.0f;

// Frames the buffer plays in all: -1 for an endless loop; finite loops repeat their region.
int64_t SamplerBufferLength(const plat::xaudio2::Buffer& buffer, uint32_t frames) {
  const uint32_t playEnd = buffer.playLength != 0 ? buffer.playBegin + buffer.playLength : frames;
  const int64_t played = static_cast<int64_t>(playEnd) - buffer.playBegin;
  if (buffer.loopCount == 0) return std::max<int64_t>(played, 0);
  if (buffer.loopCount == plat::xaudio2::kLoopInfinite) return -1;
  const uint32_t loopEnd = buffer.loopLength != 0 ? buffer.loopBegin + buffer.loopLength : playEnd;
  const int64_t loop = static_cast<int64_t>(loopEnd) - buffer.loopBegin;
  // The loop region is heard once in the plain pass and loopCount times more. With 48000 frames,
  // playBegin and playLength 0, loopBegin 24000, loopLength 12000 and loopCount 2, played is
  // 48000, loop is 12000 and the result 72000. Negative spans count as 0, which keeps -1 free to
  // mean endless.
  return std::max<int64_t>(played + static_cast<int64_t>(buffer.loopCount) * std::max<int64_t>(loop, 0), 0);
}

}  // namespace

AudioSamplerVoiceXAudio2::AudioSamplerVoiceXAudio2(VoiceContext* context, uint32_t portCount, int32_t type,
                                                   const char* name)
    : AudioSamplerVoice(context, portCount, type, name) {
  // The slots start out zeroed, so an unused one reads as no voice. A failed allocation leaves its
  // count at 0 instead of throwing, and SetupTrack then refuses the track.
  sources_.reset(new (std::nothrow) plat::xaudio2::SourceVoice*[trackCount]());
  appends_.reset(new (std::nothrow) plat::xaudio2::SubmixVoice*[trackCount]());
  sourceCount_ = sources_ != nullptr ? trackCount : 0;
  appendCount_ = appends_ != nullptr ? trackCount : 0;
}

// The voices have to go here: once the base destructor runs, virtual calls no longer reach this
// class and its arrays are gone.
AudioSamplerVoiceXAudio2::~AudioSamplerVoiceXAudio2() { DestroyNativeVoice(); }

void AudioSamplerVoiceXAudio2::DestroyNativeVoice() {
  for (uint32_t i = 0; i < trackCount; ++i) FreeTrack(i);
}

plat::xaudio2::SourceVoice* AudioSamplerVoiceXAudio2::GetSourceVoice(uint32_t track) const {
  return track < sourceCount_ ? sources_[track] : nullptr;
}

plat::xaudio2::Voice* AudioSamplerVoiceXAudio2::GetInputVoice(uint32_t inputPort) { return GetSourceVoice(inputPort); }

plat::xaudio2::Voice* AudioSamplerVoiceXAudio2::GetOutputVoice(uint32_t port) {
  if (port < appendCount_ && appends_[port] != nullptr) return appends_[port];
  return GetSourceVoice(port);
}

bool AudioSamplerVoiceXAudio2::HasNativeVoice(uint32_t track) const { return GetSourceVoice(track) != nullptr; }

void AudioSamplerVoiceXAudio2::FreeTrack(uint32_t track) {
  if (track >= trackCount) return;
  // The meter pointer lives in the state that ResetTrack overwrites below, so it has to be
  // released first.
  if (track < trackStateCount) ReleaseEffect(&trackStates[track].meter);
  // The source goes before the fold voice, because XAudio2 does not destroy a voice that another
  // one still sends to.
  if (track < sourceCount_) {
    plat::xaudio2::Voice* source = sources_[track];
    DestroyNativeVoiceAndSends(&source);
    sources_[track] = nullptr;
  }
  if (track < appendCount_) {
    plat::xaudio2::Voice* append = appends_[track];
    DestroyNativeVoiceAndSends(&append);
    appends_[track] = nullptr;
  }
  ResetTrack(track);
}

// Set-up ---------------------------------------------------------------------------------------------

bool AudioSamplerVoiceXAudio2::SetupTrack(uint32_t track, const char* soundName, uint32_t playId,
                                          int32_t soundParamId, int32_t priority, const uint32_t* tags,
                                          uint32_t tagCount, uint32_t routeFlags,
                                          const plat::xaudio2::WaveFormat* format,
                                          const plat::xaudio2::Buffer* buffer) {
  // Checked before FreeTrack, so a bad index or a null format leaves the old sound in place. After
  // that call a failure no longer brings it back.
  if (track >= sourceCount_ || track >= appendCount_ || track >= trackStateCount || format == nullptr) return false;
  FreeTrack(track);
  if (context == nullptr || context->device == nullptr) return false;
  auto* engine = static_cast<plat::xaudio2::Engine*>(context->device);
  // An explicit empty list: a null one would make XAudio2 connect the fold voice to the mastering
  // voice. As it is, the voice is heard only once ApplyTrackSends gives it a target.
  const plat::xaudio2::VoiceSends none{0, nullptr};
  const uint32_t foldMode = TrackFoldMode(routeFlags);
  if (foldMode != 0 &&
      plat::xaudio2::Failed(engine->CreateSubmixVoice(&appends_[track], context->channelCount, context->sampleRate,
                                                      0, depth + 1, &none, nullptr))) {
    appends_[track] = nullptr;
    VRX_LOG(3, "サンプラーボイス(%s) port:%d アペンドボイスの作成に失敗しました", name.name, static_cast<int>(track));
    return false;
  }
  const plat::xaudio2::SendDescriptor toAppend{0, appends_[track]};
  const plat::xaudio2::VoiceSends sends{appends_[track] != nullptr ? 1u : 0u, &toAppend};
  if (plat::xaudio2::Failed(engine->CreateSourceVoice(&sources_[track], format, 0, kSamplerMaxFrequencyRatio, nullptr,
                                                      &sends, nullptr))) {
    sources_[track] = nullptr;
    VRX_LOG(3, "サンプラーボイス(%s) port:%d 生成に失敗しました。データ形式を確認してください。", name.name,
            static_cast<int>(track));
    return false;
  }
  if (buffer != nullptr && plat::xaudio2::Failed(sources_[track]->SubmitSourceBuffer(buffer))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d 波形の設定に失敗しました", name.name, static_cast<int>(track));
    plat::xaudio2::Voice* source = sources_[track];
    DestroyNativeVoiceAndSends(&source);
    sources_[track] = nullptr;
    return false;
  }
  ResetTrack(track);
  SamplerTrack& t = tracks[track];
  t.inUse = 1;
  MakeSoundName(t.name.name, soundName);
  t.name.hash = SoundNameHash(t.name.name);
  t.playId = playId;
  t.soundParamId = soundParamId;
  t.priority = priority;
  t.tagCount = tags != nullptr ? std::min(tagCount, kMaxTrackTags) : 0;
  for (uint32_t i = 0; i < t.tagCount; ++i) t.tags[i] = tags[i];
  t.routeFlags = routeFlags;
  if (buffer != nullptr) {
    // Bytes to frames: 192000 bytes at a blockAlign of 4 are 48000 frames. A zero blockAlign gives
    // 0 instead of a division by zero.
    const uint32_t frames = format->blockAlign != 0 ? buffer->audioBytes / format->blockAlign : 0;
    t.playBegin = buffer->playBegin;
    t.playLength = SamplerBufferLength(*buffer, frames);
    // An empty queue means the end of the sound only if the buffer was marked as the end of its
    // stream. Without the mark, a track that runs dry is kept.
    t.freeWhenIdle = (buffer->flags & plat::xaudio2::kEndOfStream) != 0 ? 1 : 0;
  }
  t.sampleRate = format->samplesPerSecond;
  t.channels = format->channels;
  t.startTime = clock;
  t.stopTime = 0.0;
  if (appends_[track] != nullptr) SetFoldMatrix(track, foldMode);
  volumeDirty = true;
  return true;
}

// Sets the levels from the source voice into the fold voice, which has the device's channel count.
// A mono source goes at full level to the first two device channels whatever the mode. For stereo
// into six channels, mode 2 makes out 1 and writes 1.0 to matrix[2] and matrix[3], summing both
// channels into the right.
void AudioSamplerVoiceXAudio2::SetFoldMatrix(uint32_t track, uint32_t foldMode) {
  const uint32_t sourceChannels = tracks[track].channels;
  const uint32_t deviceChannels = context->channelCount;
  if (sourceChannels == 0 || sourceChannels > plat::xaudio2::kMaxChannels || deviceChannels == 0 ||
      deviceChannels > plat::xaudio2::kMaxChannels) {
    return;
  }
  float matrix[plat::xaudio2::kMaxChannels * plat::xaudio2::kMaxChannels] = {};
  // levels[S x d + s]; only the first two channels on either side take part.
  auto level = [&](uint32_t d, uint32_t s) -> float& { return matrix[sourceChannels * d + s]; };
  const uint32_t s = std::min(sourceChannels, 2u);
  const uint32_t d = std::min(deviceChannels, 2u);
  if (s == 1) {
    for (uint32_t out = 0; out < d; ++out) level(out, 0) = 1.0f;
  } else if (d == 1) {
    // A single device channel has no sides, so modes 1 and 2 pick one source channel and mode 3
    // averages the two.
    if (foldMode == 1) level(0, 0) = 1.0f;
    if (foldMode == 2) level(0, 1) = 1.0f;
    if (foldMode == 3) level(0, 0) = level(0, 1) = 0.5f;
  } else if (foldMode == 1 || foldMode == 2) {
    const uint32_t out = foldMode - 1;
    level(out, 0) = level(out, 1) = 1.0f;
  } else if (foldMode == 3) {
    level(0, 0) = level(0, 1) = level(1, 0) = level(1, 1) = 0.5f;
  }
  sources_[track]->SetOutputMatrix(appends_[track], sourceChannels, deviceChannels, matrix,
                                   ContextOperationSet(context));
}

// If the target has no such input voice, this is logged and the output is connected nowhere, yet
// the result is true. False stands for a missing output voice, a track without a port or a failed
// connection.
bool AudioSamplerVoiceXAudio2::ApplyTrackSends(uint32_t track) {
  plat::xaudio2::Voice* output = GetOutputVoice(track);
  if (output == nullptr || track >= portCount) return false;
  const OutputPort& port = ports[track];
  plat::xaudio2::Voice* input = nullptr;
  if (port.target != nullptr) {
    input = port.target->GetInputVoice(static_cast<uint32_t>(port.targetInputPort));
    if (input == nullptr) {
      VRX_LOG(3, "ボイス「%s」port:%d 出力先ボイス(%s)の入力ポート(%d)が見つかりません", name.name,
              static_cast<int>(track), port.target->name.name, static_cast<int>(port.targetInputPort));
      if (port.targetInputPort == 1) {
        VRX_LOG(3, "サイドチェインを想定していた場合は接続先ボイスのサイドチェインが有効になっているか確認してください。");
      }
    }
  }
  const plat::xaudio2::SendDescriptor send{0, input};
  const plat::xaudio2::VoiceSends sends{input != nullptr ? 1u : 0u, &send};
  if (plat::xaudio2::Failed(output->SetOutputVoices(&sends))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d ボイスの接続に失敗しました", name.name, static_cast<int>(track));
    return false;
  }
  return true;
}

// True also when there is nothing to do: no such track, no source voice, or a kind other than 1
// and 2.
bool AudioSamplerVoiceXAudio2::CreateTrackMeter(uint32_t track) {
  if (track >= trackStateCount || track >= trackCount) return true;
  SamplerTrackState& state = trackStates[track];
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if ((state.meterKind != 1 && state.meterKind != 2) || source == nullptr) return true;
  ReleaseEffect(&state.meter);
  state.meter = CreateVolumeMeterEffect();
  if (state.meter == nullptr) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d ボリュームメーターの作成に失敗しました", name.name,
            static_cast<int>(track));
    return false;
  }
  const plat::xaudio2::EffectDescriptor meter{state.meter, true, tracks[track].channels};
  const plat::xaudio2::EffectChain chain{1, &meter};
  if (plat::xaudio2::Failed(source->SetEffectChain(&chain))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d エフェクトチェインの設定に失敗しました", name.name,
            static_cast<int>(track));
    // With kind 0, UpdateFades stops recording levels, so no meter is read that is not in the
    // chain.
    state.meterKind = 0;
    return false;
  }
  return true;
}

// Playing -------------------------------------------------------------------------------------------

bool AudioSamplerVoiceXAudio2::StartTrack(uint32_t track, bool paused) {
  if (context == nullptr || track >= trackCount || track >= trackStateCount) return false;
  // Comes first because the calls below read the envelope and 3D state it sets up. Without a voice
  // its started and paused marks are taken back.
  AudioSamplerVoice::StartTrack(track, paused);
  SamplerTrack& t = tracks[track];
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr) {
    t.started = 0;
    t.paused = 0;
    return false;
  }
  // A zero dt adds no time to the fades. The forced apply puts gain, pan and pitch on the voice
  // before Start, so that the first samples already play with them.
  UpdateFades(track, 0.0f, true);
  ApplyOutputMatrix(track, true);
  // A paused start leaves started and paused both 1 and the voice idle; ResumeTrackImmediate makes
  // the first Start call.
  if (paused) return true;
  if (plat::xaudio2::Failed(source->Start(0, ContextOperationSet(context)))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d 発音開始に失敗しました", name.name, static_cast<int>(track));
    t.started = 0;
    return false;
  }
  return true;
}

// Stop without flags keeps the queued buffers and the play position, so a later Start carries on
// from there. The paused mark changes only after the call succeeds, which keeps the record in step
// with the voice.
bool AudioSamplerVoiceXAudio2::PauseTrackImmediate(uint32_t track) {
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr || tracks[track].started == 0 || tracks[track].paused != 0) return false;
  if (plat::xaudio2::Failed(source->Stop(0, ContextOperationSet(context)))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d ボイスの一時停止に失敗しました", name.name, static_cast<int>(track));
    return false;
  }
  tracks[track].paused = 1;
  return true;
}

bool AudioSamplerVoiceXAudio2::ResumeTrackImmediate(uint32_t track) {
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr || tracks[track].started == 0 || tracks[track].paused == 0) return false;
  if (plat::xaudio2::Failed(source->Start(0, ContextOperationSet(context)))) {
    VRX_LOG(3, "サンプラーボイス(%s) port:%d ボイスの再開に失敗しました", name.name, static_cast<int>(track));
    return false;
  }
  tracks[track].paused = 0;
  return true;
}

float AudioSamplerVoiceXAudio2::GetTrackLevel(uint32_t track) {
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr || track >= trackStateCount) return 0.0f;
  const SamplerTrack& t = tracks[track];
  const uint32_t kind = trackStates[track].meterKind;
  if (kind == 0 || t.started == 0 || t.paused != 0) return 0.0f;
  return ReadMeterLevel(source, t.channels, 0, kind);
}

void AudioSamplerVoiceXAudio2::UpdateTrack(uint32_t track) {
  if (track >= trackCount) return;
  SamplerTrack& t = tracks[track];
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr) {
    t.started = 0;
    return;
  }
  plat::xaudio2::VoiceState state;
  source->GetState(&state);
  if (t.freeWhenIdle != 0 && state.buffersQueued == 0) t.started = 0;
  // XAudio2 begins its sample count again after an end-of-stream buffer. The maximum keeps
  // position, by which the envelope is stepped, from falling back.
  t.position = std::max(t.position, state.samplesPlayed);
}

// Applying ------------------------------------------------------------------------------------------

bool AudioSamplerVoiceXAudio2::IsUnchanged(uint32_t track) const {
  const SamplerTrack& t = tracks[track];
  const OutputPort& port = ports[track];
  if (port.appliedVolume != port.volume.current * volume.current || port.appliedPanAngle != port.panAngle.current ||
      t.appliedPitch != t.pitch.current || t.appliedPauseLevel != t.pauseLevel.current ||
      t.appliedStopLevel != t.stopLevel.current || Is3dOn(track)) {
    return false;
  }
  const uint32_t phase = trackStates[track].envelope.phase;
  // In other phases the envelope can move the gain by itself, so they count as changed. A sustain
  // is settled only while the gain still equals the one applied.
  return phase == kEnvelopeOff || (phase == kEnvelopeSustain && ComputeTrackGain(track) == t.appliedGain);
}

void AudioSamplerVoiceXAudio2::ApplyTrack(uint32_t track) {
  SamplerTrack& t = tracks[track];
  OutputPort& port = ports[track];
  port.appliedVolume = port.volume.current * volume.current;
  port.appliedPanAngle = port.panAngle.current;
  t.appliedPitch = t.pitch.current;
  t.appliedPauseLevel = t.pauseLevel.current;
  t.appliedStopLevel = t.stopLevel.current;
  t.appliedGain = ComputeTrackGain(track);
  plat::xaudio2::SourceVoice* source = GetSourceVoice(track);
  if (source == nullptr) return;
  const uint32_t set = ContextOperationSet(context);
  plat::xaudio2::Voice* input =
      port.target != nullptr ? port.target->GetInputVoice(static_cast<uint32_t>(port.targetInputPort)) : nullptr;
  const uint32_t deviceChannels = context->channelCount;
  plat::xaudio2::Voice* append = appends_[track];
  // Pan belongs on the send that leaves the track's chain. A mono sound with a fold voice on a
  // stereo device is therefore panned as 2 channels, not 1.
  const uint32_t sourceChannels = append != nullptr ? deviceChannels : t.channels;
  if (input != nullptr && sourceChannels > 0 && sourceChannels <= plat::xaudio2::kMaxChannels &&
      deviceChannels <= plat::xaudio2::kMaxChannels) {
    float matrix[plat::xaudio2::kMaxChannels * plat::xaudio2::kMaxChannels];
    const uint32_t size = BuildPanMatrix(matrix, deviceChannels, sourceChannels, kSamplerPanVolume, t.appliedGain,
                                         ComputeTrackPanAngle(track), ComputeTrackPanBlend(track));
    plat::xaudio2::Voice* from = append != nullptr ? append : source;
    if (size > 0) from->SetOutputMatrix(input, sourceChannels, deviceChannels, matrix, set);
  }
  source->SetFrequencyRatio(ComputeTrackFrequencyRatio(track), set);
}

// A port below count handles that track alone, a larger number the whole range. The count is the
// smallest of the five sizes, so an index below it is valid in each array used here.
bool AudioSamplerVoiceXAudio2::ApplyOutputMatrix(uint32_t port, bool force) {
  if (context == nullptr) return true;
  const uint32_t count = std::min({trackCount, trackStateCount, portCount, sourceCount_, appendCount_});
  const uint32_t first = port < count ? port : 0;
  const uint32_t last = port < count ? port + 1 : count;
  uint32_t refreshed = count;
  // With three tracks, successive calls pick 0, 1, 2, 0. The counter also moves when a single port
  // is asked for, and the pick then matters only if it is that port. Otherwise refreshed stays at
  // count, which i does not reach.
  if (samplerType == kTypeBgm && count > 0) refreshed = refreshCounter_++ % count;
  for (uint32_t i = first; i < last; ++i) {
    SamplerTrack& t = tracks[i];
    if (t.inUse == 0) continue;
    if (force || i == refreshed || !IsUnchanged(i)) ApplyTrack(i);
    // The order matters: levels reach the voice before it is halted, and a pause carried out here
    // sets paused, which lets IsStopDue end a track with a pending stop in the same pass.
    if (IsPauseDue(i)) PauseTrack(i, 0.0f, 0, false);
    if (IsStopDue(i)) StopTrack(i, 0.0f, 0);
    if (t.inUse != 0 && t.freeWhenIdle != 0 && t.started == 0) FreeTrack(i);
  }
  return true;
}

}  // namespace vrx::audio
