// The enemy information page on the monster under the target cursor: its states from the
// loading job (layout, model copy, off-screen screen) to the release, the rules that fill its
// status, drop, attribute and condition blocks, the player's turn, pitch and zoom of the model
// view, and the voice pause it holds while open. The HUD creates it, steps it and destroys it
// once it is released.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/math/vrx_math.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}  // namespace tenvo::chara

namespace tenvo::datatable {
struct StatusParam;
}  // namespace tenvo::datatable

namespace tenvo::savedata {
class Manager;
}  // namespace tenvo::savedata

namespace tenvo::script {
class Thread;
}  // namespace tenvo::script

namespace tenvo::camera {
class Controller;
}  // namespace tenvo::camera

namespace tenvo::battle {

class EnemyInfoMenu {
 public:
  static constexpr int32_t kStateNone = 0;
  static constexpr int32_t kStateLoad = 1;
  static constexpr int32_t kStateOpen = 2;
  static constexpr int32_t kStateShown = 3;
  static constexpr int32_t kStateClose = 4;
  static constexpr int32_t kStateRelease = 5;
  static constexpr int32_t kStateCount = 6;
  static constexpr int32_t kLayoutId = 23;
  static constexpr uint32_t kLayoutGroup = 4;
  static constexpr uint32_t kHudGroup = 1;
  static constexpr uint32_t kModelChrId = 65405;
  static constexpr uint32_t kModelKind = 5;
  static constexpr uint32_t kPauseFlags = 0x77;
  static constexpr float kFadeTime = 0.2f;
  // The off-screen screen: as wide as the render area, 16:9, drawn at down to 0.9 of its size.
  static constexpr float kResolutionScale = 0.9f;
  static constexpr float kInitialPitch = 0.34906585f;  // 20 degrees
  // The screen bars while the page is open: the top and bottom pair fades in, then all fade out.
  static constexpr float kScreenBarValue = 300.0f;
  static constexpr float kScreenBarsInTime = 0.1f;
  static constexpr int32_t kScreenBarsTopBottom = 1;
  static constexpr int32_t kScreenBarsAll = 2;
  static constexpr char kThreadName[] = "EnemyInfo";
  static constexpr char kOpenedFunction[] = "btlsys.OnEnemyInfoOpened";
  // Key-configuration actions and input codes the page reads.
  static constexpr int32_t kActionEnemyInfo = 50;
  static constexpr int32_t kActionCancel = 25;
  static constexpr int32_t kActionCameraUp = 20;
  static constexpr int32_t kActionCameraDown = 21;
  static constexpr int32_t kActionCameraLeft = 22;
  static constexpr int32_t kActionCameraRight = 23;
  static constexpr int32_t kActionZoomIn = 78;
  static constexpr int32_t kActionZoomOut = 79;
  static constexpr int32_t kCodeZoomIn = 289;
  static constexpr int32_t kCodeZoomOut = 290;
  static constexpr int32_t kKeyEscape = 27;
  static constexpr float kPointerFactor = 0.05f;
  // Scenario flags under which the page does not open.
  static constexpr uint32_t kBlockingFlags[] = {75, 76, 77, 86, 87};
  static constexpr uint32_t kMonsterActorKind = 3;

  // Starts loading at the next step; `target` is the monster under the target cursor.
  explicit EnemyInfoMenu(chara::Actor* target);
  // Deletes the page's script thread and the model, releases the layout instance and unregisters
  // the layout; a page destroyed before its close puts the voice pause back.
  ~EnemyInfoMenu();
  EnemyInfoMenu(const EnemyInfoMenu&) = delete;
  EnemyInfoMenu& operator=(const EnemyInfoMenu&) = delete;

  // One frame of the page.
  void Update(float dt) { stateMachine.Update(dt); }
  // The HUD destroys the page once this holds.
  bool IsReleased() const { return stateMachine.GetCurrentState() == kStateRelease && released_; }
  // Asks the open page to close (what the cancel inputs do in the shown state).
  void RequestClose();
  // Runs the loading job: registers the layout, makes the model copy, sets `loaded`.
  void RunLoadJob();

  // Active voices pause while this scenario flag is set.
  static constexpr uint32_t kVoicePauseFlag = 49;
  static constexpr float kTurnSpeed = 2.0943951f;   // 120 degrees per second
  static constexpr float kPitchSpeed = 1.0471976f;  // 60 degrees per second
  static constexpr float kMaxPitch = 1.0471976f;    // 60 degrees
  static constexpr int32_t kSepithItemBase = 310;
  static constexpr int32_t kSepithCount = 8;
  static constexpr int32_t kDropCells = 2;
  static constexpr int32_t kConditionCellCount = 12;
  static constexpr float kConditionPitchX = 184.0f;
  static constexpr float kConditionPitchY = 48.0f;

  struct ConditionCell {
    int32_t resistance;  // index into the status row's resistances
    int32_t icon;
    uint32_t textKey;
  };
  static const ConditionCell kConditionCells[kConditionCellCount];

  // The model view the player steers: the model's turn and the camera's pitch and distance.
  struct View {
    vmath::Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float pitch = 0.0f;  // radians
    float distance = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
  };
  // This frame's steering: the second stick (pointer movement already added) and the held
  // camera and zoom inputs.
  struct ViewInput {
    float stickX = 0.0f;
    float stickY = 0.0f;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool zoomIn = false;
    bool zoomOut = false;
  };

