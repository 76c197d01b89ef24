// The entry-name marker: the small plate that floats beside the nearest map exit while the player
// walks the field and names the place the exit leads to. It turns along the exit's direction,
// shows only while it is seen from the front and fades in and out as the player comes and goes.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::fieldmap {
class EventBox;
}

namespace tenvo::ui {

class EntryNameMarker {
 public:
  static constexpr int32_t kLayoutId = 13;
  static constexpr uint32_t kGroups = 0x801;
  static constexpr int32_t kHidden = 0;
  static constexpr int32_t kShown = 1;
  static constexpr int32_t kHiding = 2;
  // A plate comes within this reach of the player and goes beyond the wider one.
  static constexpr float kShowRadius = 3.5f;
  static constexpr float kKeepRadius = 4.0f;
  static constexpr float kFadeInTime = 0.3f;
  static constexpr float kFadeOutTime = 0.2f;
  static constexpr uint32_t kScenarioFlagNoEntryName = 1;
  // Where the plate stands from the exit box, before the exit's turn.
  static constexpr float kOffsetY = 1.7f;
  static constexpr float kOffsetZ = 1.0f;

  EntryNameMarker();
  EntryNameMarker(const EntryNameMarker&) = delete;
  EntryNameMarker& operator=(const EntryNameMarker&) = delete;
  // Releases the layout.
  ~EntryNameMarker();

  // Makes the layout (visible, its root hidden) and finds "name"; without the layout the marker
  // keeps its states and shows nothing.
  void Initialize();
  // A field change: the root hides and the marker starts over hidden.
  void Reset();
  // Once a frame: picks the exit, places and turns the plate, shows or hides it, then steps.
  void Update(float dt);

  // The nearest exit box of the field within `radius` of `point` whose flag 0x4 is clear; the
  // first of equally near ones. Null when none.
  static fieldmap::EventBox* FindNearestExit(const vmath::Vector3& point, float radius);
  // The place name an exit shows: its place id's name, else the name of its destination map's
  // main place; null when neither exists.
  static const char* GetExitName(const fieldmap::EventBox& box);
  // Whether the field lets a plate show: the field runs, no event, turn battle or scenario flag 1
  // holds it back, and there is a player chara.
  static bool IsAllowed();

  int32_t GetState() const { return machine.GetCurrentState(); }

  vrx::StateMachine<EntryNameMarker, 3> machine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Text* nameText = nullptr;

 private:
  static void StateHidden(EntryNameMarker* self, float dt);
  static void StateShown(EntryNameMarker* self, float dt);
  static void StateHiding(EntryNameMarker* self, float dt);
  // Places the plate by the exit and answers whether it faces the camera.
  bool PlaceAt(fieldmap::EventBox& box);
  void RequestHide();
};

}  // namespace tenvo::ui
