/*
 * Runs the battle HUD's command ring: it turns and fades the main, sub and item pivots, tints
 * icons and button glyphs, and moves the brave gauge between two anchor points. CommandRing works
 * from its `inputs`, which must be current before Update, and from scenario flags it reads
 * directly. Separate state machines handle opening, the ring's page and the Y and X keys. Update
 * runs them in that order, then chooses the icons the key machines will tint next frame and places
 * the brave gauge last. IconAnimator fades and dims a single icon and serves the attack, craft and
 * arts commands.
 */
#include "battleflow/hud/battleflow_hud_command.h"

#include <cmath>
#include <cstdint>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::battle {

namespace {

constexpr float kHudCmdDegree = 3.14159265f / 180.0f;
// Indices into funcIcons and buttons, whose order is X, Y, A, B; the constructor's name tables
// must keep that order.
constexpr int32_t kHudCmdFaceX = 0;
constexpr int32_t kHudCmdFaceY = 1;
constexpr int32_t kHudCmdFaceCount = 4;
// The function icons' texture cells for X, Y, A, B while keyboard labels show.
constexpr float kHudCmdFuncCells[kHudCmdFaceCount] = {4.0f, 2.0f, 0.0f, 3.0f};
// One way only: a full pulse up and back takes a second.
constexpr float kHudCmdPulseSeconds = 0.5f;

// Without a script manager every flag reads as clear.
bool HudCmdFlag(uint32_t flag) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

// `required` only controls the log; a missing item gives null either way, and the small helpers
// below accept null.
vrx::ui::Item* HudCmdFind(vrx::ui::Item* parent, const char* name, bool required = true) {
  vrx::ui::Item* found = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (found == nullptr && required) {
    vrx::DebugPrint(3, __FILE__, __LINE__, "コマンドリングのアイテムが見つかりません(%s) btl_hud.lay を確認してください", name);
  }
  return found;
}

void HudCmdColor(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}
void HudCmdColorTo(vrx::ui::Item* item, float value, float seconds) {
  if (item != nullptr) item->color.Start(vmath::Vector3(value, value, value), seconds, vrx::kEasingLinear);
}
void HudCmdSpecular(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->specular.Set(vmath::Vector3(value, value, value));
}
void HudCmdSpecularTo(vrx::ui::Item* item, float value, float seconds) {
  if (item != nullptr) item->specular.Start(vmath::Vector3(value, value, value), seconds, vrx::kEasingLinear);
}
void HudCmdFade(vrx::ui::Item* item, float alpha, float seconds) {
  if (item != nullptr) item->alpha.Start(alpha, seconds, vrx::kEasingLinear);
}
void HudCmdShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}
// Zero duration, because the angles passed in are already eased by the ring's own tweens.
void HudCmdRotate(vrx::ui::Item* item, float angle) {
  if (item != nullptr) item->StartRotationZ(angle, 0.0f, vrx::kEasingLinear);
}
// The cast is valid only once the type hash matches, so items of other types yield null and the
// sprite-only effects skip them.
vrx::ui::Sprite* HudCmdSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                           : nullptr;
}
void HudCmdMono(vrx::ui::Item* item, float value, float seconds) {
  if (vrx::ui::Sprite* sprite = HudCmdSprite(item)) sprite->mono.Start(value, seconds, vrx::kEasingLinear);
}
// Going forwards, the clip's time is read before the play call and put back after it, so a gear
// clip interrupted midway continues from where it stood. The layout must not be null.
void HudCmdPlayFromCurrent(vrx::ui::Layout* layout, const char* clip, bool forwards) {
  if (forwards) {
    const float time = layout->GetAnimationClipTime(clip);
    layout->PlayAnimationClip(clip);
    layout->SetAnimationClipTime(clip, time);
  } else {
    layout->PlayAnimationClipReverse(clip);
  }
}
// Meant to be called every frame: it does nothing until the running tween ends, then heads for the
// other end. The end is told from the red and green of the target alone, so a peak with only blue
// would never swing back.
void HudCmdStartPulse(vrx::ui::Item* item, const vmath::Vector3& peak) {
  if (item == nullptr || !item->specular.IsFinished()) return;
  const bool atPeak = item->specular.target.x > 0.0f || item->specular.target.y > 0.0f;
  item->specular.Start(atPeak ? vmath::Vector3(0.0f, 0.0f, 0.0f) : peak, kHudCmdPulseSeconds, vrx::kEasingCosineInOut);
}

}  // namespace

