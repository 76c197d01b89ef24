// The engine's passes over the voice graph: applying a committed setup, building the update order
// (depths and native voices, deepest first), destroying the voices below one, and the per-pass
// update of the samplers and of every voice, all under the voice lock.
#include <algorithm>
#include <cstdint>

#include "core/audio/engine/audio_impl.h"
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

// Marks which of list[0 .. count-1] lie on a cycle: the voices that reach themselves through
// their ports. With `anyCycle` false every mark is cleared and nothing is walked.
void MarkCycleVoices(AudioVoice** list, uint32_t count, bool anyCycle) {
  for (uint32_t i = 0; i < count; ++i) list[i]->onCycle = false;
  if (!anyCycle) return;
  auto indexOf = [&](const AudioVoice* voice) {
    for (uint32_t i = 0; i < count; ++i) {
      if (list[i] == voice) return i;
    }
    return count;
  };
  // The ports as edges between list indices, grouped by their source (the list holds every voice a
  // port reaches, so every target has an index).
  constexpr uint32_t kMaxEdges = kMaxCollectedVoices * kMaxVoiceSends * 2;
  uint16_t edges[kMaxEdges];
  uint32_t firstEdge[kMaxCollectedVoices + 1] = {};
  uint32_t edgeCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    firstEdge[i] = edgeCount;
    for (uint32_t p = 0; p < list[i]->portCount && edgeCount < kMaxEdges; ++p) {
      const uint32_t target = indexOf(list[i]->ports[p].target);
      if (target < count) edges[edgeCount++] = static_cast<uint16_t>(target);
    }
  }
  firstEdge[count] = edgeCount;
  for (uint32_t i = 0; i < count; ++i) {
    bool seen[kMaxCollectedVoices] = {};
    uint16_t pending[kMaxCollectedVoices];
    uint32_t pendingCount = 0;
    auto visit = [&](uint32_t from) {
      for (uint32_t e = firstEdge[from]; e < firstEdge[from + 1]; ++e) {
        if (seen[edges[e]]) continue;
        seen[edges[e]] = true;
        pending[pendingCount++] = edges[e];
      }
    };
    visit(i);
    while (pendingCount > 0 && !seen[i]) visit(pending[--pendingCount]);
    list[i]->onCycle = seen[i];
  }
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
  // The voices of a cycle have no order among themselves: they stay silent, and the rest of the
  // graph is ordered and built around them.
  AudioVoice* below[kMaxCollectedVoices] = {};
  MarkCycleVoices(below, CollectGraphBelow(root, below, true, 0), cycle);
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
  for (uint32_t i = count; i > 0; --i) {
    AudioVoice* voice = list[i - 1];
    if (voice->onCycle) {
      voice->DestroyNativeVoice();
      continue;
    }
    result = voice->CreateNativeVoice() && result;
  }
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
