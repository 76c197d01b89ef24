// The orbment screen's 3D orbment: chara 65400 with its slot bases, quartz, locks, lines, cursors
// and cover as attach objects, drawn by an off-screen screen onto the layout sprite "sprite" under
// "orbment", faded on a change of character, tilted by stick B and the mouse, with a cursor that
// moves between the six slots (campmenu_orbment_view_cursor.cpp). The orbment screen and the shop
// each own one and step it after their own state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
}  // namespace vrx::ui
namespace tenvo {
struct ASyncLoadRequest;
}
namespace tenvo::chara {
class Actor;
class AttachObject;
}  // namespace tenvo::chara

namespace tenvo::campmenu {

class OrbmentView {
 public:
  static constexpr uint32_t kNoChara = 0xFFFF;
  static constexpr uint32_t kOrbmentChrId = 65400;
  static constexpr int32_t kSlotCount = 6;
  static constexpr int32_t kLineCount = 9;
  static constexpr int32_t kElementCount = 8;  // 0 plain, 1 to 7 the elements

  enum State : int32_t { kStateIdle, kStateLoadCover, kStateBuild, kStateFadeIn, kStateFadeOut, kStateCount };

  // Attach ids: line models off and on (+ line index), quartz, locks and plain bases (+ slot),
  // element bases (kBaseId + 20 e + slot), the two cursors and the cover.
  static constexpr int32_t kLineOffId = 100;
  static constexpr int32_t kLineOnId = 115;
  static constexpr int32_t kQuartzId = 130;
  static constexpr int32_t kLockId = 150;
  static constexpr int32_t kBaseId = 170;
  static constexpr int32_t kCircleId = 316;
  static constexpr int32_t kTriangleId = 317;
  static constexpr int32_t kCoverId = 318;
  // The model part of the worn cover on the cover object.
  static constexpr int32_t kCoverPartKey = 10;

  // The default framing: pitch 94 degrees, no roll, 2.8 away; the tilt keeps pitch within 84 to
  // 104 degrees and roll within 10 degrees either way.
  static constexpr float kDefaultPitch = 1.6406095f;
  static constexpr float kMinPitch = 1.4660766f;
  static constexpr float kMaxPitch = 1.8151424f;
  static constexpr float kMaxRoll = 0.17453292f;
  static constexpr float kDefaultDistance = 2.8f;
  static constexpr float kFadeTime = 0.1f;

  // The cursor: its heights over the centre node, the free cursor's reach, the snap and the
  // slot-under-cursor distances, the move's time and sound.
  static constexpr float kCircleHeight = 0.002f;
  static constexpr float kTriangleHeight = 0.0025f;
  static constexpr float kFreeRadius = 0.285f;
  static constexpr float kNearDistance = 0.05f;
  static constexpr float kUnderDistance = 0.04f;
  static constexpr float kStickSpeed = 0.55f;
  static constexpr float kMoveTime = 0.2f;
  static constexpr int32_t kMoveEasing = 2;
  static constexpr int32_t kMoveSound = 40389;

  // One drawn line: the line id of its slots' row (-1 none) and the two slots it joins.
  struct LineEntry {
    int32_t line = -1;
    int32_t from = -1;
    int32_t to = -1;
  };

  OrbmentView();
  ~OrbmentView();
  OrbmentView(const OrbmentView&) = delete;
  OrbmentView& operator=(const OrbmentView&) = delete;

  // The chara loader's callback for the orbment chara: loads its attach objects.
  void LoadParts(chara::Actor* actor);
  // LoadParts as a callback for the chara loader's job: it runs only while this view lives (the
  // job may run after the view was released and freed).
  std::function<void(chara::Actor*)> LoadPartsCallback();
  // Keeps the owner's layout and finds "orbment", "sprite" and "name" in it.
  void SetLayout(vrx::ui::Layout* layout);
  // Builds the view for a chara (0xFFFF: none).
  void Setup(uint32_t chrId);
  // Changes the chara: fades out, then rebuilds (no fade-out for 0xFFFF).
  void SetChara(uint32_t chrId);
  // One frame, after the owner's own state step.
  void Update(float dt);
  // Frees the off-screen screen and a pending cover load; the owner calls it before deleting.
  void Release();

  void ShowCursors(float time);
  void HideCursors(float time);
  void PlaceCursorsOnSlot(int32_t slot);
  void OpenCover();
  void CloseCover();
  void ShowQuartzNames();
  void HideQuartzNames();
  void RefreshLocks(uint32_t chrId);
  void RefreshQuartz(uint32_t chrId);
  void RefreshSlotNames();
  void HighlightSlot(int32_t slot);
  void ClearHighlight();
  // Tweens the layout item "origin" so that the slot under the cursor lines up with (x, y, z).
  void MoveOriginToSlot(float x, float y, float z, float time);
  void ResetOrigin(float time);
  // Whether the "orbment" item's mouse control (one sub-item per slot) is on.
  void SetMouseControl(bool enabled);