// ---- IconAnimator ----

IconAnimator::IconAnimator() {
  // The item stays null until Init, and Update does nothing before then.
  visibility.user = this;
  visibility.states[kHidden] = StateHidden;
  visibility.states[kShown] = StateShown;
  visibility.states[kHiding] = StateHiding;
  dimming.user = this;
  dimming.states[kLit] = StateLit;
  dimming.states[kDimmed] = StateDimmed;
}

// Null is accepted here and leaves the animator idle. Both machines restart, so the next Update
// fades the icon in and lights it.
void IconAnimator::Init(vrx::ui::Item* newItem) {
  item = newItem;
  visibility.Reset(kShown);
  dimming.Reset(kLit);
}

void IconAnimator::Update(float dt) {
  // The state functions use the item without testing it, so this check protects all of them.
  if (item == nullptr) return;
  visibility.Update(dt);
  dimming.Update(dt);
}

// A hide request counts only from kShown and goes through kHiding, so the fade can finish first. A
// show request during that fade returns straight to kShown.
void IconAnimator::SetVisible(bool visible) {
  const int32_t state = visibility.GetCurrentState();
  if (visible) {
    if (state != kShown) visibility.ChangeState(kShown);
  } else if (state == kShown) {
    visibility.ChangeState(kHiding);
  }
}

// Changes state only on a real difference, so calling it every frame does not restart the tint.
void IconAnimator::SetDimmed(bool dimmed) {
  const int32_t state = dimming.GetCurrentState();
  if (dimmed) {
    if (state != kDimmed) dimming.ChangeState(kDimmed);
  } else if (state == kDimmed) {
    dimming.ChangeState(kLit);
  }
}

void IconAnimator::StateHidden(IconAnimator* self, float) {
  if (self->visibility.GetFramesInState() == 0) self->item->SetHidden(true);
}
void IconAnimator::StateShown(IconAnimator* self, float) {
  if (self->visibility.GetFramesInState() != 0) return;
  // Unhidden before the fade starts, since the item may come from kHidden.
  self->item->SetHidden(false);
  HudCmdFade(self->item, 1.0f, kSeconds);
}
void IconAnimator::StateHiding(IconAnimator* self, float) {
  if (self->visibility.GetFramesInState() == 0) {
    HudCmdFade(self->item, 0.0f, kSeconds);
  } else if (self->item->alpha.IsFinished()) {
    self->visibility.ChangeState(kHidden);
  }
}
void IconAnimator::StateLit(IconAnimator* self, float) {
  if (self->dimming.GetFramesInState() == 0) HudCmdColorTo(self->item, 1.0f, kSeconds);
}
void IconAnimator::StateDimmed(IconAnimator* self, float) {
  if (self->dimming.GetFramesInState() == 0) HudCmdColorTo(self->item, 0.5f, kSeconds);
}

// ---- CommandRing ----