  // Colour of an efficacy's number and arrow (100 is neutral).
  static vmath::Vector3 AttributeColor(int32_t efficacy);
  // Width share of the efficacy gauge: 100 fills half, 300 all of it.
  static float AttributeGaugeFill(int32_t efficacy);
  // The condition cell's resistance mark icon.
  static int32_t ResistanceMark(int32_t resistance);
  // The monster's notebook entry exists and is registered.
  static bool IsKnown(const savedata::Manager* save, const char* monsterName);
  // Whether the HUD may open the page now: the "enemy_info" action pressed, the target cursor on a
  // monster, the sub-information panel neither open nor opening and none of the blocking scenario
  // flags set.
  static bool MayOpen(const chara::Actor* target, bool subInfoOpen);

  // The texture-coordinate scale of "rt_sprite" over a w x h screen: the fitted layout's size
  // over the screen's, or on a display narrower than 16:9 the sprite's drawn size over it.
  static vrx::Vector2 RenderSpriteScale(float layoutWidth, float layoutHeight, float spriteWidth, float spriteHeight,
                                        int32_t w, int32_t h, float displayAspect);
  // The background grid's texture width: the layout's width less twice its inset (scaled by the
  // UI's display ratio, at most 1), cut to whole tiles of 64 plus one texel.
  static float GridWidth(float layoutWidth, float displayRatio, float gridX);
  // Turns the camera to the view's pitch (yaw and roll kept) and sets its distance, both at once.
  static void ApplyView(camera::Controller* camera, const View& view);
  // This frame's steering and whether a cancel input was pressed, from the input devices and the
  // player's bindings.
  static void ReadControls(ViewInput* controls, bool* cancel);

  // The four element cells: icon, gauge in the element's colour, efficacy number and arrow.
  static void SetupAttributes(vrx::ui::Item* attr, const datatable::StatusParam& row);
  static constexpr uint8_t kAttributeCount = 4;
  // The twelve condition cells: copies of "item_template" under "items", two to a line, with the
  // condition's text, icon and resistance mark.
  static void SetupConditions(vrx::ui::Item* cond, const datatable::StatusParam& row);
  static constexpr uint32_t kArrowDown = 0x4;
  // A stat row ("num", "up", "down"): the mark and colour of the value against its base.
  static void SetStatRow(vrx::ui::Item* row, int32_t value, int32_t base);
  // The name, level, experience, HP, stun, the five stat rows and the explanation.
  static void SetupStatus(vrx::ui::Item* status, const chara::Actor* target, bool known);
  // The drop block: for a known monster its sepith cells and item cells.
  static void SetupDrops(vrx::ui::Item* drop, const chara::Actor* target, bool known);
  // The explanation and the drops show only for a known monster; each block shows its
  // "unknown" item otherwise.
  static void ShowKnowledge(vrx::ui::Item* status, vrx::ui::Item* drop, bool known);
  // Fills the item cells of "drop" from the row's two drop ids: 0 and ids without an item row are
  // skipped and later ids move up; cells left over are hidden. Writes the placed ids to `placed`
  // and returns their count.
  static int32_t PlaceDropItems(vrx::ui::Item* drop, const int32_t ids[kDropCells], bool (*hasItemRow)(int32_t),
                                int32_t placed[kDropCells]);
  // One frame of the player's steering.
  static void StepView(View& view, const ViewInput& input, float dt);

  // On opening: sets the voice pause flag, remembering how it stood. On closing: puts it back as
  // it stood, so voices a script had paused stay paused.
  void HoldVoicePause();
  void ReleaseVoicePause();

  vrx::StateMachine<EnemyInfoMenu, kStateCount> stateMachine;
  chara::Actor* model = nullptr;   // owned
  chara::Actor* target = nullptr;  // not owned
  vrx::ui::Layout* layout = nullptr;
  int32_t screen = -1;
  script::Thread* thread = nullptr;  // owned
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  std::atomic<bool> loaded{false};
  bool known = false;
  // The view the player steers, applied to the model and the screen's camera.
  View view;
  // This frame's steering, read in the shown state.
  ViewInput input;
  // A close asked from outside the input devices (the HUD, a test); the shown state takes it.
  bool cancelPressed = false;

 private:
  static void StateLoad(EnemyInfoMenu* self, float dt);
  static void StateOpen(EnemyInfoMenu* self, float dt);
  static void StateShown(EnemyInfoMenu* self, float dt);
  static void StateClose(EnemyInfoMenu* self, float dt);
  static void StateRelease(EnemyInfoMenu* self, float dt);
  // The page built once the job has run: the layout instance, the screen, the model's pose and
  // the four blocks.
  void BuildPage();
  void SetupScreen();
  void SetupModel(const datatable::StatusParam* row);
  void FitSprites();
  void SetupBlocks();
  void AimCamera(const datatable::StatusParam* row);
  // Starts the battle system script's answer to the opening on the page's thread.
  void StartOpenedHook();
  void SetPause(bool on);
  void UpdateModel(float dt);

  bool released_ = false;
  uint32_t loadJob_ = 0;  // the loading thread's job id, 0 when it ran in place
  bool voicesWerePaused_ = false;
  bool holding_ = false;
};

}  // namespace tenvo::battle
