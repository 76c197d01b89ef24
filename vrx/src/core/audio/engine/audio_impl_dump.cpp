// The voice graph's listing for diagnostics: the voices by depth with their kinds, the system and
// user counts, and the routes of the signal with the ports on the way.
#include <cstdint>
#include <cstdio>

#include "core/audio/engine/audio_impl.h"
#include "core/audio/engine/audio_utility_internal.h"

namespace vrx::audio {

namespace {

constexpr char kDumpRule[] = "----------------------------------------------------------------";
constexpr uint32_t kDumpLineSize = 2048;
// Stands in the port list for the last voice of a route, which has no output to print;
// DumpVoiceRoute tests for it before writing an (Out:n).
constexpr uint32_t kDumpNoPort = 0xFFFFFFFF;

// Appends what fits of the text, keeping the line terminated.
void DumpAppend(char* line, uint32_t* length, const char* text) {
  while (*text != '\0' && *length + 1 < kDumpLineSize) line[(*length)++] = *text++;
  // The loop leaves length at 2047 at most, so the terminator lands inside the 2048 characters and
  // a long route is cut short.
  line[*length] = '\0';
}

const char* DumpKindLabel(int32_t kind) {
  const char* label = VoiceKindLabel(kind);
  return label[0] != '\0' ? label : "unknown";
}

}  // namespace

void AudioImpl::DumpVoices(DebugDump* dump, AudioVoice* root, bool includeSystem) {
  if (root == nullptr) return;
  AudioVoice* list[kMaxCollectedVoices] = {};
  uint32_t count = 0;
  list[count++] = root;
  for (uint32_t i = 0; i < root->portCount && count < kMaxCollectedVoices; ++i) {
    // The count so far goes in as the place to write on from and the number found is added to it,
    // so the voices behind one port follow those of the port before.
    if (root->ports[i].target != nullptr) count += root->ports[i].target->CollectVoices(list, true, count);
  }
  AudioVoice::SortByDepth(list, count);
  DumpPrint(dump, "%s", kDumpRule);
  DumpPrint(dump, "Audio Voice List:");
  int32_t systemCount = 0;
  int32_t userCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (includeSystem || !list[i]->system) DumpPrint(dump, "<%s> %s", DumpKindLabel(list[i]->kind), list[i]->name.name);
    // Both branches are variables of the same type, so the increment lands on the chosen counter
    // itself. System voices are counted here even when they are not printed.
    ++(list[i]->system ? systemCount : userCount);
  }
  if (includeSystem) DumpPrint(dump, "SystemVoice: %d", systemCount);
  DumpPrint(dump, "UserVoice: %d", userCount);
  DumpPrint(dump, "%s", kDumpRule);
  DumpPrint(dump, "Audio Voice Route List:");
  for (uint32_t i = 0; i < count; ++i) {
    AudioVoice* voice = list[i];
    // A voice with a user voice upstream is passed over, since it appears in the route that starts
    // further up.
    if ((!includeSystem && voice->system) || AudioVoice::HasUpstreamUserVoice(voice, root)) continue;
    for (uint32_t port = 0; port < voice->portCount; ++port) {
      if (voice->ports[port].target == nullptr) continue;
      AudioVoice* voices[kMaxVoicePathDepth] = {};
      uint32_t ports[kMaxVoicePathDepth] = {};
      DumpVoiceRoute(dump, voice, port, voices, ports, 0, kMaxVoicePathDepth);
    }
  }
  DumpPrint(dump, "%s", kDumpRule);
}

// Follows the signal depth first, writing its path into the caller's arrays at its own index, and
// prints a line where a path ends. Sibling branches overwrite the same places, so the arrays hold
// one path at a time. For A feeding B feeding C, by ports 0 throughout, the line reads [A](Out:0)
// -> (In:0)[B](Out:0) -> (In:0)[C].
void AudioImpl::DumpVoiceRoute(DebugDump* dump, AudioVoice* voice, uint32_t port, AudioVoice** voices,
                               uint32_t* ports, uint32_t index, uint32_t capacity) {
  if (voice == nullptr || voices == nullptr || ports == nullptr || index >= capacity) return;
  voices[index] = voice;
  ports[index] = port;
  uint32_t n = index + 1;
  bool sideChain = false;
  AudioVoice* target = port < voice->portCount ? voice->ports[port].target : nullptr;
  if (target != nullptr) {
    if (target->GetCompressor() != nullptr && voice->ports[port].targetInputPort == 1) {
      // Input 1 of a voice with a compressor is its side chain: the signal steers the compressor
      // there, so the route ends at this voice and is not followed through its outputs.
      sideChain = true;
    } else {
      bool followed = false;
      for (uint32_t i = 0; i < target->portCount; ++i) {
        if (target->ports[i].target == nullptr) continue;
        DumpVoiceRoute(dump, target, i, voices, ports, n, capacity);
        followed = true;
      }
      if (followed) return;
    }
    // Reached when the target has no connected output or is entered by its side chain: the target
    // closes the line as its last voice.
    if (n < capacity) {
      voices[n] = target;
      ports[n] = kDumpNoPort;
      ++n;
    }
  }
  char line[kDumpLineSize] = {};
  uint32_t length = 0;
  char part[96];
  for (uint32_t i = 0; i < n; ++i) {
    if (i > 0) {
      const AudioVoice* from = voices[i - 1];
      const uint32_t fromPort = ports[i - 1];
      const int inputPort = fromPort < from->portCount ? static_cast<int>(from->ports[fromPort].targetInputPort) : -1;
      std::snprintf(part, sizeof(part), " -> (In:%d)", inputPort);
      DumpAppend(line, &length, part);
    }
    std::snprintf(part, sizeof(part), "[%s]", voices[i]->name.name);
    DumpAppend(line, &length, part);
    if (ports[i] != kDumpNoPort) {
      std::snprintf(part, sizeof(part), "(Out:%d)", static_cast<int>(ports[i]));
      DumpAppend(line, &length, part);
    }
  }
  if (sideChain) DumpAppend(line, &length, " // SideChain");
  DumpPrint(dump, "%s", line);
}

}  // namespace vrx::audio