CommandRing::CommandRing(vrx::ui::Layout* newLayout, vrx::ui::Item* newCommand, vrx::ui::Item* itemListRoot)
    : layout(newLayout), command(newCommand), itemList(itemListRoot) {
  // The brave gauge parts are searched from the layout's root and the rest from the command item
  // or its pivots.
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  if (command == nullptr) vrx::DebugPrint(3, __FILE__, __LINE__, "コマンドリングのアイテムが見つかりません(%s) btl_hud.lay を確認してください", "command");
  pivotGear = HudCmdFind(command, "pivot_gear");
  pivotMain = HudCmdFind(command, "pivot_main");
  pivotSub = HudCmdFind(command, "pivot_sub");
  // Several items share the name "base", so each is searched under its own pivot.
  mainBase = HudCmdFind(pivotMain, "base");
  subBase = HudCmdFind(pivotSub, "base");
  // A missing item list is accepted without a log.
  itemBase = itemList != nullptr ? HudCmdFind(itemList, "base") : nullptr;
  braveGauge = HudCmdFind(root, "brave_gauge");
  braveGear = HudCmdFind(braveGauge, "gear");
  braveAttachPoint = HudCmdFind(command, "brave_gauge_attach");
  braveOrigin = HudCmdFind(root, "brave_gauge_origin");
  overdriveIcon = HudCmdFind(pivotMain, "overdrive_icon");
  overdriveButton = HudCmdFind(pivotMain, "button_b");
  itemIcon = HudCmdFind(pivotSub, "item_icon");
  // Optional, so its absence is not logged.
  encountSign = HudCmdFind(command, "encount_sign", false);
  const char* const icons[kHudCmdFaceCount] = {"x_func_icon", "y_func_icon", "a_func_icon", "b_func_icon"};
  const char* const glyphs[kHudCmdFaceCount] = {"button_x", "button_y", "button_a", "button_b"};
  for (int32_t i = 0; i < kHudCmdFaceCount; ++i) {
    funcIcons[i] = HudCmdFind(command, icons[i]);
    buttons[i] = HudCmdFind(command, glyphs[i]);
  }
  attack.Init(HudCmdFind(pivotMain, "attack_icon"));
  craft.Init(HudCmdFind(pivotMain, "craft_icon"));
  arts.Init(HudCmdFind(pivotMain, "arts_icon"));
  if (overdriveIcon != nullptr) {
    // The ring keeps a pointer to each plugin so that RefreshCommands can stop and resume the
    // blinking.
    overdriveBlink = new ui::plugin::BlinkColor(0, true);
    overdriveIcon->AddPlugin(overdriveBlink);
  }
  if (overdriveButton != nullptr) {
    buttonBlink = new ui::plugin::BlinkColor(0, true);
    overdriveButton->AddPlugin(buttonBlink);
  }

  // The static state functions receive the ring through `user`; the state numbers index these
  // tables.
  openClose.user = this;
  openClose.states[kClosed] = StateClosed;
  openClose.states[kOpen] = StateOpen;
  ring.user = this;
  ring.states[kRingMain] = StateRingMain;
  ring.states[kRingSkillList] = StateRingSkillList;
  ring.states[kRingSub] = StateRingSub;
  ring.states[kRingItemList] = StateRingItemList;
  keyY.user = this;
  keyY.states[0] = StateKeyYNormal;
  keyY.states[1] = StateKeyYReady;
  keyY.states[2] = StateKeyYLocked;
  keyX.user = this;
  keyX.states[0] = StateKeyXReady;
  keyX.states[1] = StateKeyXLocked;
}

// Sets both the tweens and the items. With only the items set, the next ApplyGeometry would write
// the old tween values back over them.
void CommandRing::SetAngles(float main, float sub, float item) {
  mainAngle.Set(main);
  subAngle.Set(sub);
  itemAngle.Set(item);
  HudCmdRotate(pivotMain, main);
  HudCmdRotate(pivotSub, sub);
  HudCmdRotate(itemList, item);
}

// Leaves the ring closed on its main page with the other two pivots hidden. The brave gauge is set
// to its attach point, though in a turn battle UpdateBraveGaugeAttach replaces that with the value
// for the current HUD state.
void CommandRing::Reset() {
  openClose.Reset(kClosed);
  ring.Reset(kRingMain);
  keyY.Reset(0);
  keyX.Reset(0);
  SetAngles(0.0f, 0.0f, 0.0f);
  HudCmdShow(pivotMain, true);
  HudCmdShow(pivotSub, false);
  HudCmdShow(itemList, false);
  braveAttach.Set(1.0f);
  UpdateBraveGaugeAttach(0.0f);
}

// Runs when plateFlag30 changes. Takes the tint off the tracked parts and forgets them, so the key
// machines skip this frame; AssignFunctionIcons then picks new parts, and the machines' first
// frames tint those on the next Update.
void CommandRing::RefreshPlateParts() {
  plateFlag30 = inputs.plateFlag30;
  for (vrx::ui::Item* item : {trackedXIcon, trackedXButton, trackedYIcon, trackedYButton}) {
    if (item != nullptr) HudCmdColorTo(item, 1.0f, 0.0f);
  }
  for (vrx::ui::Item* icon : {trackedXIcon, trackedYIcon}) HudCmdMono(icon, 0.0f, 0.0f);
  trackedXIcon = trackedXButton = trackedYIcon = trackedYButton = nullptr;
  keyX.Reset(0);
  keyY.Reset(0);
  // Ends a running move at its target, so the gauge does not drift across the change.
  braveAttach.Set(braveAttach.target);
  UpdateBraveGaugeAttach(0.0f);
}

