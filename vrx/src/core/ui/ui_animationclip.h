// Named animation clips of a UI layout and their players: a clip is a time span and a set of
// tracks read from the layout file, each a key curve that drives one value (a SetAnimationValue
// target) of the item with the track's id. Clips are owned by the template layout and shared by
// its instances; each instance has one player per clip, bound to the items of its own tree, that
// game code plays, stops and queries by the clip's name and that the UI manager advances every
// frame.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
class AnimationCurve;
}  // namespace vrx

namespace vrx::ui {

class Item;
class Layout;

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
  struct Track {
    AnimationCurve* curve = nullptr;  // owned; empty when the file gives none
    int32_t itemId = 0;
    int32_t target = 0;
  };

  AnimationClip() = default;
  AnimationClip(const AnimationClip&) = delete;
  AnimationClip& operator=(const AnimationClip&) = delete;
  ~AnimationClip();

  StaticString<64> name;
  Array<Track> tracks;
  float startTime = 0.0f;
  float endTime = 0.0f;
  int32_t flags = 0;

  float GetLength() const { return endTime - startTime; }

  // Fills `clip` from one element of a layout file's "AnimationClips".
  static void Read(AnimationClip& clip, const JSON& node);
};

struct AnimationClipPlayer {
  // One per track whose item the instance has; the item is cleared when it is destroyed.
  struct Binding {
    Item* item = nullptr;
    const AnimationCurve* curve = nullptr;
    int32_t target = 0;
  };

  const AnimationClip* clip = nullptr;  // owned by the template layout
  Array<Binding> bindings;
  float time = 0.0f;   // seconds since the clip's start time
  float speed = 1.0f;  // negative plays backwards
  uint32_t flags = 0;

  // One player per clip of the instance, in clip order, its tracks bound to the items of the
  // instance's tree by id and each clip's start flags applied. A track whose id names no item
  // has no binding.
  static void CreatePlayers(Array<AnimationClipPlayer>& players, const Layout& instance);
  // Advances every playing player by dt and pushes its curves' values into its items, also when
  // paused and on the update that finishes it. A player that reaches its end stops unless its
  // clip holds; a looping clip wraps.
  static void UpdatePlayers(Array<AnimationClipPlayer>& players, float dt);
  // Clears every binding to `item`.
  static void ForgetItem(Array<AnimationClipPlayer>& players, const Item* item);
};

// The clip's length, 0 with a message when the layout has no clip of the name.
float GetAnimationClipLength(const Layout& layout, const char* clipName);
// (x, y, z) of the key at `time` (within 1.1920929e-7) of the clip's first translation track of
// the item; 0 when there is none, without a message.
vmath::Vector3 GetAnimationClipKeyValue(const Layout& layout, const char* clipName, float time, const Item* item);

}  // namespace vrx::ui
