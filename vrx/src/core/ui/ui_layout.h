// One UI layout: a template loaded from a layout file (binary JSON: "Layout", "Root",
// "AnimationClips") or an instance cloned from one, with its item tree, its fitted size and its
// animation clips. The application refits every live layout when the screen's shape changes.
#pragma once

#include <cstdint>

#include "core/ui/ui_animationclip.h"
#include "core/vrx_array.h"

namespace vrx::ui {

class Item;

// The design size of a layout without a file.
inline constexpr int32_t kLayoutDesignWidth = 1920;
inline constexpr int32_t kLayoutDesignHeight = 1080;

class Layout {
 public:
  // An empty 1920 x 1080 layout of mode 0 whose root is a NullItem named "root".
  explicit Layout(int32_t layoutId);
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  // Deletes the root tree and the players, and the clips when the layout is a template (its
  // instances share them, so they are released first).
  ~Layout();

  // A new instance of a template: a deep copy of its tree, its clips shared, one player per
  // clip. Null when no memory could be had.
  static Layout* Clone(const Layout& source);

  // Reads a layout file into this layout; false when it cannot be opened or is not binary JSON.
  // With skipResourceLoads the items load no textures.
  bool Load(const char* path, bool skipResourceLoads);
  // Deletes the tree and creates an empty root.
  void CreateRoot();
  // Widens the layout to the screen's aspect (the UI manager's screen scale): the extra area
  // lies to the right of and below the design area, and a fitted dimension is always even.
  void FitToScreen();

  // Clip operations by name (the first clip of the name). A name no clip has logs
  // "UIアニメーションクリップが見つかりません(%s)" and changes nothing; the queries answer false.
  void PlayAnimationClip(const char* clipName);
  void StopAnimationClip(const char* clipName);
  bool IsAnimationClipPlaying(const char* clipName);
  void SetAnimationClipSpeed(const char* clipName, float speed);

  int32_t id = 0;
  // 0 orthographic 2D, 1 perspective view of the 2D plane, 2 3D.
  int32_t mode = 0;
  Item* root = nullptr;  // owned
  // The fitted size and the size the file designs for.
  int32_t width = kLayoutDesignWidth;
  int32_t height = kLayoutDesignHeight;
  int32_t designWidth = kLayoutDesignWidth;
  int32_t designHeight = kLayoutDesignHeight;
  Array<AnimationClip*> clips;  // owned by a template, shared by its instances
  Array<AnimationClipPlayer> players;
  uint32_t groupMask = 1;
  // The product of the fades of the layout's groups.
  float alpha = 1.0f;
  uint8_t instance = 0;
  // Only visible layouts are updated.
  uint8_t visible = 0;

 private:
  AnimationClipPlayer* FindPlayer(const char* clipName);
};

}  // namespace vrx::ui