// The key machines act on the icons chosen at the end of the previous frame, and rest while none
// is tracked, as in a turn battle.
void CommandRing::Update(float dt) {
  if (inputs.plateFlag30 != plateFlag30) RefreshPlateParts();
  openClose.Update(dt);
  ring.Update(dt);
  if (trackedYIcon != nullptr) keyY.Update(dt);
  if (trackedXIcon != nullptr) keyX.Update(dt);
  AssignFunctionIcons();
  UpdateBraveGaugeAttach(dt);
}

// Without keepAngles the pivots snap to zero at once; with it they turn back from where they
// stand.
void CommandRing::ReturnToMain(bool keepAngles) {
  if (!keepAngles) SetAngles(0.0f, 0.0f, 0.0f);
  ring.ChangeState(kRingMain);
}

// The answer depends on the present state. An open ring closes only for note state 1 while it is
// turning; a closed one opens for state 0, or already for state 3 while turning. Flags 4 and 6
// hide it in both cases.
bool CommandRing::ShouldShow() const {
  if (HudCmdFlag(4) || HudCmdFlag(6)) return false;
  const int32_t note = inputs.noteShortcutState;
  if (openClose.GetCurrentState() == kOpen) return !(note == 1 && inputs.noteShortcutTurning);
  if (note == 3 && inputs.noteShortcutTurning) return true;
  return note == 0;
}

// The first frame is skipped because it has only just set busy and started the clips. Only cmd_out
// and cmd_gear_in hold busy; cmd_in does not.
void CommandRing::ClearBusyWhenDone() {
  if (openClose.GetFramesInState() == 0 || layout == nullptr) return;
  if (!layout->IsAnimationClipPlaying("cmd_out") && !layout->IsAnimationClipPlaying("cmd_gear_in")) busy = false;
}

void CommandRing::StateClosed(CommandRing* self, float) {
  if (self->openClose.GetFramesInState() == 0) {
    self->busy = true;
    if (vrx::ui::Layout* layout = self->layout) {
      // The gear clip is moved only when the HUD is not idle, here backwards and in StateOpen
      // forwards.
      if (self->inputs.hudState != kHudIdle) HudCmdPlayFromCurrent(layout, "cmd_gear_in", false);
      layout->StopAnimationClip("cmd_in");
      layout->PlayAnimationClip("cmd_out");
    }
  }
  self->ClearBusyWhenDone();
  // Opening and closing are decided only while the HUD is idle, so an open command menu keeps the
  // ring as it is.
  if (self->inputs.hudState == kHudIdle && self->ShouldShow()) self->openClose.ChangeState(kOpen);
}

// Geometry is applied only in this state, so the pivots' angles hold still while the ring is
// closed.
void CommandRing::StateOpen(CommandRing* self, float dt) {
  if (self->openClose.GetFramesInState() == 0) {
    self->busy = true;
    // Outside a turn battle the gear restarts from zero, and ApplyGeometry does not advance it
    // there.
    if (!self->inputs.turnBattle) self->gearAngle = 0.0f;
    if (vrx::ui::Layout* layout = self->layout) {
      if (self->inputs.hudState != kHudIdle) HudCmdPlayFromCurrent(layout, "cmd_gear_in", true);
      layout->StopAnimationClip("cmd_out");
      layout->PlayAnimationClip("cmd_in");
    }
  }
  self->ClearBusyWhenDone();
  if (self->inputs.hudState == kHudIdle && !self->ShouldShow()) self->openClose.ChangeState(kClosed);
  self->ApplyGeometry(dt);
}

