// The full-screen map menu of the field: the minimap scene of a map through the menu's own camera
// and renderer, its fast-travel lists and the jump they lead to. The HUD manager creates it,
// updates it each frame and copies its result once it has finished (state 16); the field's render
// preparation destroys it then, before that frame's update.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/graphics/camera.h"
#include "core/math/vrx_tween.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::minimap {

class Manager;
class Renderer;
struct MapData;
struct SpotEntry;

class Menu {
 public:
  class MapChangeHelper;
  class SpotListItem;
  class SpotListBase;
  class SpotListMenu;
  class DestinationSpotListMenu;

  enum State : int32_t {
    kStateNone = 0,
    kStateLoad = 1,
    kStateOpen = 2,
    kStateMain = 3,
    kStateSpotList = 4,
    kStateDestinationList = 5,
    kStateConfirm = 6,
    kStateMapJumpCheck = 7,
    kStateMapJumpVoice = 8,
    kStateMapChange = 9,
    kStateWorldMapLoad = 10,
    kStateWorldMapIn = 11,
    kStateWorldMap = 12,
    kStateWorldMapOut = 13,
    kStateMapJump = 14,
    kStateClose = 15,
    kStateClosed = 16,
    kStateCount = 17,
  };
  enum ThumbState : int32_t { kThumbNone = 0, kThumbLoad = 1, kThumbIdle = 2, kThumbStateCount = 3 };

  static constexpr int32_t kLayoutId = 64;
  static constexpr char kLayoutPath[] = "layout/minimap_menu.lay";
  static constexpr uint32_t kLoadJobGroup = 4;
  static constexpr float kLoadJobPriority = 10000.0f;
  static constexpr uint32_t kLayoutGroupMask = 8;
  static constexpr float kNearClip = 0.1f;
  static constexpr float kFarClip = 20000.0f;
  static constexpr float kStartPitch = 0.7853982f;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kBarsInSeconds = 0.05f;
  static constexpr float kBarsExtent = 300.0f;
  static constexpr int32_t kBarsAllFour = 2;
  static constexpr int32_t kDiscSegments = 64;
  // Zoom limits of a map that is not a region map, and of a region map (its place row's 0x20).
  static constexpr float kMaxDistance = 1600.0f;
  static constexpr float kMinDistance = 450.0f;
  static constexpr float kDefaultDistance = 875.0f;
  static constexpr float kRegionMaxDistance = 4000.0f;
  static constexpr float kRegionMinDistance = 400.0f;
  static constexpr float kRegionDefaultDistance = 1300.0f;

  static constexpr int32_t kSeOpen = 10010;
  static constexpr int32_t kSeDecide = 10000;
  static constexpr int32_t kSeCancel = 10001;
  static constexpr int32_t kSeRefused = 10019;

  // `map` is the manager's current map (null without one); `northOffset` its north + pi. A menu
  // made without a scene layout or manager (as the tests make one) shows nothing and only runs.
  explicit Menu(vrx::ui::Layout* sceneLayout = nullptr, MapData* map = nullptr, std::function<void()> onClosed = {},
                float northOffset = 3.14159265f, Manager* manager = nullptr);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  void Update(float dt);
  int32_t GetState() const { return states.GetCurrentState(); }
  bool IsClosed() const { return GetState() == kStateClosed; }
  // Requests the state at the bottom level with nothing above it (the tests and the jump's end).
  void ResetState(int32_t state) { states.Reset(state); }

  MapData* shownMap = nullptr;
  Manager* manager = nullptr;
  int32_t openMapIndex = -1;
  vrx::StateMachine<Menu, kStateCount> states;
  vrx::Camera camera;
  vrx::Tween<vmath::Vector3> lookAt;
  vrx::Tween<vmath::Quat> pitch;
  vrx::Tween<vmath::Quat> yaw;
  vrx::Tween<float> distance;
  float maxDistance = kMaxDistance;
  float minDistance = kMinDistance;
  float defaultDistance = kDefaultDistance;
  bool viewMoved = false;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* northItem = nullptr;
  vrx::ui::Item* pivotItem = nullptr;
  vrx::ui::Item* centerCursor = nullptr;
  vrx::ui::Item* spotWindow = nullptr;
  vrx::ui::Item* eventWindow = nullptr;
  vrx::ui::Item* spotListKeyHelp = nullptr;
  vrx::ui::Item* mapChangeKeyHelp = nullptr;
  vrx::ui::Item* mapBackKeyHelp = nullptr;
  vrx::ui::Item* floorSelect = nullptr;
  vrx::ui::Item* floorIcons = nullptr;
  vrx::ui::Item* floorKeyHelp = nullptr;
  vrx::ui::Item* floorPlayerIcon = nullptr;
  vrx::ui::Item* fadeItem = nullptr;
  // The entry chosen in a list or under the cursor; points into that list's entries.
  const SpotEntry* selectedSpot = nullptr;
  SpotListMenu* spotList = nullptr;                  // owned
  DestinationSpotListMenu* destinationList = nullptr;  // owned
  // The area chosen in the spot list, whose spots the destination list shows.
  int32_t chosenArea = 0;
  bool entranceJump = false;
  float northOffset = 3.14159265f;
  std::function<void()> onClosed;
  Renderer* renderer = nullptr;  // owned
  // Written by the loading job; shared so that a job still queued when the menu goes stays sound.
  struct Loading {
    std::atomic<uint8_t> layoutLoaded{0};
    bool registered = false;  // read only once layoutLoaded is set
  };
  std::shared_ptr<Loading> loading = std::make_shared<Loading>();
  bool running = false;
  bool jumpAtClose = false;
  vrx::StateMachine<Menu, kThumbStateCount> thumbStates;
  vrx::ui::Sprite* thumbnail = nullptr;
  MapChangeHelper* mapChange = nullptr;  // owned
  vrx::ui::Item* worldMap = nullptr;
  vrx::ui::Item* worldMapSprite = nullptr;
  vrx::ui::Item* worldPlayerIcon = nullptr;
  int32_t jumpSpotId = 0;
  int32_t jumped = 0;
  float zoomInTapTimer = 0.0f;
  float zoomOutTapTimer = 0.0f;
  // Bit 0 a zoom-in tap pending, bit 1 a zoom-out tap pending.
  uint8_t tapFlags = 0;

