/*
 * Runs a hold-to-escape gauge: input held long enough fills it, and letting go drains it and later
 * hides it. EscapeGauge owns the timing, the input and the count of locked turns, and copies
 * progress and duration to its EscapeGaugeView each frame while that is shown. The view turns
 * these into circle angles and plays its fades, clips and sounds through a small state machine.
 * That machine advances only from the view's Update, which the gauge calls only while `shown` is
 * set. Reset prepares a battle's values before Update is used, and OnTurnEnd counts the lock down.
 */
#include "battleflow/turn/battleflow_escape_gauge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kEscapeLayoutGroups = 1;
constexpr float kEscapeFadeTime = 0.1f;
constexpr float kEscapeAngleEpsilon = 1.1920929e-7f;
constexpr float kEscapeMoveThreshold = 0.01f;
const vmath::Vector3 kEscapeGrey(0.5f, 0.5f, 0.5f);
const vmath::Vector3 kEscapeWhite(1.0f, 1.0f, 1.0f);

// Passes a null parent through as null, so lookups can be chained and a missing item simply leaves
// its part of the gauge out.
vrx::ui::Item* EscapeFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

template <typename T>
T* EscapeFindTyped(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = EscapeFind(parent, name);
  // The type hash is checked before the static_cast, which does no check of its own; an item of
  // another type counts as missing.
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

void EscapeHide(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

// Sets a circle's angle at once; the fan is rebuilt only when it moved.
void EscapeSetAngle(vrx::ui::Circle* circle, bool begin, float angle) {
  if (circle == nullptr) return;
  vrx::Tween<float>& tween = begin ? circle->beginAngle : circle->endAngle;
  // The comparison has to come before Start, which replaces the current angle.
  if (std::fabs(tween.current - angle) > kEscapeAngleEpsilon) circle->verticesDirty = true;
  tween.Start(angle, 0.0f, vrx::kEasingLinear);
}

// The leader's size: the larger of its status row's two radii times its scale.
float EscapeLeaderSize(chara::Actor* leader) {
  const datatable::StatusParam* row = leader->statusParam;
  if (row == nullptr) return 0.0f;
  return std::max(row->radius, row->mapRadius) * leader->GetTransform()->scale.x;
}

}  // namespace

// ---- The view ----

EscapeGaugeView::EscapeGaugeView(vrx::ui::Item* newGaugeRoot) : gaugeRoot(newGaugeRoot) {
  // The state functions are static, so this pointer is how they get back to the view.
  stateMachine.user = this;
  stateMachine.states[kStateNone] = &StateNone;
  stateMachine.states[kStateShow] = &StateShow;
  stateMachine.states[kStateHide] = &StateHide;
  stateMachine.Reset(kStateNone);
  // Without a gauge root no layout is created either, and the lookups below all come out null.
  vrx::ui::Manager* ui = gaugeRoot != nullptr ? vrx::ui::Manager::GetInstance() : nullptr;
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kEscapeLayoutGroups, true) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  gauge = EscapeFindTyped<vrx::ui::Circle>(root, "Gauge", vrx::ui::kCircleTypeHash);
  debugText = EscapeFind(root, "debug_text");
  disable = EscapeFind(root, "disable");
  turnCount = EscapeFindTyped<vrx::ui::Number>(disable, "turn_count", vrx::ui::kNumberTypeHash);
  base = EscapeFind(disable, "base");
  EscapeHide(debugText, true);
  if (gauge != nullptr) {
    // The layout's own angles are kept as the full range, because Update overwrites the gauge's
    // end angle from then on.
    beginAngle = gauge->beginAngle.current;
    endAngle = gauge->endAngle.current;
  }
  ring = EscapeFindTyped<vrx::ui::Circle>(gaugeRoot, "gauge", vrx::ui::kCircleTypeHash);
  HideAll();
}

EscapeGaugeView::~EscapeGaugeView() {
  if (layout == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
}

void EscapeGaugeView::HideAll() {
  shown = false;
  if (layout != nullptr) layout->visible = 0;
  EscapeHide(gaugeRoot, true);
  EscapeHide(debugText, true);
}

// Half the duration gives half of kRingSweep added to kRingEmpty. The ratio is not clamped, so
// progress beyond the duration turns past the full angle.
float EscapeGaugeView::RingAngle(float progress, float duration) {
  // Without a time to fill there is nothing to divide by: any progress is a full gauge.
  const float ratio = duration > 0.0f ? progress / duration : (progress > 0.0f ? 1.0f : 0.0f);
  return ratio * kRingSweep + kRingEmpty;
}

void EscapeGaugeView::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  // Moves the end from the begin angle towards the stored end: with a range of 0 to 360, a
  // duration of 2 and a progress of 0.5, it lies at 90. A duration of 0 is skipped, as it would
  // divide by zero.
  if (duration != 0.0f) EscapeSetAngle(gauge, false, beginAngle + (endAngle - beginAngle) * progress / duration);
  EscapeSetAngle(ring, true, RingAngle(progress, duration));
}