void CommandRing::ApplyGeometry(float dt) {
  if (inputs.turnBattle) {
    gearAngle += dt * kGearSpeed;
    if (pivotGear != nullptr) {
      // A quaternion takes half the angle. The gear's spin is combined with the main pivot's
      // rotation as it stood before this frame's turn below, then normalized.
      const float half = gearAngle * 0.5f;
      const vmath::Quat gear(0.0f, 0.0f, std::sin(half), std::cos(half));
      const vmath::Quat main = pivotMain != nullptr ? pivotMain->rotation.current : vmath::Quat(0.0f, 0.0f, 0.0f, 1.0f);
      pivotGear->rotation.Set(vmath::Normalize(gear * main));
    }
  }
  // The ring advances these tweens itself and copies the results to the items, which is why the
  // items get no easing of their own.
  mainAngle.Update(dt);
  subAngle.Update(dt);
  itemAngle.Update(dt);
  HudCmdRotate(pivotMain, mainAngle.current);
  HudCmdRotate(pivotSub, subAngle.current);
  HudCmdRotate(itemList, itemAngle.current);
  // The bases turn against the gear, each with a fixed offset: at gear angle 0 they stand at -1, 4
  // and -2 degrees. The brave gear turns the opposite way, 23/11 times as fast, and stands at
  // about 2.09 degrees.
  const float turned = gearAngle * kGearRatio;
  HudCmdRotate(mainBase, -turned - kHudCmdDegree);
  HudCmdRotate(subBase, 4.0f * kHudCmdDegree - turned);
  HudCmdRotate(itemBase, -turned - 2.0f * kHudCmdDegree);
  HudCmdRotate(braveGear, (turned + kHudCmdDegree) * 23.0f / 11.0f);
}

// The pivot is shown before it fades in, as Reset or another page may have left it out of sight.
// The sub and item pivots are faded out but not hidden.
void CommandRing::StateRingMain(CommandRing* self, float) {
  if (self->ring.GetFramesInState() == 0) {
    HudCmdShow(self->pivotMain, true);
    HudCmdFade(self->pivotMain, 1.0f, kRingSeconds);
    self->mainAngle.Start(0.0f, kRingSeconds, vrx::kEasingQuadraticOut);
    HudCmdFade(self->pivotSub, 0.0f, kRingSeconds);
    self->subAngle.Start(0.0f, kRingSeconds, vrx::kEasingQuadraticOut);
    HudCmdFade(self->itemList, 0.0f, kRingSeconds);
    self->itemAngle.Start(0.0f, kRingSeconds, vrx::kEasingQuadraticOut);
  }
  // Command tints are refreshed only while the command menu is opening or taking input; in other
  // HUD states they keep their last look.
  if (self->inputs.hudState == kHudCommandOpening || self->inputs.hudState == kHudCommandInput) self->RefreshCommands();
}

// Only the main pivot moves; the sub and item pivots stay as they are.
void CommandRing::StateRingSkillList(CommandRing* self, float) {
  if (self->ring.GetFramesInState() != 0) return;
  HudCmdFade(self->pivotMain, 0.0f, kRingSeconds);
  self->mainAngle.Start(kMainAwayAngle, kRingSeconds, vrx::kEasingQuadraticOut);
}

void CommandRing::StateRingSub(CommandRing* self, float) {
  if (self->ring.GetFramesInState() != 0) return;
  HudCmdShow(self->pivotSub, true);
  HudCmdFade(self->pivotSub, 1.0f, kRingSeconds);
  self->subAngle.Start(kSubAngle, kRingSeconds, vrx::kEasingQuadraticOut);
  HudCmdFade(self->pivotMain, 0.0f, kRingSeconds);
  self->mainAngle.Start(kMainAwayAngle, kRingSeconds, vrx::kEasingQuadraticOut);
  HudCmdFade(self->itemList, 0.0f, kRingSeconds);
  self->itemAngle.Start(0.0f, kRingSeconds, vrx::kEasingQuadraticOut);
  // The lock flags are read once on entry, so a change while this page is open shows only on the
  // next entry.
  const bool itemsLocked = HudCmdFlag(75) || HudCmdFlag(76) || HudCmdFlag(86) || HudCmdFlag(87);
  HudCmdColor(self->itemIcon, itemsLocked ? 0.5f : 1.0f);
}

