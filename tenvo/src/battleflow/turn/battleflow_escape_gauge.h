// The escape gauge of a turn battle: holding the escape input (or pushing the leader out across
// the turn area's edge) while a chara waits for its command fills it, and the battle is fled once
// it is full; a battle met on contact locks it for some turns. It drives the escape icon and the
// small ring on the HUD's command ring and, through its view, the larger gauge of its own layout.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Circle;
class Item;
class Layout;
class Number;
}  // namespace vrx::ui

namespace tenvo::battle {

// The larger gauge in "layout/btl_escape_gauge.lay" and the HUD's ring under "gauge_root". Without
// the layout only the ring shows progress; without either it keeps the values alone.
class EscapeGaugeView {
 public:
  static constexpr int32_t kLayoutId = 24;
  static constexpr int32_t kStateNone = 0;
  static constexpr int32_t kStateShow = 1;
  static constexpr int32_t kStateHide = 2;
  static constexpr int32_t kStateCount = 3;
  static constexpr int32_t kSoundReady = 40463;
  static constexpr int32_t kSoundLocked = 10019;
  // The HUD ring's begin angle: -125 degrees empty, +130 degrees full.
  static constexpr float kRingEmpty = -2.1816616f;
  static constexpr float kRingSweep = 4.4505897f;
  static constexpr float kLaidOutEnd = 360.0f;

  // Creates the layout instance under `gaugeRoot` (the HUD's "gauge_root", null: none).
  explicit EscapeGaugeView(vrx::ui::Item* gaugeRoot);
  ~EscapeGaugeView();
  EscapeGaugeView(const EscapeGaugeView&) = delete;
  EscapeGaugeView& operator=(const EscapeGaugeView&) = delete;

  // The machine, then the gauges from `progress` and `duration`.
  void Update(float dt);
  // The HUD ring's begin angle for the values; full for a duration of 0 with progress above 0.
  static float RingAngle(float progress, float duration);
  // Hides the layout and the ring at once.
  void HideAll();

  vrx::StateMachine<EscapeGaugeView, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;  // owned instance
  vrx::ui::Circle* gauge = nullptr;
  vrx::ui::Item* debugText = nullptr;
  vrx::ui::Item* disable = nullptr;
  vrx::ui::Number* turnCount = nullptr;
  vrx::ui::Item* base = nullptr;
  vrx::ui::Item* gaugeRoot = nullptr;
  vrx::ui::Circle* ring = nullptr;
  float progress = 0.0f;
  float duration = 0.0f;
  float beginAngle = 0.0f;
  float endAngle = kLaidOutEnd;
  // Escape allowed by the start flags (the "base" item) and possible now (the ready sound).
  bool allowed = false;
  bool ready = false;
  // The display is shown: marked when the gauge asks for it, cleared once it has been hidden.
  bool shown = false;

 private:
  static void StateNone(EscapeGaugeView* self, float dt);
  static void StateShow(EscapeGaugeView* self, float dt);
  static void StateHide(EscapeGaugeView* self, float dt);
};

class EscapeGauge {
 public:
  // Start flags: escape allowed; a contact that locks escape for kLockTurns turns.
  static constexpr uint32_t kStartEscapeAllowed = 0x10;
  static constexpr uint32_t kStartLocked = 0x4;
  static constexpr int32_t kLockTurns = 6;
  // The constant row that holds the escape time in milliseconds.
  static constexpr uint32_t kConstantEscapeTime = 15;
  static constexpr float kHoldWait = 0.4f;
  static constexpr float kDrainRate = 1.5f;
  static constexpr float kHideDelay = 0.5f;
  static constexpr float kColourTime = 0.2f;
  // The key configuration's escape action.
  static constexpr int32_t kEscapeAction = 54;
  // Bits of CheckInput and `holding`.
  static constexpr int32_t kHoldInput = 0x1;
  static constexpr int32_t kHoldPushedOut = 0x2;

  // Finds the escape icon and the hold item under the HUD layout's root (null: none) and makes
  // the view.
  explicit EscapeGauge(vrx::ui::Item* hudRoot = nullptr);
  ~EscapeGauge();
  EscapeGauge(const EscapeGauge&) = delete;
  EscapeGauge& operator=(const EscapeGauge&) = delete;

  // A turn battle is met.
  void Reset(uint32_t startFlags);
  // A frame of the command wait; `allowed` while the turn loop lets the input count.
  void Update(float dt, bool allowed);
  // The command is chosen, or the battle ends: nothing gathered, nothing shown.
  void Clear();
  // A turn ends: the lock counts down; true when it has just run out while escape is allowed
  // (the icon turns white again).
  bool OnTurnEnd();
  // Bit 0 the escape input counts (held after it was armed), bit 1 the leader's move would take
  // it out of the turn area.
  int32_t CheckInput();
  // The battle is fled once the escape time gathered passes the time needed.
  bool IsFull() const { return progress > duration; }
  // Escape is possible now: no turns left and the start flags allow it.
  bool CanEscapeNow() const { return turnsLeft == 0 && (startFlags & kStartEscapeAllowed) != 0; }

  vrx::ui::Item* holdItem = nullptr;
  vrx::ui::Item* escapeIcon = nullptr;
  uint32_t startFlags = 0;
  float holdTime = 0.0f;
  float progress = 0.0f;
  float duration = 0.0f;
  float releaseTime = 0.0f;
  EscapeGaugeView* view = nullptr;  // owned
  uint8_t armed = 0;
  int32_t turnsLeft = 0;
  int32_t holding = 0;
};

}  // namespace tenvo::battle