void EscapeGaugeView::StateNone(EscapeGaugeView*, float) {}

// Does its work in a single pass and returns to the idle state, leaving the fade and the clip to
// run on their own.
void EscapeGaugeView::StateShow(EscapeGaugeView* self, float) {
  if (self->gaugeRoot != nullptr) {
    self->gaugeRoot->SetHidden(false);
    // Puts the alpha at 0 at once, so the fade in starts from nothing whatever an earlier fade
    // left behind.
    self->gaugeRoot->alpha.Start(0.0f, 0.0f, vrx::kEasingLinear);
    self->gaugeRoot->alpha.Start(1.0f, kEscapeFadeTime, vrx::kEasingLinear);
  }
  sound::PlaySE(self->ready ? kSoundReady : kSoundLocked);
  EscapeHide(self->base, !self->allowed);
  self->shown = true;
  if (self->layout != nullptr) {
    self->layout->visible = 1;
    self->layout->PlayAnimationClip("in");
  }
  self->stateMachine.ChangeState(kStateNone);
}

void EscapeGaugeView::StateHide(EscapeGaugeView* self, float) {
  // The first frame only starts the fade and the clip. Later frames wait for the clip to end
  // before hiding, and `shown` stays set until then so that the gauge keeps updating this state.
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->gaugeRoot != nullptr) self->gaugeRoot->alpha.Start(0.0f, kEscapeFadeTime, vrx::kEasingLinear);
    if (self->layout != nullptr) self->layout->PlayAnimationClip("out");
    return;
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("out")) return;
  self->HideAll();
  self->stateMachine.ChangeState(kStateNone);
}

// ---- The gauge ----

EscapeGauge::EscapeGauge(vrx::ui::Item* hudRoot) {
  vrx::ui::Item* pivot = EscapeFind(EscapeFind(hudRoot, "command"), "pivot_sub");
  vrx::ui::Item* button = EscapeFind(pivot, "button_b");
  holdItem = EscapeFind(button, "hold");
  escapeIcon = EscapeFind(pivot, "escape_icon");
  // The view is created here unconditionally and deleted in the destructor, which is why the other
  // methods use it without a null check.
  view = new EscapeGaugeView(EscapeFind(button, "gauge_root"));
}

EscapeGauge::~EscapeGauge() { delete view; }

void EscapeGauge::Reset(uint32_t flags) {
  startFlags = flags;
  holdTime = 0.0f;
  progress = 0.0f;
  releaseTime = 0.0f;
  // A button already held at this point does not count until CheckInput has seen it released or a
  // key pressed anew.
  armed = 0;
  holding = 0;
  view->HideAll();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  // The table holds thousandths of a second, so 1500 becomes 1.5. Without the table the duration
  // is 0, and RingAngle treats any progress as full.
  duration = constants != nullptr ? static_cast<float>(constants->GetValue(kConstantEscapeTime, 0)) / 1000.0f : 0.0f;
  view->duration = duration;
  view->progress = 0.0f;
  // Set before the icon is coloured, as a remaining lock greys the icon even when escape is
  // allowed.
  turnsLeft = (flags & kStartLocked) != 0 ? kLockTurns : 0;
  view->allowed = (flags & kStartEscapeAllowed) != 0;
  if (escapeIcon != nullptr && ((flags & kStartEscapeAllowed) == 0 || turnsLeft > 0)) {
    escapeIcon->color.Start(kEscapeGrey, kColourTime, vrx::kEasingLinear);
  }
  if (holdItem != nullptr) {
    holdItem->SetHidden(false);
    holdItem->alpha.Start(1.0f, kColourTime, vrx::kEasingLinear);
  }
}