void CommandRing::StateRingItemList(CommandRing* self, float) {
  if (self->ring.GetFramesInState() != 0) return;
  // Turns the main pivot without touching its alpha, which StateRingSub has already faded out when
  // the ring comes from there.
  self->mainAngle.Start(kMainItemAngle, kRingSeconds, vrx::kEasingQuadraticOut);
  HudCmdShow(self->itemList, true);
  HudCmdFade(self->itemList, 1.0f, kRingSeconds);
  self->itemAngle.Start(kSubAngle, kRingSeconds, vrx::kEasingQuadraticOut);
  HudCmdFade(self->pivotSub, 0.0f, kRingSeconds);
  self->subAngle.Start(kSubItemAngle, kRingSeconds, vrx::kEasingQuadraticOut);
}

void CommandRing::RefreshCommands() {
  const Inputs& in = inputs;
  // A nonzero attackUsable dims the icon, so zero is the lit case.
  attack.SetDimmed(in.attackUsable != 0);
  // Without an actor craft and arts stay lit. Flags 75 and 77 dim both; 38 and 76 concern craft
  // alone, and 39, 86 and 87 arts alone.
  craft.SetDimmed(in.hasActor && (in.craftCount == 0 || HudCmdFlag(38) || HudCmdFlag(75) || HudCmdFlag(76) ||
                                  HudCmdFlag(77)));
  arts.SetDimmed(in.hasActor && (in.artsCount == 0 || HudCmdFlag(39) || HudCmdFlag(75) || HudCmdFlag(77) ||
                                 HudCmdFlag(86) || HudCmdFlag(87)));
  // A zero step is enough: it lets a changed state run its first frame and start the tint.
  attack.Update(0.0f);
  craft.Update(0.0f);
  arts.Update(0.0f);
  IconAnimator* const animators[3] = {&attack, &craft, &arts};
  // Paired by index with the animators: A with attack, X with craft and Y with arts.
  vrx::ui::Item* const glyphs[3] = {buttons[2], buttons[0], buttons[1]};
  for (int32_t i = 0; i < 3; ++i) {
    // Copies the icon's current colour and not its target, so the glyph dims in step with the
    // icon.
    if (glyphs[i] != nullptr && animators[i]->item != nullptr) glyphs[i]->color.Set(animators[i]->item->color.current);
  }
  // Every condition must hold, and points exactly equal to kOverdriveFull are enough.
  const bool overdriveLit = in.hasEntity && !HudCmdFlag(60) && in.canOverdrive && in.overdrivePoints >= kOverdriveFull &&
                            !in.overdriveRunning;
  HudCmdColor(overdriveIcon, overdriveLit ? 1.0f : 0.5f);
  HudCmdColor(overdriveButton, overdriveLit ? 1.0f : 0.5f);
  if (!overdriveLit) {
    HudCmdSpecular(overdriveIcon, 0.0f);
    HudCmdSpecular(overdriveButton, 0.0f);
  }
  if (overdriveBlink != nullptr) overdriveBlink->stop = !overdriveLit;
  if (buttonBlink != nullptr) buttonBlink->stop = !overdriveLit;
}

