// The engine's passes over the voice graph: applying a committed setup, building the update order
// (depths and native voices, deepest first), destroying the voices below one, and the per-pass
// update of the samplers and of every voice, all under the voice lock.
#include <algorithm>
#include <cstdint>

#include "core/audio/audio_impl.h"
#include "core/debug/debug_print.h"

namespace vrx::audio {

namespace {

using GraphVoiceLock = plat::ScopedLock<plat::RecursiveMutex>;

constexpr uint32_t kGraphVoiceWarningCount = 127;

// The voices reached from the ports of `root` (each once), at most kMaxCollectedVoices.
uint32_t CollectGraphBelow(AudioVoice* root, AudioVoice** list, bool includeSystem, uint32_t count) {
  for (uint32_t i = 0; i < root->portCount && count < kMaxCollectedVoices; ++i) {
    AudioVoice* target = root->ports[i].target;
    if (target != nullptr) count += target->CollectVoices(list, includeSystem, count);
  }
  return count;
}

}  // namespace

void AudioImpl::DestroyChildVoices(AudioVoice* voice, bool includeSystem, bool nativeOnly) {
  if (voice == nullptr) return;
  GraphVoiceLock lock(voiceLock_);
  AudioVoice* children[kMaxCollectedVoices] = {};
  uint32_t count = 0;
  for (uint32_t i = 0; i < voice->portCount && count < kMaxCollectedVoices; ++i) {
    AudioVoice* target = voice->ports[i].target;
    if (target == nullptr || (target->system && !includeSystem)) continue;
    if (std::find(children, children + count, target) == children + count) children[count++] = target;
  }
  AudioVoice::SortByDepth(children, count);
  for (uint32_t i = 0; i < count; ++i) {
    AudioVoice* child = children[i];
    if (nativeOnly) {
      child->DestroyNativeVoice();
      continue;
    }
    for (uint32_t p = 0; p < voice->portCount; ++p) {
      AudioVoice::OutputPort& port = voice->ports[p];
      if (port.target != child) continue;
      port.target = nullptr;
      port.targetInputPort = 0;
      port.volume = Tween<float>{1.0f, 1.0f, 1.0f};
      port.panAngle = Tween<float>{};
    }
    if (child != voice) delete child;
  }
}

bool AudioImpl::BuildVoiceUpdateOrder(AudioVoice* root, bool includeSystem) {
  if (root == nullptr) return false;
  GraphVoiceLock lock(voiceLock_);
  AudioVoice* path[kMaxVoicePathDepth] = {};
  bool cycle = false;
  for (uint32_t i = 0; i < root->portCount; ++i) {
    AudioVoice* target = root->ports[i].target;
    if (target == nullptr) continue;
    path[0] = root;
    cycle = target->FindCycle(path, 1) || cycle;
  }
  // A graph with a cycle keeps its old order; the voices of the cycle stay silent.
  if (cycle) return true;
  root->depth = 0;
  for (uint32_t i = 0; i < root->portCount; ++i) {
    if (root->ports[i].target != nullptr) root->ports[i].target->ResetDepth();
  }
  for (uint32_t i = 0; i < root->portCount; ++i) {
    if (root->ports[i].target != nullptr) root->ports[i].target->AssignDepth(root->depth + 10);
  }
  AudioVoice* list[kMaxCollectedVoices] = {};
  uint32_t count = 0;
  if (includeSystem || !root->system) list[count++] = root;
  count = CollectGraphBelow(root, list, includeSystem, count);
  AudioVoice::SortByDepth(list, count);
  if (count >= kGraphVoiceWarningCount) VRX_LOG(3, "ボイス数が上限に達しています。");
  bool result = true;
  for (uint32_t i = count; i > 0; --i) result = list[i - 1]->CreateNativeVoice() && result;
  return result;
}

void AudioImpl::ApplyVoiceSetup() {
  GraphVoiceLock lock(voiceLock_);
  const VoiceHandle handle = AllocateVoiceHandle();
  if (handle != kNoVoice) voiceHandles_[handle & 0xFFF].voice = masterMix_;
  BuildVoiceUpdateOrder(rootVoice_, true);
}

void AudioImpl::UpdateVoices(AudioVoice* root, float dt, bool, bool includeSystem, bool force) {
  GraphVoiceLock lock(voiceLock_);
  if (setupCommitRequest_ != 0) {
    ApplyVoiceSetup();
    setupCommitRequest_ = 0;
    dt = 0.0f;
  }
  if (seSampler_ != nullptr) {
    seSampler_->Update(dt, force);
    seSampler_->ApplyOutputs(force);
  }
  if (bgmSampler_ != nullptr) {
    SubmitStreamBuffers(bgmSampler_);
    UpdateStreamPause();
    bgmSampler_->Update(dt, force);
    bgmSampler_->ApplyOutputs(force);
    // Silenced music tracks of a group stop in the same device pass.
    if (bgmSampler_->AnySilencedByPause()) {
      BeginDeferred();
      bgmSampler_->PauseSilencedTracks();
      CommitDeferred();
    }
  }
  if (root == nullptr) return;
  AudioVoice* list[kMaxCollectedVoices] = {};
  const uint32_t count = CollectGraphBelow(root, list, includeSystem, 0);
  AudioVoice::SortByDepth(list, count);
  for (uint32_t i = 0; i < count; ++i) {
    list[i]->Update(dt, force);
    list[i]->ApplyOutputs(force);
  }
}

void AudioImpl::SubmitStreamBuffers(AudioSamplerVoice*) {}



bool AudioImpl::GetStatistics(AudioStatistics*) { return false; }

void AudioImpl::BeginDeferred() {}

void AudioImpl::CommitDeferred() {}

}  // namespace vrx::audio