  // ---- The parts (campmenu_orbment_view.cpp) ----
  // Framing back to its defaults (pitch 94 degrees, no roll, 2.8 away), applied.
  void ResetCamera();
  // The framing through the screen's camera controller and the chara's placement and roll.
  void ApplyCamera();
  // Tilt by (h, v), each in [-1, 1], for dt seconds; pitch and roll stay in their ranges.
  void Tilt(float h, float v, float dt);
  void BuildLines(uint32_t chrId);
  void BuildSlotBases(uint32_t chrId);
  // Picks the cover row of the chara and asks for its model when it is another one.
  void RequestCoverModel(uint32_t chrId);
  // The model path of the cover the chara wears (rows of the chara or of anyone, kind 3); null
  // when none qualifies.
  static const char* FindCoverModel(uint32_t chrId);
  // The colour of the quartz in the slot; white for none.
  static vmath::Vector3 GetQuartzColor(uint32_t chrId, int32_t slot);
  static vmath::Vector3 GetElementColor(uint32_t element);
  chara::AttachObject* Part(int32_t id) const;
  void ShowPart(int32_t id, bool shown);
  void SetPartColor(int32_t id, float color, float time);
  void SetSlotBaseColor(int32_t slot, float color, float time);
  // The local translation of a node of the orbment model; (0, 0, 0) when missing.
  vmath::Vector3 NodePosition(const char* node) const;
  vmath::Vector3 SlotPosition(int32_t slot) const;

  // ---- The cursor (campmenu_orbment_view_cursor.cpp) ----
  void PlaceCursorsAtStart();
  void UpdateCursor(float dt);
  // The slot a directional press moves to from the slot under the cursor (the fixed table, with
  // the tie-break slot), -1 for none; `up`..`right` are this frame's presses.
  static int32_t TableMove(int32_t from, int32_t tieBreak, bool up, bool down, bool left, bool right);
  // The best slot in a screen direction (x right, y down) from the circle, -1 for none.
  int32_t CostMove(float dirX, float dirY) const;
  // Starts the tweened move of both cursors to the slot, with its sound.
  void MoveCursorTo(int32_t slot);
  float GetCircleSyncTime() const;

  // Read and written by the owners.
  chara::Actor* actor = nullptr;  // the orbment chara, the owner's chara loader's
  int32_t cursorSlot = -1;        // the slot under the cursor, -1 none
  uint32_t chrId = kNoChara;
  bool cursorInput = false;
  bool rotationInput = false;
  bool slotMode = false;
  bool coverOpen = false;
  bool clicked = false;  // the "orbment" item was clicked this frame

  vrx::StateMachine<OrbmentView, kStateCount, float> machine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* orbmentItem = nullptr;
  vrx::ui::Sprite* sprite = nullptr;
  vrx::ui::Item* nameItem = nullptr;
  int32_t frameSlot = -1;          // the cursor's slot this frame
  int32_t previousFrameSlot = -1;  // and the frame before
  int32_t tieBreakSlot = -1;       // the slot the last directional move left
  float modelX = 0.0f;
  float cameraHeight = 0.0f;
  float modelZ = 0.0f;
  float pitch = kDefaultPitch;  // radians
  float roll = 0.0f;            // radians
  float distance = kDefaultDistance;
  int32_t screen = -1;
  vrx::Tween<vmath::Vector3> circlePosition;
  vrx::Tween<float> snapBlend;
  vrx::Tween<vmath::Vector3> trianglePosition;
  vrx::Tween<float> triangleBlend;
  vrx::Tween<float> coverAlpha;
  vrx::Tween<float> circleClipTime;
  int32_t previousTarget = -1;
  int32_t target = -1;
  vmath::Vector3 freePosition{0.0f, 0.0f, 0.0f};
  LineEntry lines[kLineCount];
  int32_t lineCount = kLineCount;
  ASyncLoadRequest* coverRequest = nullptr;
  bool coverReady = false;
  bool circleOnTargetBefore = false;
  bool circleOnTarget = false;
  bool triangleOnTargetBefore = false;
  bool triangleOnTarget = false;
  // This frame's stick A deflection, as the clip step reads it.
  float stickMagnitude = 0.0f;

 private:
  struct LoadGuard;

  static void StateIdle(OrbmentView* self, float dt);
  static void StateLoadCover(OrbmentView* self, float dt);
  static void StateBuild(OrbmentView* self, float dt);
  static void StateFadeIn(OrbmentView* self, float dt);
  static void StateFadeOut(OrbmentView* self, float dt);
  void AttachParts();
  // Once the chara's parts are there: the chara on the screen, the parts on their nodes, the cover
  // closed and the cursors on the centre.
  void AttachWhenLoaded();
  void AttachLine(int32_t id, const char* node, int32_t fromSlot, int32_t toSlot);
  void ShowLine(int32_t index, int32_t line);
  void UpdateLineHighlights();
  void SetLineActive(int32_t index);
  void SetLineIdle(int32_t index);
  void FadeNames(float alpha);
  void ReleaseCoverRequest();
  void UpdateCursorClips(float stick);
  void WriteCursorTransforms();

  std::shared_ptr<LoadGuard> guard_;
  bool partsAttached_ = false;
};

inline constexpr char kMessageOrbmentNoScreen[] = "campmenu: no off-screen screen for the orbment view";
inline constexpr char kMessageOrbmentCoverRefused[] = "campmenu: the orbment cover path %s is refused";
inline constexpr char kMessageScenarioFlagOutOfRange[] = "シナリオフラグ範囲外アクセス";

}  // namespace tenvo::campmenu
