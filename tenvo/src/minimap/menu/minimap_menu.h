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

namespace tenvo {
struct ASyncLoadRequest;
}  // namespace tenvo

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
  // Extended actions the view and the world map both read: menu_action1 and the view reset.
  static constexpr int32_t kActionMenu1 = 74;
  static constexpr int32_t kActionViewReset = 81;
  static constexpr int32_t kSeSelect = 10002;
  static constexpr int32_t kSeWorldMap = 10028;
  static constexpr int32_t kSeRegionMap = 40433;
  static constexpr int32_t kSeViewReset = 40387;
  // The scene a region without a region map of its own shows.
  static constexpr char kDefaultRegionMap[] = "a0000";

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
  // Shared with its loading job, which may still be queued when the menu goes.
  std::shared_ptr<MapChangeHelper> mapChange;
  uint32_t mapChangeJob = 0;
  ASyncLoadRequest* worldMapRequest = nullptr;  // released by the menu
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
  // The map kinds, the map change and the world map (minimap_menu_world.cpp).
  // The zoom limits and the start distance of the shown map's kind.
  void SetZoomLimits();
  // The shown map is the player's, a field map or none (not a map a map change added).
  bool IsLocalMap() const;
  bool IsRegionMap() const;
  // The next map change's scene; false (logged, nothing changed) for a name of 32 characters or
  // more, which would name another scene once cut.
  bool SetMapName(const char* name);
  // The shown map's start view: distance, look-at (the player, or on a region map the current
  // place there), pitch, yaw and north.
  void ResetCamera();
  // The view reset of action 81: the look-at point back to the player or the current place.
  void ResetView();
  // The scene of the region's region map (the first place row of the region flagged 0x20), else
  // kDefaultRegionMap.
  static const char* FindRegionMapName(int32_t region);
  // The "place_name" text: the shown map's place, or the field's on the player's own map.
  void UpdatePlaceName();
  // The world map picture: a zoom step in or out, the sprite placed (clamped to the picture) over
  // `seconds`, and the picture centred on the current place.
  void ZoomWorldMap(bool in);
  void SetWorldMapPosition(vmath::Vector3 point, float seconds);
  void CenterWorldMap(float seconds, bool zoomIn);
  // One frame of the world map's pan (each in [-1, 1]); nothing while a centring glides.
  void PanWorldMap(float dt, float moveX, float moveY);
  // Direction snapping: among the spots' screen points (0 to 1, y down) the one the direction
  // (kDirection*) points to from the base point, by the lowest score |dy| wy + |dx| wx with the
  // cross axis weighted by max(0.4, its share of the distance); the later spot wins a tie. -1 when
  // none lies that way. `skip` is the selected spot's index (-1 none).
  enum Direction : int32_t { kDirectionNone = 0, kDirectionUp, kDirectionDown, kDirectionLeft, kDirectionRight };
  struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
  };
  static int32_t PickSpotInDirection(const ScreenPoint* points, uint32_t count, int32_t skip, ScreenPoint base,
                                     int32_t direction, float width, float height);
  // The spot the direction keys snap to this frame (a pad's, or the keyboard's with menu_action3
  // held); null without a direction or a spot that way.
  const SpotEntry* FindSpotInDirection() const;
  // The spot entry standing at the centre of the view within `radius` layout pixels; null when
  // none. A spot stands at its destination on its own map and at its destination place on a
  // region map.
  const SpotEntry* FindSpotAtCenter(float radius) const;
  // Where the entry stands in the shown map's units; false when it is not on the shown map.
  bool GetSpotPosition(const SpotEntry& entry, vmath::Vector3* out) const;
  // The frame's view input from the sticks, the keys, the wheel and the pad (the world map reads
  // its pan and zoom too).
  static ViewInput ReadViewInput();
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
  static void StateMapChange(Menu* self, float dt);
  static void StateWorldMapLoad(Menu* self, float dt);
  static void StateWorldMapIn(Menu* self, float dt);
  static void StateWorldMap(Menu* self, float dt);
  static void StateWorldMapOut(Menu* self, float dt);

  // The windows (minimap_menu_windows.cpp), each frame while the menu runs: the spot window opens
  // on a selected spot and closes without one; the key help's texts, brightness and shown items
  // follow the state and the shown map.
  void UpdateSpotWindow();
  void SetSpotWindowTexts(const SpotEntry& entry);
  void UpdateKeyHelp();
  // The spot the spot window shows, and whether the window is open.
  const SpotEntry* shownSpot = nullptr;
  bool spotWindowOpen = false;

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
  // The text keys the key helps show, so that a text is set only when it changes.
  const char* spotListKeyText_ = nullptr;
  const char* mapChangeKeyText_ = nullptr;
};

}  // namespace tenvo::minimap