// Returns the reasons to fill the gauge as bits: the button held, the leader pushing out of the
// turn area, or both. Without a leader the result is 0, though `armed` has been brought up to date
// by then.
int32_t EscapeGauge::CheckInput() {
  int32_t bits = 0;
  // The pad's binding is read first; only a key pressed anew arms the input.
  const uint8_t keys = ui::ReadExtAction(kEscapeAction, ui::kExtKeysOnly);
  const uint8_t any = ui::ReadExtAction(kEscapeAction, ui::kExtKeysAndPad);
  // Held in the combined reading but not in the keys-only one means that the hold comes from the
  // pad.
  const bool padHeld = (any & ui::kKeyHeld) != 0 && (keys & ui::kKeyHeld) == 0;
  bool held = padHeld;
  if (!padHeld) {
    held = (keys & ui::kKeyHeld) != 0;
    if ((keys & ui::kKeyPressed) != 0) armed = 1;
  }
  if (held && armed != 0) bits |= kHoldInput;
  // A frame without the button arms the next hold. For a pad held since Reset the sequence is:
  // ignored, released and armed, then counted on the next press.
  if (!held) armed = 1;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (leader == nullptr) return 0;
  const vmath::Vector3 direction = field->player.moveInput;
  if (vmath::Length(direction) > kEscapeMoveThreshold) {
    // Looks ahead by the leader's size times the input, so the push counts once the leader's edge
    // would cross the boundary. This path needs neither the button nor `armed`.
    const vmath::Vector3 probe = leader->GetTransform()->position + direction * EscapeLeaderSize(leader);
    const Manager* manager = Manager::GetInstance();
    if (manager != nullptr && !manager->turnAreaInfo.IsInside(probe, 0.0f)) bits |= kHoldPushedOut;
  }
  return bits;
}

void EscapeGauge::Update(float dt, bool allowed) {
  holding = 0;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  // While the leader's battle chara has an inserted turn the input is not read, and the gauge
  // drains as if released.
  const bool inserted = leader != nullptr && leader->battleChara != nullptr && leader->battleChara->insertedTurn != 0;
  if (leader != nullptr && !inserted && allowed) holding = CheckInput();
  if (holding != 0) {
    holdTime += dt;
    if (holdTime >= kHoldWait) {
      // Capping the time at the wait lets a hold resumed before the gauge hides fill again at
      // once.
      holdTime = kHoldWait;
      releaseTime = 0.0f;
      // While escape is not possible the gauge still appears, with the turns left, but its
      // progress does not grow.
      if (CanEscapeNow()) progress += dt;
      if (!view->shown) {
        view->ready = CanEscapeNow();
        EscapeHide(view->disable, view->ready);
        if (view->turnCount != nullptr) view->turnCount->SetValue(turnsLeft);
        // Set here rather than left to the show state, because the early return below would
        // otherwise keep that state from ever running.
        view->shown = true;
        view->stateMachine.ChangeState(EscapeGaugeView::kStateShow);
      }
    }
  } else {
    // Drains by kDrainRate for each second and stops at 0, whether or not the view is shown.
    progress = std::max(0.0f, progress - kDrainRate * dt);
    if (view->shown) {
      releaseTime += dt;
      if (releaseTime >= kHideDelay) {
        view->stateMachine.ChangeState(EscapeGaugeView::kStateHide);
        // Makes the next hold go through the full wait again before the gauge returns.
        holdTime = 0.0f;
      }
    }
  }
  if (!view->shown) return;
  view->progress = progress;
  view->duration = duration;
  if (view->layout != nullptr && view->layout->root != nullptr) {
    // Recomputed each frame from the layout's size, which keeps the root at its middle.
    view->layout->root->translation.Set(vmath::Vector3(static_cast<float>(view->layout->width) * 0.5f,
                                                       static_cast<float>(view->layout->height) * 0.5f, 0.0f));
  }
  view->Update(dt);
}

// Drops the current hold but leaves the duration, the start flags and the turns left, so the lock
// carries on where it was.
void EscapeGauge::Clear() {
  holdTime = 0.0f;
  progress = 0.0f;
  releaseTime = 0.0f;
  armed = 0;
  holding = 0;
  view->shown = false;
  EscapeHide(view->gaugeRoot, true);
}

// Returns true just once, on the turn that ends the lock, and only if escape was allowed at the
// start. With two turns left the calls give false, true, then false.
bool EscapeGauge::OnTurnEnd() {
  if (turnsLeft <= 0) return false;
  --turnsLeft;
  if (turnsLeft != 0 || (startFlags & kStartEscapeAllowed) == 0) return false;
  if (escapeIcon != nullptr) escapeIcon->color.Start(kEscapeWhite, kColourTime, vrx::kEasingLinear);
  return true;
}

}  // namespace tenvo::battle
