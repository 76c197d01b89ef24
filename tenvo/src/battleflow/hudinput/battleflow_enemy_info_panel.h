// The enemy information panel beside the target: while the player chooses a command, a small
// panel over the enemy the target cursor points at shows its name, HP, stun in percent and its
// reaction to the previewed skill's element (or, without one, the elements it is weak to). The
// HUD builds it on "target_info", steps it every frame and turns its dwell timer into the battle
// voice of a long look (trigger 9).
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_gauge.h"

namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui
namespace tenvo::chara {
class Actor;
}  // namespace tenvo::chara
namespace tenvo::datatable {
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::battle {

class Hud;

class EnemyInfoPanel {
 public:
  static constexpr int32_t kStateTracking = 0;
  static constexpr int32_t kStateHidden = 1;
  static constexpr int32_t kStateCount = 2;
  static constexpr int32_t kIconCount = 7;
  static constexpr uint32_t kArrowDown = 0x4;
  // Rows with this status letter have the elements 5 to 7.
  static constexpr uint32_t kSevenElements = 0x800;
  static constexpr float kPanelLift = 30.0f;
  static constexpr float kTopShare = 0.33f;
  static constexpr float kDefaultScreenArea = 0.9f;
  // The battle voice of a long look at one enemy, and how long the look takes.
  static constexpr int32_t kVoiceLongLook = 9;
  static constexpr float kLongLookSeconds = 5.0f;
  // Scenario flags under which the panel's key help is dimmed.
  static constexpr uint32_t kDimFlags[] = {75, 76, 77, 86, 87};

  // What one frame reads: the cursor's target, whether the HUD selects a command, the turn
  // battle, the screen-area ratio and the dimming flags, and the target's head and foot points
  // on the screen (x, y in 0..1, the clip depth z and w).
  struct Frame {
    chara::Actor* candidate = nullptr;
    bool selecting = false;
    bool turnBattle = false;
    bool keyHelpDimmed = false;
    float screenArea = kDefaultScreenArea;
    vmath::Vector4 head{0.0f, 0.0f, 0.0f, 1.0f};
    vmath::Vector4 foot{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // The frame as the battle stands: the target cursor, the HUD's query, the camera.
  static Frame ReadFrame(const Hud& hud);

  // `panel` is the HUD layout's "target_info" (hidden here, with its seven icons).
  EnemyInfoPanel(vrx::ui::Layout* layout, vrx::ui::Item* panel);

  // One step of the machine, the dwell timer counting `dt`.
  void Update(float dt, const Frame& frame);
  // Fills the panel for the enemy.
  void ShowTarget(const chara::Actor* actor);
  // The long look's voice is due: a turn battle, the dwell timer at 5 s and the flag still set.
  bool TakeVoiceRequest(bool turnBattle);

  // The weak gauge's fill for an efficacy: 100 fills half, 300 all of it (capped).
  static float EfficacyFill(int32_t efficacy);
  // The stun in percent of the threshold, truncated and capped at 100; 0 unless both are above 0.
  static int32_t StunPercent(float stun, float threshold);
  // Whether the actor fights on the player's side by its kind (an NPC by its status row's side).
  static bool IsPlayerSideKind(const chara::Actor* actor);

  vrx::StateMachine<EnemyInfoPanel, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* panel = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  const chara::Actor* target = nullptr;
  vrx::ui::Text* name = nullptr;
  vrx::ui::Number* hpNumber = nullptr;
  vrx::ui::Number* maxHpNumber = nullptr;
  ui::HPGauge downGauge;
  vrx::ui::Number* downNumber = nullptr;
  vrx::ui::Item* weakGaugeGroup = nullptr;
  vrx::ui::Number* weakNumber = nullptr;
  ui::HPGauge weakGauge;
  vrx::ui::Sprite* weakIcons[kIconCount] = {};
  vrx::ui::Item* weakTitle = nullptr;
  vrx::ui::Sprite* arrow = nullptr;
  // The skill the command input previews (the HUD writes it); null: none.
  const datatable::SkillParam* previewSkill = nullptr;
  float dwellTimer = 0.0f;
  bool voiceFlag = true;

 private:
  static void StateTracking(EnemyInfoPanel* self, float dt);
  static void StateHidden(EnemyInfoPanel* self, float dt);
  void Reset();
  void Track(float dt);
  const Frame* frame_ = nullptr;
};

}  // namespace tenvo::battle
