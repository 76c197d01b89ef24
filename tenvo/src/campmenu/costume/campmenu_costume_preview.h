// The costume page's camera over the member's model: the values the player turns, tilts, pans,
// raises and zooms, and one step of them from this frame's input, within the view's limits; and
// the page's model window, framed by the member's menu camera and idling with "AniCampWait".
#pragma once

#include <cstdint>

#include "campmenu/equip/campmenu_equip_model_view.h"

namespace tenvo::campmenu {

struct CostumeCamera {
  static constexpr float kMinPitch = -0.08726646f;  // -5 degrees
  static constexpr float kMaxPitch = 1.3089969f;    // 75 degrees
  static constexpr float kMaxOffset = 0.5f;
  static constexpr float kMinHeight = 0.5f;
  static constexpr float kMaxHeight = 1.5f;
  static constexpr float kMinDistance = 2.25f;
  static constexpr float kMaxDistance = 6.5f;

  float x = 0.0f;
  float height = 1.0f;
  float z = 0.0f;
  float pitch = 0.0f;  // radians
  float yaw = 0.0f;    // radians, [0, 2 pi)
  float distance = 3.5f;
};

// One frame's input to the camera: turn (h) and tilt (v), each -1 to 1; in the model view also
// pan (panH across the screen, panV up and down) and the zoom's change of distance per 1/30 s
// (positive out, 0 none).
struct CostumeCameraInput {
  static constexpr float kZoomKeys = 0.1f;
  static constexpr float kZoomWheel = 0.15f;

  float h = 0.0f;
  float v = 0.0f;
  float panH = 0.0f;
  float panV = 0.0f;
  float zoom = 0.0f;
};

// Steps the camera by the input over dt (full input: 5 degrees of turn and tilt, 0.05 of pan
// along (rightX, rightZ) and 2 degrees' worth of height per 1/30 s, the zoom as given); pan and
// zoom only in the model view. The default across is that of the screen's unturned camera, which
// looks along -z. True when a value changed.
bool StepCostumeCamera(CostumeCamera& camera, const CostumeCameraInput& input, bool modelView, float dt,
                       float rightX = 1.0f, float rightZ = 0.0f);

// The costume page's model window. Its framing comes from the member's menu camera (the ChrData
// row's height, distance, pitch and yaw in degrees) with the model at the origin; a member without
// a row keeps the values shown before (at first height 1.0, distance 3.5, level and unturned),
// noted once per member.
class CostumeModelView : public EquipModelView {
 public:
  static constexpr const char* kIdleAnimation = "AniCampWait";
  static constexpr float kFirstHeight = 1.0f;
  static constexpr float kFirstDistance = 3.5f;
  // The mouse tilts at half the rate it turns.
  static constexpr float kMouseTiltFactor = 0.05f;
  static constexpr uint32_t kNotedCapacity = 16;

  // After an outfit reload, and a return to the member's framing.
  static constexpr int32_t kStateResume = kStateExtra;
  static constexpr int32_t kStateReset = kStateExtra + 1;
  static constexpr uint32_t kOutfitSlot = 5;
  static constexpr uint32_t kLastCostumeSlot = 9;
  // Set on the member's field chara so that it takes the new costume too.
  static constexpr uint32_t kFieldCostumeChanged = 0x100000;

  explicit CostumeModelView(CampMenu* camp);
  void ReadChrData() override;
  // The screen's across on the floor (x, z): up crossed with the way from the look-at point to the
  // eye, normalised, so that a pan follows the camera as it stands. False without a screen or
  // when the camera gives no across.
  bool GetPanRight(float* rightX, float* rightZ) const;
  // After a change in costume slot `slot`: attached parts (6-9) are put on the shown model in
  // place; a new outfit (5) pauses the screen, fades the model out, has the hub reload it and
  // shows it again once loaded. Nothing while the model is being set up or not loaded.
  void RefreshPreviewCostume(uint32_t slot);
  // Fades out, frames the member as its row says and fades in; nothing before the model shows.
  void RequestReset();

 private:
  static void StateResume(EquipModelView* self, float dt);
  static void StateReset(EquipModelView* self, float dt);
  // The idle animation from its start, the swaying parts at rest, one update.
  static void RestartModel(chara::Actor* actor, const char* animation, float dt);

  // The members already noted as having no row.
  uint32_t noted_[kNotedCapacity] = {};
  uint32_t notedCount_ = 0;
};

inline constexpr char kMessageCostumeNoChrData[] = "campmenu: chara %u has no ChrData row; the costume page keeps its camera";

}  // namespace tenvo::campmenu