// Rebuilds the tracked X and Y parts every frame. A button that is a text item marks a keyboard
// label; with other glyphs, or in a turn battle, nothing is tracked and the icons are only
// unhidden.
void CommandRing::AssignFunctionIcons() {
  vrx::ui::Item* const wasYIcon = trackedYIcon;
  vrx::ui::Item* const wasYButton = trackedYButton;
  vrx::ui::Item* const wasXIcon = trackedXIcon;
  vrx::ui::Item* const wasXButton = trackedXButton;
  trackedYIcon = trackedYButton = trackedXIcon = trackedXButton = nullptr;
  for (int32_t i = 0; i < kHudCmdFaceCount; ++i) {
    vrx::ui::Item* icon = funcIcons[i];
    if (icon == nullptr) continue;
    icon->SetHidden(false);
    const bool keyLabel = buttons[i] != nullptr && buttons[i]->GetTypeHash() == vrx::ui::kTextTypeHash;
    if (!keyLabel || inputs.turnBattle) continue;
    if (vrx::ui::Sprite* sprite = HudCmdSprite(icon)) sprite->textureScroll.Set(vrx::Vector2{kHudCmdFuncCells[i], 0.0f});
    if (i == kHudCmdFaceY) {
      // The sign shares the Y icon's place, so it is moved along with it.
      if (encountSign != nullptr) encountSign->StartTranslation(icon->translation.current, 0.0f, vrx::kEasingLinear);
      trackedYIcon = icon;
      trackedYButton = buttons[i];
    } else if (i == kHudCmdFaceX) {
      trackedXIcon = icon;
      trackedXButton = buttons[i];
    }
  }
  // The key machines no longer touch a part that is not tracked, so a locked tint would stay on
  // it; the colour, specular and mono are put back here at once.
  for (vrx::ui::Item* icon : {wasYIcon, wasXIcon}) {
    if (icon == nullptr || icon == trackedYIcon || icon == trackedXIcon) continue;
    HudCmdColor(icon, 1.0f);
    HudCmdSpecular(icon, 0.0f);
    if (vrx::ui::Sprite* sprite = HudCmdSprite(icon)) sprite->mono.Set(0.0f);
  }
  for (vrx::ui::Item* button : {wasYButton, wasXButton}) {
    if (button == nullptr || button == trackedYButton || button == trackedXButton) continue;
    HudCmdColor(button, 1.0f);
    HudCmdSpecular(button, 0.0f);
  }
}

namespace {

// Folds negative states into 0, so both read as no field battle.
int32_t HudCmdFieldState(const CommandRing::Inputs& in) { return in.fieldBattleState < 0 ? 0 : in.fieldBattleState; }

}  // namespace

// The first frame clears what the other two states may have left. A monster engaging is tested
// before the lock, so with flag 31 set the key passes through ready, which tests the lock first,
// and then stays locked.
void CommandRing::StateKeyYNormal(CommandRing* self, float) {
  if (self->keyY.GetFramesInState() == 0) {
    HudCmdMono(self->trackedYIcon, 0.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYIcon, 1.0f, IconAnimator::kSeconds);
    HudCmdFade(self->encountSign, 0.0f, IconAnimator::kSeconds);
    HudCmdSpecularTo(self->trackedYButton, 0.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYButton, 1.0f, IconAnimator::kSeconds);
  }
  if (self->inputs.turnBattle) return;
  if (self->inputs.monsterEngaging) {
    self->keyY.ChangeState(1);
  } else if (HudCmdFieldState(self->inputs) == 0 || HudCmdFlag(31)) {
    self->keyY.ChangeState(2);
  }
}

void CommandRing::StateKeyYReady(CommandRing* self, float) {
  if (self->keyY.GetFramesInState() == 0) {
    HudCmdMono(self->trackedYIcon, 0.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYIcon, 1.0f, IconAnimator::kSeconds);
    HudCmdFade(self->encountSign, 1.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYButton, 1.0f, IconAnimator::kSeconds);
  }
  // Called every frame on purpose: each call starts the next half of the pulse only when the last
  // has ended.
  HudCmdStartPulse(self->encountSign, vmath::Vector3(0.70588f, 0.11765f, 0.0f));
  HudCmdStartPulse(self->trackedYButton, vmath::Vector3(0.74510f, 0.45098f, 0.0f));
  if (self->inputs.turnBattle) return;
  if (HudCmdFieldState(self->inputs) == 0 || HudCmdFlag(31)) {
    self->keyY.ChangeState(2);
  } else if (!self->inputs.monsterEngaging) {
    self->keyY.ChangeState(0);
  }
}

void CommandRing::StateKeyYLocked(CommandRing* self, float) {
  if (self->keyY.GetFramesInState() == 0) {
    HudCmdMono(self->trackedYIcon, 1.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYIcon, 0.7f, IconAnimator::kSeconds);
    HudCmdFade(self->encountSign, 0.0f, IconAnimator::kSeconds);
    // Ends the button's pulse left over from the ready state.
    HudCmdSpecularTo(self->trackedYButton, 0.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedYButton, 0.5f, IconAnimator::kSeconds);
  }
  // While flag 31 is set nothing unlocks the key, not even a monster engaging.
  if (self->inputs.turnBattle || HudCmdFlag(31)) return;
  if (self->inputs.monsterEngaging) {
    self->keyY.ChangeState(1);
  } else if (HudCmdFieldState(self->inputs) != 0) {
    self->keyY.ChangeState(0);
  }
}

