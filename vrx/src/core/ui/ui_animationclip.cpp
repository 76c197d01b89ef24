/*
 * Reads clips from layout JSON, builds a player per clip for a layout instance and steps the
 * players, evaluating their curves into the bound items. Players hold plain pointers to the clip,
 * its curves and the items, so the clip must outlive them and ForgetItem has to run before a bound
 * item goes away. The Layout calls find a player by name and change or read its time, speed and
 * flags; the items see a change at the next UpdatePlayers.
 */
#include "core/ui/ui_animationclip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/animation/animation_curve.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"

namespace vrx::ui {
namespace {

// Keys within this of the asked time match.
constexpr float kKeyTimeTolerance = 1.1920929e-7f;

void LogMissingClip(const char* clipName) {
  VRX_LOG(3, "UIアニメーションクリップが見つかりません(%s)", clipName != nullptr ? clipName : "");
}

const AnimationClip* FindClip(const Layout& layout, const char* clipName) {
  if (clipName == nullptr) return nullptr;
  for (const AnimationClip* clip : layout.clips) {
    if (std::strcmp(clip->name.CStr(), clipName) == 0) return clip;
  }
  return nullptr;
}

void ApplyBindings(const AnimationClipPlayer& player) {
  // Curves are keyed in the clip's own time: for a clip from 2 s to 5 s, a player at 1 s is
  // evaluated at 3 s.
  const float at = player.clip->startTime + player.time;
  for (const AnimationClipPlayer::Binding& binding : player.bindings) {
    if (binding.item == nullptr) continue;
    float value[4];
    AnimationCurve::Evaluate(*binding.curve, at, value);
    binding.item->SetAnimationValue(static_cast<uint32_t>(binding.target), value);
  }
}

}  // namespace

AnimationClip::~AnimationClip() {
  // A Track frees nothing itself, so it can be copied about in the array; the curves are deleted
  // here, once.
  for (Track& track : tracks) delete track.curve;
  tracks.Clear();
}

void AnimationClip::Read(AnimationClip& clip, const JSON& node) {
  const char* text = ReadText(node, "name");
  clip.name = text != nullptr ? text : "";
  clip.startTime = JSON::GetFloat(node, "start_time", 0.0f);
  clip.endTime = JSON::GetFloat(node, "end_time", 0.0f);
  clip.flags = JSON::GetInt(node, "flag", 0);
  JSON curves;
  const uint32_t count = ReadArrayCount(node, "Curves", &curves);
  clip.tracks.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const JSON element = curves.impl->GetElement(curves, i);
    Track track;
    track.itemId = JSON::GetInt(element, "item", 0);
    track.target = JSON::GetInt(element, "target", 0);
    track.curve = new (std::nothrow) AnimationCurve;
    if (track.curve == nullptr) {
      VRX_LOG(3, "ui::AnimationClip %s: no memory for its curves", clip.name.CStr());
      return;
    }
    const JSON curve = FindMember(element, "Curve");
    // A missing or mistyped curve node still yields a track, with an empty curve.
    if (curve.IsValid() && curve.impl->GetType(curve) == kJSONTypeObject) track.curve->Load(curve);
    const uint64_t before = clip.tracks.GetCount();
    // An unchanged count means the track was not stored, so its curve is still held here and must
    // be deleted. Tracks added earlier stay in the clip.
    if (clip.tracks.Add(track) == before) {
      delete track.curve;
      VRX_LOG(3, "ui::AnimationClip %s: no memory for its curves", clip.name.CStr());
      return;
    }
  }
}

void AnimationClipPlayer::CreatePlayers(Array<AnimationClipPlayer>& players, const Layout& instance) {
  players.Clear();
  // Room for all players is taken first; if that fails the instance has none, and every lookup by
  // name then misses.
  if (!players.Reserve(instance.clips.GetCount())) return;
  for (const AnimationClip* clip : instance.clips) {
    AnimationClipPlayer player;
    player.clip = clip;
    player.bindings.Reserve(clip->tracks.GetCount());
    for (const AnimationClip::Track& track : clip->tracks) {
      Item* item = instance.root != nullptr ? instance.root->FindById(track.itemId) : nullptr;
      if (item == nullptr) continue;
      player.bindings.Add(Binding{item, track.curve, track.target});
    }
    // The start flags are tested in turn and each one overwrites speed, flags and time, so the
    // last one set wins: 0x4 with 0x10 gives a clamped player at the clip's end.
    const int32_t clipFlags = clip->flags;
    if ((clipFlags & kClipFlagPlayAtStart) != 0) {
      player.speed = 1.0f;
      player.flags = kClipPlaying;
      player.time = 0.0f;
    }
    // With speed -1 at time 0 the first update clamps the time back to 0, counts it as the end and
    // still pushes the first pose. Unless the clip holds, the player then stops.
    if ((clipFlags & kClipFlagShowFirst) != 0) {
      player.speed = -1.0f;
      player.flags = kClipPlayingClamped;
      player.time = 0.0f;
    }
    if ((clipFlags & kClipFlagShowLast) != 0) {
      player.speed = 1.0f;
      player.flags = kClipPlayingClamped;
      player.time = clip->GetLength();
    }
    players.Add(static_cast<AnimationClipPlayer&&>(player));
  }
}