  // One frame of the player's view input, as StateMain reads it.
  struct ViewInput {
    float moveX = 0.0f;  // pan, each in [-1, 1]
    float moveY = 0.0f;
    float turnX = 0.0f;  // turn, each in [-1, 1]
    float turnY = 0.0f;
    bool zoomInHeld = false;  // extended action 83
    bool zoomOutHeld = false;  // extended action 84
    bool wheelIn = false;  // input code 289
    bool wheelOut = false;  // input code 290
    bool fullZoomIn = false;  // pad code 270
    bool fullZoomOut = false;  // pad code 269
    bool resetAngle = false;  // menu_reset_view pressed
    // The keys of menu_zoom_in and menu_zoom_out held, for their double taps.
    bool zoomInKey = false;
    bool zoomOutKey = false;
  };
  static constexpr float kTurnSpeed = 2.0943952f;
  static constexpr float kPitchLowSine = 0.25881904f;   // sin(15 degrees)
  static constexpr float kPitchHighSine = 0.57357643f;  // sin(35 degrees)
  static constexpr float kPitchLow = 0.5235988f;
  static constexpr float kPitchHigh = 1.2217305f;
  static constexpr float kViewTweenSeconds = 0.1f;
  static constexpr float kFullZoomSeconds = 0.2f;
  static constexpr float kTapHold = 0.115f;
  static constexpr float kTapGap = -0.11f;
  // The zoom limits and the start distance of the shown map's kind (minimap_menu_world.cpp).
  void SetZoomLimits();
  // Pans, turns and zooms the view by one frame of input (the tweens start over 0.1 s).
  void StepView(float dt, const ViewInput& input);

  // The states (minimap_menu.cpp: load, open, close; minimap_menu_view.cpp: the main view;
  // minimap_menu_travel.cpp: the lists, the confirmation and the jump).
  static void StateLoad(Menu* self, float dt);
  static void StateOpen(Menu* self, float dt);
  static void StateMain(Menu* self, float dt);
  static void StateSpotList(Menu* self, float dt);
  static void StateDestinationList(Menu* self, float dt);
  static void StateConfirm(Menu* self, float dt);
  static void StateMapJumpCheck(Menu* self, float dt);
  static void StateMapJumpVoice(Menu* self, float dt);
  static void StateMapJump(Menu* self, float dt);
  static void StateClose(Menu* self, float dt);
  // The map change and the world map wait on their screens: each logs and returns to the view.
  static void StateNotBuilt(Menu* self, float dt);

  // The entries the lists and the view offer: the shown region's usable areas and spots.
  const vrx::Array<SpotEntry>& GetEntries() const;
  // An area, or a spot the spot list shows (its row does not keep it to the destinations).
  bool HasSelectableSpots() const;
  void OnSpotCursorMoved();
  void OnDestinationCursorMoved();
  // A script function by its qualified name run to its end (*result 0 when it did not run).
  static bool CallScript(const char* name, const int32_t* arguments, uint32_t count, int32_t* result);

 private:
  bool IsFirstFrame() const { return states.GetFramesInState() == 0; }
  // Registers the layout template; the flag is set whatever the outcome.
  static void RegisterLayout(Loading* loading);
  // The layout's items bound, the lists made; false when the layout did not instantiate.
  bool BindLayout();
  void BindMinimapSprite();
  void UpdateCamera();
  void PlayClip(const char* name);
  bool IsClipPlaying(const char* name);
  // The confirmation's yes/no: 1 yes, 0 no or cancel, -1 still open.
  static int32_t ReadConfirmation();
  // Refused, decided on an area (push 5) or on a spot (push 6).
  void DecideEntry(const SpotEntry* entry);

  // The double tap of one zoom key (bit 0 in, bit 1 out): true when it asks for the full zoom.
  bool StepZoomTap(float dt, bool held, uint8_t bit, float* timer);

  vrx::Array<SpotEntry>* entries_ = nullptr;  // owned
  // The zoom keys held last frame (bits as tapFlags).
  uint8_t tapHeld_ = 0;
};

}  // namespace tenvo::minimap
