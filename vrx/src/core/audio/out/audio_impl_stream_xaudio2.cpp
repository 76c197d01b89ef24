// The back end's half of the music lines: starting a line's track on the music sampler once its
// reader is open, and feeding the readers' blocks to the tracks' source voices.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_streaming.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/out/audio_voice_sampler_xaudio2.h"
#include "core/debug/debug_print.h"
#include "platform/plat_sync.h"
#include "platform/xaudio2/xaudio2_types.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

namespace {

using BackEndStreamLock = plat::ScopedLock<plat::RecursiveMutex>;

// A play's loop flag asks for the file's own loop; without it the line plays the file once.
int32_t BackEndStreamLoopMode(uint32_t loop) { return loop != 0 ? kStreamLoopAsFile : 1; }

// The oldest filled block: the ring is scanned from the next block to be read, which is the
// oldest one when the ring is full.
StreamBlock* BackEndOldestFilledBlock(AudioStreaming& reader) {
  const uint32_t count = reader.BlockCount();
  StreamBlock* blocks = reader.Blocks();
  if (blocks == nullptr) return nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    StreamBlock& block = blocks[(reader.NextBlock() + k) % count];
    if (block.filled != 0) return &block;
  }
  return nullptr;
}

}  // namespace

int32_t AudioImpl_XAudio2::StartStreamTrack(uint32_t requestKey, bool multitrack, const StreamPlayParam& param,
                                            AudioSamplerVoice* bgmSampler) {
  if (streamLines_ == nullptr || streamStates_ == nullptr || bgmSampler == nullptr) return StreamLineState::kOpenNone;
  const uint32_t line = static_cast<uint32_t>(param.line);
  // A line the engine does not have can never open: the command ends instead of retrying.
  if (line >= streamLineCount_) return StreamLineState::kOpenFailed;
  auto* sampler = static_cast<AudioSamplerVoiceXAudio2*>(bgmSampler);

  streamMutex_.Lock();
  const StreamLineState& record = streamStates_[line];
  if (record.requestKey != requestKey) {
    streamMutex_.Unlock();
    {
      BackEndStreamLock lock(voiceLock_);
      sampler->FreeTrack(line);
    }
    char path[kMaxPathLength + 1] = {};
    ResolvePath(path, FileReference{param.baseDirId, param.name}, sizeof(path));
    RequestStreamStart(line, path, requestKey, multitrack, BackEndStreamLoopMode(param.loop),
                       static_cast<uint32_t>(std::max(param.startPosition, 0)));
    return StreamLineState::kOpenNone;
  }
  if (record.openedKey != requestKey) {
    streamMutex_.Unlock();
    return StreamLineState::kOpenNone;
  }
  if (record.openResult != StreamLineState::kOpened) {
    const int32_t result = record.openResult;
    streamMutex_.Unlock();
    return result;
  }
  StreamFileInfo info;
  const bool known = streamLines_[line].GetInfo(&info);
  streamMutex_.Unlock();
  if (!known) return StreamLineState::kOpened;

  const plat::xaudio2::WaveFormatExtensible format = MakeSourceFormat(info.info);
  BackEndStreamLock lock(voiceLock_);
  int32_t result = StreamLineState::kOpened;
  BeginDeferred();
  if (sampler->SetupTrack(line, param.name, requestKey, -1, 0, nullptr, 0, 0, &format.format, nullptr)) {
    AudioVoice* output = ResolveVoiceHandle(param.outputVoice);
    sampler->Connect(static_cast<int32_t>(line), DecibelsToGain(param.startVolume), output, param.outputPort);
    sampler->ApplyTrackSends(line);
    sampler->trackStates[line].meterKind = param.meterMode;
    sampler->CreateTrackMeter(line);
    // Started paused: the pause pass resumes it once the line's data is ready.
    if (!sampler->StartTrack(line, true)) {
      sampler->StopTrackImmediate(line);
      result = StreamLineState::kOpenFailed;
    }
  } else {
    sampler->StopTrackImmediate(line);
    result = StreamLineState::kOpenFailed;
  }
  CommitDeferred();
  return result;
}

void AudioImpl_XAudio2::SubmitStreamBuffers(AudioSamplerVoice* bgmSampler) {
  if (streamLines_ == nullptr || streamStates_ == nullptr || bgmSampler == nullptr) return;
  auto* sampler = static_cast<AudioSamplerVoiceXAudio2*>(bgmSampler);
  bool wakeStreaming = false;
  for (uint32_t line = 0; line < streamLineCount_ && line < sampler->trackCount; ++line) {
    plat::xaudio2::SourceVoice* voice = sampler->GetSourceVoice(line);
    if (voice == nullptr) continue;
    plat::xaudio2::VoiceState state;
    voice->GetState(&state, plat::xaudio2::kVoiceNoSamplesPlayed);
    if (state.buffersQueued >= kStreamSubmitSlotCount) continue;
    BackEndStreamLock lock(streamMutex_);
    AudioStreaming& reader = streamLines_[line];
    uint32_t taken = 0;
    for (uint32_t attempt = state.buffersQueued; attempt < kStreamSubmitSlotCount; ++attempt) {
      StreamBlock* block = BackEndOldestFilledBlock(reader);
      if (block == nullptr || reader.SubmitSlots() == nullptr) break;
      StreamSubmitSlot& slot = reader.SubmitSlots()[reader.SubmitIndex()];
      if (slot.data == nullptr || slot.capacity < block->capacity) break;
      std::memcpy(slot.data, block->data, static_cast<size_t>(block->capacity));
      slot.content = block->content;
      slot.startPlayed = reader.SubmittedSamples();
      slot.used = 1;
      const StreamBlockDescriptor& content = block->content;
      plat::xaudio2::Buffer buffer;
      buffer.flags = content.lastBlock != 0 ? plat::xaudio2::kEndOfStream : 0;
      buffer.audioBytes = static_cast<uint32_t>(std::min<uint64_t>(slot.capacity, plat::xaudio2::kMaxBufferBytes));
      buffer.audioData = slot.data;
      buffer.playBegin = content.playStart - content.decodeStart;
      buffer.playLength = content.playEnd - content.playStart;
      if (plat::xaudio2::Failed(voice->SubmitSourceBuffer(&buffer))) {
        // The block stays filled and goes with a later pass; this one would fail the same way.
        slot.used = 0;
        VRX_LOG(3, "サンプラーボイス(%s) port:%d 波形の設定に失敗しました", sampler->name.name,
                static_cast<int>(line));
        break;
      }
      if (buffer.flags == plat::xaudio2::kEndOfStream) sampler->tracks[line].freeWhenIdle = 1;
      block->filled = 0;
      ++taken;
      reader.CountSubmitted(buffer.playLength);
    }
    // A read that failed ends the data without a last block: the track ends once what it was
    // given has played, as it does after its last block.
    if (reader.EndReached() && reader.FilledCount() == 0) sampler->tracks[line].freeWhenIdle = 1;
    // The streaming thread sleeps while its rings are full enough: the block that runs one low
    // wakes it to read.
    if (taken != 0 && !reader.EndReached() && reader.NeedsRefill()) wakeStreaming = true;
  }
  if (wakeStreaming && streamingEvent_ != nullptr) streamingEvent_->Set();
}

}  // namespace vrx::audio