void AnimationClipPlayer::UpdatePlayers(Array<AnimationClipPlayer>& players, float dt) {
  for (AnimationClipPlayer& player : players) {
    if ((player.flags & (kClipPlaying | kClipPlayingClamped)) == 0) continue;
    const float length = player.clip->GetLength();
    if ((player.flags & kClipPaused) == 0) {
      player.time += player.speed * dt;
      const bool loops = (player.clip->flags & kClipFlagLoop) != 0 && (player.flags & kClipPlayingClamped) == 0;
      if (!loops) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow; a clip that ends before it starts stays at time 0.
        player.time = std::clamp(player.time, 0.0f, std::max(length, 0.0f));
        // The end depends on the direction: the length going forward, 0 going backward. Speed 0
        // takes the backward test.
        const bool ended = player.speed > 0.0f ? player.time >= length : player.time <= 0.0f;
        if (ended && (player.clip->flags & kClipFlagHold) == 0) player.flags &= ~(kClipPlaying | kClipPlayingClamped);
      } else if (!(length > 0.0f)) {
        player.time = 0.0f;
      } else if (player.time > 0.0f) {
        // With length 2, a time of 2.5 becomes 0.5.
        player.time = std::fmod(player.time, length);
      } else {
        // Going backward past the start re-enters from the end: with length 2, a time of -0.5
        // becomes 1.5.
        player.time = length - std::fmod(-player.time, length);
      }
    }
    ApplyBindings(player);
  }
}

// Compares addresses only and never reads the item, so it may already be in destruction. The
// binding keeps its place and ApplyBindings skips it.
void AnimationClipPlayer::ForgetItem(Array<AnimationClipPlayer>& players, const Item* item) {
  for (AnimationClipPlayer& player : players) {
    for (Binding& binding : player.bindings) {
      if (binding.item == item) binding.item = nullptr;
    }
  }
}

// The first player of the name wins. A miss, a null name included, is logged, so the query calls
// below log it too.
AnimationClipPlayer* Layout::FindPlayer(const char* clipName) {
  if (clipName != nullptr) {
    for (AnimationClipPlayer& player : players) {
      if (std::strcmp(player.clip->name.CStr(), clipName) == 0) return &player;
    }
  }
  LogMissingClip(clipName);
  return nullptr;
}

void Layout::PlayAnimationClip(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) {
    player->time = 0.0f;
    player->speed = 1.0f;
    // Assigning the flags instead of adding to them also lifts a pause and the clamped mode.
    player->flags = kClipPlaying;
  }
}

void Layout::PlayAnimationClipReverse(const char* clipName) {
  // The time is kept, so the clip runs back from where it stands; a player at time 0 whose clip
  // does not loop is already at its end.
  if (AnimationClipPlayer* player = FindPlayer(clipName)) {
    player->speed = -1.0f;
    player->flags = kClipPlaying;
  }
}

void Layout::ShowAnimationClipStart(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) {
    player->time = 0.0f;
    player->speed = -1.0f;
    player->flags = kClipPlayingClamped;
  }
}

void Layout::ShowAnimationClipEnd(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) {
    player->time = player->clip->GetLength();
    player->speed = 1.0f;
    player->flags = kClipPlayingClamped;
  }
}

void Layout::PauseAnimationClip(const char* clipName) {
  // The playing flags stay set, so UpdatePlayers keeps pushing the same pose without moving the
  // time.
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->flags |= kClipPaused;
}

void Layout::StopAnimationClip(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->flags &= ~kClipPlaying;
}

bool Layout::IsAnimationClipPlaying(const char* clipName) {
  const AnimationClipPlayer* player = FindPlayer(clipName);
  // Still true while paused, but false for a player that merely shows its first or last pose in
  // clamped mode.
  return player != nullptr && (player->flags & kClipPlaying) != 0;
}

void Layout::SetAnimationClipTime(const char* clipName, float time) {
  // Not limited to the clip here; the next unpaused update of a playing player clamps or wraps it.
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->time = time;
}

float Layout::GetAnimationClipTime(const char* clipName) {
  const AnimationClipPlayer* player = FindPlayer(clipName);
  return player != nullptr ? player->time : 0.0f;
}

bool Layout::IsAnimationClipAtEnd(const char* clipName) {
  const AnimationClipPlayer* player = FindPlayer(clipName);
  // Looks at the time alone, not at the direction: a clip that has finished in reverse stands at 0
  // and gives false when its length is positive.
  return player != nullptr && player->time >= player->clip->GetLength();
}

void Layout::SetAnimationClipSpeed(const char* clipName, float speed) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->speed = speed;
}

float GetAnimationClipLength(const Layout& layout, const char* clipName) {
  const AnimationClip* clip = FindClip(layout, clipName);
  if (clip == nullptr) {
    LogMissingClip(clipName);
    return 0.0f;
  }
  return clip->GetLength();
}

vmath::Vector3 GetAnimationClipKeyValue(const Layout& layout, const char* clipName, float time, const Item* item) {
  const vmath::Vector3 none(0.0f, 0.0f, 0.0f);
  const AnimationClip* clip = item != nullptr ? FindClip(layout, clipName) : nullptr;
  if (clip == nullptr) return none;
  for (const AnimationClip::Track& track : clip->tracks) {
    if (track.itemId != item->id || track.target != kTargetTranslation) continue;
    for (const AnimationCurve::Key& key : track.curve->Keys) {
      // Key times are compared as stored, so the time asked for counts in curve time, without the
      // start time that ApplyBindings adds.
      if (std::fabs(key.time - time) <= kKeyTimeTolerance) return vmath::Vector3(key.value[0], key.value[1], key.value[2]);
    }
    return none;
  }
  return none;
}

}  // namespace vrx::ui