void CommandRing::StateKeyXReady(CommandRing* self, float) {
  if (self->keyX.GetFramesInState() == 0) {
    HudCmdMono(self->trackedXIcon, 0.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedXIcon, 1.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedXButton, 1.0f, IconAnimator::kSeconds);
  }
  // A charge exactly at kChargeReady counts as ready. StateKeyXLocked tests the exact opposite, so
  // the two states cannot flip back and forth on unchanged input.
  if (HudCmdFlag(42) || self->inputs.chargeGauge < kChargeReady) self->keyX.ChangeState(1);
}

void CommandRing::StateKeyXLocked(CommandRing* self, float) {
  if (self->keyX.GetFramesInState() == 0) {
    HudCmdMono(self->trackedXIcon, 1.0f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedXIcon, 0.7f, IconAnimator::kSeconds);
    HudCmdColorTo(self->trackedXButton, 0.5f, IconAnimator::kSeconds);
  }
  if (!HudCmdFlag(42) && self->inputs.chargeGauge >= kChargeReady) self->keyX.ChangeState(0);
}

// braveAttach runs from 0 at the origin to 1 at the attach point. A turn battle sets it outright
// from the HUD state; otherwise it eases to 1 and the gauge takes on the layout root's alpha.
void CommandRing::UpdateBraveGaugeAttach(float dt) {
  if (inputs.turnBattle) {
    const int32_t hud = inputs.hudState;
    braveAttach.Set(hud == kHudCommandInput || hud == kHudCraftList || hud == kHudArtsList ? 1.0f : 0.0f);
    if (braveGauge != nullptr) {
      // A cut-in or the start flag forces the gauge out every frame and wins over the fade in
      // below.
      if (inputs.braveCutInRunning || (inputs.startFlags & kStartHideBraveGauge) != 0) {
        braveGauge->alpha.Set(0.0f);
      } else if (inputs.braveShownBlocks < inputs.bravePoints / 100 && braveGauge->alpha.target < 1.0f) {
        braveGauge->alpha.Start(1.0f, IconAnimator::kSeconds, vrx::kEasingLinear);
      }
    }
  } else {
    // Only a target left at zero, as a turn battle can leave it, starts the move; testing the
    // target prevents a restart every frame.
    if (braveAttach.target <= 0.0f) braveAttach.Start(1.0f, kRingSeconds, vrx::kEasingLinear);
    braveAttach.Update(dt);
    if (braveGauge != nullptr && layout != nullptr && layout->root != nullptr) braveGauge->alpha.Set(layout->root->alpha.current);
  }
  if (braveGauge == nullptr || braveOrigin == nullptr || braveAttachPoint == nullptr) return;
  const vmath::Vector3 origin = braveOrigin->translation.current;
  const vmath::Vector3 attach = braveAttachPoint->translation.current;
  // Straight blend between the two points: 0.5 puts the gauge halfway. Both are read again each
  // frame, so the gauge follows them if they move.
  braveGauge->StartTranslation(origin + (attach - origin) * braveAttach.current, 0.0f, vrx::kEasingLinear);
}

// Fills only the fields read from the managers; the caller must supply the rest, such as hudState.
// When a manager or record is missing its fields keep the values they had, so `in` should arrive
// with sensible defaults.
void CommandRing::ReadWorld(Inputs& in) {
  if (const Manager* battles = Manager::GetInstance()) {
    in.turnBattle = battles->turnBattleActive != 0;
    in.startFlags = battles->startFlags;
    if (battles->hud != nullptr) in.chargeGauge = battles->hud->chargeGauge;
    if (battles->fieldBattle != nullptr) in.fieldBattleState = battles->fieldBattle->stateMachine.GetCurrentState();
  }
  if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    in.noteShortcutState = field->NoteShortcutState();
    in.noteShortcutTurning = field->IsNoteShortcutTurning();
  }
}

}  // namespace tenvo::battle
