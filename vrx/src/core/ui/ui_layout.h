// One UI layout: a template loaded from a layout file (binary JSON: "Layout", "Root",
// "AnimationClips") or an instance cloned from one, with its item tree, its mode and camera, its
// fitted size and its animation clips. The application refits every live layout when the
// screen's shape changes.
//
// Matrices act on column vectors: the view-projection maps a layout point p to clip space as
// viewProjection · p, and the camera world matrix holds the camera's axes in its columns 0 to 2.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/ui/ui_animationclip.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
}

namespace vrx::ui {

class Item;

// The design size of a layout without a file, and of a file that gives none.
inline constexpr int32_t kLayoutDesignWidth = 1920;
inline constexpr int32_t kLayoutDesignHeight = 1080;
// The id of the layouts whose root's children serve as presets.
inline constexpr int32_t kPresetLayoutId = -2;
// The construction values of the perspective view of mode 1.
inline constexpr float kLayoutDefaultFov = 0.6981317f;  // 40 degrees
inline constexpr float kLayoutDefaultCameraDistance = 10.0f;
inline constexpr float kLayoutDefaultMouseActiveAlpha = 0.95f;

// How far an anchored item moves so that it keeps to its edge or corner of a widened layout.
struct AnchorOffset {
  int32_t x = 0;
  int32_t y = 0;
};

// Counts the changes of what decides which live layouts the UI manager updates and draws: a
// layout's visible flag, group mask or root, and the live list. The manager keeps its lists of
// the layouts it updates and draws from frame to frame while the count stands. Any thread.
inline std::atomic<uint32_t> layoutSwitchChanges{0};
inline void NoteLayoutSwitchChange() { layoutSwitchChanges.fetch_add(1, std::memory_order_release); }

// A layout value that decides whether the layout is updated or drawn: it reads and is set as the
// plain value, and a set that changes it counts a change (layoutSwitchChanges).
template <typename T>
class LayoutSwitch {
 public:
  constexpr explicit LayoutSwitch(T value) : value_(value) {}
  LayoutSwitch(const LayoutSwitch&) = default;
  LayoutSwitch& operator=(T value) {
    if (value != value_) {
      value_ = value;
      NoteLayoutSwitchChange();
    }
    return *this;
  }
  LayoutSwitch& operator=(const LayoutSwitch& other) { return *this = other.value_; }
  operator T() const { return value_; }

 private:
  T value_;
};

class Layout {
 public:
  // An empty 1920 x 1080 layout of mode 0 whose root is a NullItem named "root".
  explicit Layout(int32_t layoutId);
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  // Frees the players and the root tree, and the clips when the layout is a template (its
  // instances share them; the UI manager keeps a template until its last instance is gone).
  ~Layout();
  // The destructor's work and the memory: how the UI manager ends a layout.
  void Destroy();

  // A new instance of a template: a deep copy of its tree (materials rebuilt), its clips shared,
  // one player per clip with the clips' start flags applied. Null when no memory could be had.
  static Layout* Clone(const Layout& source);

  // Reads a layout file into this layout; false when it cannot be opened or is not binary JSON.
  // With skipResourceLoads the items load no textures. A file without a design size of its own
  // gets 1920 x 1080 with a message.
  bool Load(const char* path, bool skipResourceLoads);
  // Deletes the tree and creates an empty root.
  void CreateRoot();
  // Rebuilds the view-projection and the camera world matrix from the mode, size and camera:
  // mode 0 an orthographic view of the pixels, mode 1 a perspective view of the layout plane,
  // mode 2 the scene camera (the layout's, else the UI manager's default one).
  void SetupCamera();
  // Widens the layout to the screen's aspect (the UI manager's screen scale): the extra area
  // lies to the right of and below the design area, and a fitted dimension is always even.
  // Then SetupCamera.
  void FitToScreen();
  // The offset of widescreen anchor 1 to 8 (the 3 x 3 numbering of the pivots); (0, 0) for
  // anchor 0 and any other value.
  AnchorOffset GetWidescreenAnchorOffset(int32_t anchor) const;
  // Whether what its items' step reads outside the items (this layout's view, camera matrices,
  // size, mode and alpha, the view matrix of its mode-2 camera and the UI manager's unit
  // conversions) is what it was at the last call; remembers it for the next.
  bool RecordStepInputs();
  // The camera of mode 2: the layout's own or the UI manager's default one; null when neither.
  const Camera* GetViewCamera() const;

