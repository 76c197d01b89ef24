// Named animation clips of a UI layout and their players: a clip is a time span read from the
// layout file and shared by every instance of the layout; each instance has one player per clip
// that game code plays, stops and queries by the clip's name, and that the UI manager advances
// every frame. The key curves a clip drives its items with come with the animation curves; until
// then a clip times its player and moves nothing, and a clip that has curves says so when read.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace vrx {
struct JSON;
}

namespace vrx::ui {

// Clip flags (layout key "flag").
inline constexpr int32_t kClipFlagLoop = 0x1;
inline constexpr int32_t kClipFlagHold = 0x2;          // an end reached keeps the player active
inline constexpr int32_t kClipFlagPlayAtStart = 0x4;   // a new instance plays it from time 0
inline constexpr int32_t kClipFlagShowFirst = 0x8;     // a new instance shows its first pose
inline constexpr int32_t kClipFlagShowLast = 0x10;     // a new instance shows its last pose

// Player flags.
inline constexpr uint32_t kClipPlaying = 0x1;         // a loop clip wraps
inline constexpr uint32_t kClipPaused = 0x2;
inline constexpr uint32_t kClipPlayingClamped = 0x4;  // never wraps

struct AnimationClip {
  StaticString<64> name;
  float startTime = 0.0f;
  float endTime = 0.0f;
  int32_t flags = 0;

  float GetLength() const { return endTime - startTime; }

  // Fills `clip` from one element of a layout file's "AnimationClips".
  static void Read(AnimationClip& clip, const JSON& node);
};

struct AnimationClipPlayer {
  const AnimationClip* clip = nullptr;  // owned by the template layout
  float time = 0.0f;                    // seconds since the clip's start time
  float speed = 1.0f;                   // negative plays backwards
  uint32_t flags = 0;

  // One player per clip in clip order, with each clip's start flags applied.
  static void CreatePlayers(Array<AnimationClipPlayer>& players, const Array<AnimationClip*>& clips);
  // Advances every playing player by dt; a player that reaches its end stops unless its clip
  // holds, and a looping clip wraps.
  static void UpdatePlayers(Array<AnimationClipPlayer>& players, float dt);
};

}  // namespace vrx::ui
