#include "core/ui/ui_animationclip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/json_impl.h"
#include "core/ui/ui_layout.h"

namespace vrx::ui {

void AnimationClip::Read(AnimationClip& clip, const JSON& node) {
  const JSON nameValue = node.impl != nullptr ? node.impl->Find(node, "name") : JSON{};
  const char* text = nameValue.IsValid() ? nameValue.impl->GetString(nameValue) : nullptr;
  clip.name = text != nullptr ? text : "";
  clip.startTime = JSON::GetFloat(node, "start_time", 0.0f);
  clip.endTime = JSON::GetFloat(node, "end_time", 0.0f);
  clip.flags = JSON::GetInt(node, "flag", 0);
  const JSON curves = node.impl != nullptr ? node.impl->Find(node, "Curves") : JSON{};
  const uint32_t curveCount = curves.IsValid() && curves.impl->GetType(curves) == kJSONTypeArray
                                  ? curves.impl->GetCount(curves)
                                  : 0;
  if (curveCount > 0) {
    VRX_LOG(3, "UI animation clip %s: %u key curves left out (key curves are not available)", clip.name.CStr(),
            curveCount);
  }
}

void AnimationClipPlayer::CreatePlayers(Array<AnimationClipPlayer>& players, const Array<AnimationClip*>& clips) {
  players.RemoveAll();
  if (!players.Reserve(clips.GetCount())) return;
  for (const AnimationClip* clip : clips) {
    AnimationClipPlayer player;
    player.clip = clip;
    players.Add(player);
  }
  for (AnimationClipPlayer& player : players) {
    const int32_t clipFlags = player.clip->flags;
    if ((clipFlags & kClipFlagPlayAtStart) != 0) {
      player.speed = 1.0f;
      player.flags = kClipPlaying;
      player.time = 0.0f;
    }
    if ((clipFlags & kClipFlagShowFirst) != 0) {
      player.speed = -1.0f;
      player.flags = kClipPlayingClamped;
      player.time = 0.0f;
    }
    if ((clipFlags & kClipFlagShowLast) != 0) {
      player.speed = 1.0f;
      player.flags = kClipPlayingClamped;
      player.time = player.clip->GetLength();
    }
  }
}

void AnimationClipPlayer::UpdatePlayers(Array<AnimationClipPlayer>& players, float dt) {
  for (AnimationClipPlayer& player : players) {
    if ((player.flags & (kClipPlaying | kClipPlayingClamped)) == 0) continue;
    if ((player.flags & kClipPaused) != 0) continue;
    const float length = player.clip->GetLength();
    player.time += player.speed * dt;
    const bool loops = (player.clip->flags & kClipFlagLoop) != 0 && (player.flags & kClipPlayingClamped) == 0;
    if (!loops) {
      player.time = std::clamp(player.time, 0.0f, std::max(length, 0.0f));
      const bool ended = player.speed > 0.0f ? player.time >= length : player.time <= 0.0f;
      if (ended && (player.clip->flags & kClipFlagHold) == 0) player.flags &= ~(kClipPlaying | kClipPlayingClamped);
    } else if (!(length > 0.0f)) {
      player.time = 0.0f;
    } else if (player.time > 0.0f) {
      player.time = std::fmod(player.time, length);
    } else {
      player.time = length - std::fmod(-player.time, length);
    }
  }
}

AnimationClipPlayer* Layout::FindPlayer(const char* clipName) {
  if (clipName != nullptr) {
    for (AnimationClipPlayer& player : players) {
      if (std::strcmp(player.clip->name.CStr(), clipName) == 0) return &player;
    }
  }
  VRX_LOG(3, "UIアニメーションクリップが見つかりません(%s)", clipName != nullptr ? clipName : "");
  return nullptr;
}

void Layout::PlayAnimationClip(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) {
    player->time = 0.0f;
    player->speed = 1.0f;
    player->flags = kClipPlaying;
  }
}

void Layout::StopAnimationClip(const char* clipName) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->flags &= ~kClipPlaying;
}

bool Layout::IsAnimationClipPlaying(const char* clipName) {
  const AnimationClipPlayer* player = FindPlayer(clipName);
  return player != nullptr && (player->flags & kClipPlaying) != 0;
}

void Layout::SetAnimationClipSpeed(const char* clipName, float speed) {
  if (AnimationClipPlayer* player = FindPlayer(clipName)) player->speed = speed;
}

}  // namespace vrx::ui