  // Clip operations by name (the first clip of the name). A name no clip has logs
  // "UIアニメーションクリップが見つかりません(%s)" and changes nothing; the queries answer false or 0.
  void PlayAnimationClip(const char* clipName);
  // Runs back from the current time.
  void PlayAnimationClipReverse(const char* clipName);
  // The next update applies the first (last) pose and stops unless the clip holds.
  void ShowAnimationClipStart(const char* clipName);
  void ShowAnimationClipEnd(const char* clipName);
  // The pose is still applied every frame while paused; the play operations clear the pause.
  void PauseAnimationClip(const char* clipName);
  // Clears only the playing flag: a clamped player keeps running.
  void StopAnimationClip(const char* clipName);
  bool IsAnimationClipPlaying(const char* clipName);
  void SetAnimationClipTime(const char* clipName, float time);
  float GetAnimationClipTime(const char* clipName);
  bool IsAnimationClipAtEnd(const char* clipName);
  void SetAnimationClipSpeed(const char* clipName, float speed);

  vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
  vmath::Matrix4 cameraWorld = vmath::Matrix4::Identity();
  int32_t id = 0;
  // 0 orthographic 2D, 1 perspective view of the 2D plane, 2 3D.
  int32_t mode = 0;
  float fov = kLayoutDefaultFov;  // vertical, radians
  float cameraDistance = kLayoutDefaultCameraDistance;
  // Mode 2's scene camera, not owned; null for the UI manager's default camera.
  Camera* camera = nullptr;
  int32_t cameraSlot = 0;
  // Owned. Changed only by the layout's own functions, which count the change.
  Item* root = nullptr;
  // The fitted size and the size the file designs for.
  int32_t width = kLayoutDesignWidth;
  int32_t height = kLayoutDesignHeight;
  Array<AnimationClip*> clips;  // owned by a template, shared by its instances
  Array<AnimationClipPlayer> players;  // instances only
  LayoutSwitch<uint32_t> groupMask{1};
  // The product of the fades of the layout's groups.
  float alpha = 1.0f;
  uint8_t instance = 0;
  // Only visible layouts are updated and drawn.
  LayoutSwitch<uint8_t> visible{0};
  // What the UI manager's steps did since its drawing side last walked the tree: kNotStepped,
  // kStepsKept (every item kept what it held) or kStepsChanged (an item was stepped anew or hidden).
  static constexpr uint8_t kNotStepped = 0;
  static constexpr uint8_t kStepsKept = 1;
  static constexpr uint8_t kStepsChanged = 2;
  uint8_t stepsSinceDraw = kNotStepped;
  // The UI manager's last product of the group fades: for these groups at that count of fade
  // changes (0: none yet).
  float alphaProduct = 1.0f;
  uint32_t alphaGroups = 0;
  uint32_t alphaEpoch = 0;
  // The lowest world alpha with which an item takes mouse input.
  float mouseActiveAlpha = kLayoutDefaultMouseActiveAlpha;
  int32_t designWidth = kLayoutDesignWidth;
  int32_t designHeight = kLayoutDesignHeight;

  // Instances: the template they were cloned from. Templates: how many instances of them are
  // live or queued, and whether the manager has let them go (they end with their last instance).
  Layout* source = nullptr;
  uint32_t instanceCount = 0;
  bool retired = false;

 private:
  // Compared as bytes: filled field by field over zeros.
  struct StepInputs {
    vmath::Matrix4 viewProjection;
    vmath::Matrix4 cameraWorld;
    vmath::Matrix4 cameraView;
    vmath::Matrix4 worldToLayout;
    const Camera* viewCamera;
    float layoutToWorldScale[3];
    float alpha;
    int32_t mode;
    int32_t width;
    int32_t height;
    int32_t designWidth;
    int32_t designHeight;
    int32_t managerPresent;
  };

  AnimationClipPlayer* FindPlayer(const char* clipName);

  StepInputs stepInputs_;
  bool stepInputsRecorded_ = false;
};

}  // namespace vrx::ui
