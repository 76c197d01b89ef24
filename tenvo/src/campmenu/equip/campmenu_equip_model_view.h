// The equipment page's model window: the shown member's 3D chara (the camp hub's cached actor)
// drawn by an off-screen screen onto the layout sprite "chara_sprite", placed and framed by its
// ChrData row, faded out and in on a chara change, and turned about the vertical axis by the
// camera keys, the right stick and (while the slot list takes input) the mouse.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Sprite;
}
namespace tenvo::chara {
class Actor;
}

namespace tenvo::campmenu {

class CampMenu;

class EquipModelView {
 public:
  // kStateExtra on are the states a window built on this one adds.
  enum State : int32_t { kStateIdle, kStateSetup, kStateFadeIn, kStateControl, kStateFadeOut, kStateExtra, kStateCount = 7 };
  static constexpr uint32_t kNoChara = 0xFFFF;
  static constexpr float kFadeTime = 0.2f;
  // Without a ChrData row the model stands at the origin, seen from this far.
  static constexpr float kDefaultDistance = 2.8f;
  // Full deflection turns 5 degrees every 1/30 s.
  static constexpr float kTurnDegrees = 5.0f;
  static constexpr float kTurnTicksPerSecond = 30.0f;
  static constexpr float kMouseFactor = 0.1f;
  // Whether this frame's mouse motion turns the model: never, only while dragging over empty space
  // (no layout item under the pointer; the left button held while the dispatcher takes clicks), or
  // always.
  enum class MouseTurn { kOff, kDrag, kAlways };
  static constexpr const char* kIdleAnimation = "AniCampBtlWait";
  // Key-configuration actions of the camera.
  static constexpr int32_t kActionCameraUp = 20;
  static constexpr int32_t kActionCameraDown = 21;
  static constexpr int32_t kActionCameraLeft = 22;
  static constexpr int32_t kActionCameraRight = 23;

  explicit EquipModelView(CampMenu* camp);
  // Pauses and releases a screen still held; the actor is the hub's.
  virtual ~EquipModelView();
  EquipModelView(const EquipModelView&) = delete;
  EquipModelView& operator=(const EquipModelView&) = delete;

  // The member to show: set up at once when no screen is held, else after the old model faded out.
  // The hub keeps this member's cached actor while the page lives.
  void ShowChara(uint32_t newChrId);
  // One frame; `mouse` says whether the mouse turns the model (the slot list takes input).
  void Update(float dt, MouseTurn mouse);
  // Places the actor and frames it through the screen's camera controller.
  void ApplyModelCamera();
  // The yaw (radians) after turning by `h` (-1 to 1) for dt seconds, in [0, 2 pi).
  static float TurnYaw(float yaw, float h, float dt);
  // This frame's turn input: keys, the right stick and (when allowed) the mouse motion, x by
  // kMouseFactor and y by `mouseYFactor`; (h, v) clamped.
  static void ReadTurnInput(MouseTurn mouse, float* h, float* v, float mouseYFactor = kMouseFactor);
  // The placement and framing of the shown member from its ChrData row: without one the model
  // stands at the origin, unturned, seen level from kDefaultDistance.
  virtual void ReadChrData();
  // The hub's loaded actor of the shown member; null while it loads.
  chara::Actor* FindLoadedActor() const;

  vrx::StateMachine<EquipModelView, kStateCount, float> machine;
  CampMenu* camp = nullptr;
  vrx::ui::Sprite* sprite = nullptr;
  // The layout size the window's sprite covers.
  float spriteWidth = 0.0f;
  float spriteHeight = 0.0f;
  uint32_t chrId = kNoChara;
  int32_t screen = -1;
  float modelX = 0.0f;
  float cameraHeight = 0.0f;
  float modelZ = 0.0f;
  float cameraPitch = 0.0f;  // radians
  float modelYaw = 0.0f;     // radians, [0, 2 pi)
  float cameraDistance = kDefaultDistance;
  // Played once the model shows.
  const char* idleAnimation = kIdleAnimation;

 private:
  static void StateSetup(EquipModelView* self, float dt);
  static void StateFadeIn(EquipModelView* self, float dt);
  static void StateControl(EquipModelView* self, float dt);
  static void StateFadeOut(EquipModelView* self, float dt);
  void ReleaseScreen();

  MouseTurn mouse_ = MouseTurn::kOff;
};

inline constexpr char kMessageEquipNoScreen[] = "campmenu: no off-screen screen for the equipment page's chara %d";

}  // namespace tenvo::campmenu
