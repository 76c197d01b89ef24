/*
 * Keeps the turn-order bar in step with the battle and animates it. Icons come from a fixed pool
 * cloned from one layout template; `order` lists those in use, and Relayout sorts it and gives
 * live icons their slots along the gear's arc. Besides its real icon a chara can own a ghost,
 * which shows where a skill or plain turn would put it. SetupForBattle fills the bar; a turn then
 * runs BeginTurn, PreviewDelay as skill or targets change, and OnTurnEnd, which settles whether
 * the real icon or the ghost stays. Removal is marked first, BeginRemove starts the fade, and
 * Update returns the icon to the pool at zero alpha.
 */
#include "battleflow/atbar/battleflow_at_bar.h"

#include <algorithm>
#include <cmath>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "ui/panels/ui_plugin.h"
#include "platform/plat_sync.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {
namespace {

// Chara flags: left the turn order; shows no aria on previews; stole an AT bonus this turn.
constexpr uint32_t kAtBarLeftOrder = 0x2;
constexpr uint32_t kAtBarNoAria = 0x80;
constexpr uint32_t kAtBarStoleBonus = 0x40000;
// The gears: tooth pitches, the active pair's constant turn and the teeth of a turn end.
constexpr float kAtBarTwoPi = 6.2831853f;
constexpr float kMainGearTooth = kAtBarTwoPi / 185.0f;
constexpr float kMainPartnerTooth = kAtBarTwoPi / 12.0f;
constexpr float kActiveGearTooth = kAtBarTwoPi / 23.0f;
constexpr float kActivePartnerTooth = kAtBarTwoPi / 8.0f;
// Minus ten degrees in radians.
constexpr float kActiveGearSpeed = -0.17453292f;
constexpr float kTurnEndTeeth = 3.0f;
// The icons: the arrow's bounce, the fades, the entry slides and the draw priorities.
constexpr int32_t kArrowBounce = 4;
constexpr int32_t kArrowBounceLanding = 3;
constexpr float kStunnedShade = 0.5f;
constexpr float kAriaFadeTime = 0.1f;
constexpr float kInsertedSlideFrom = 700.0f;
constexpr float kSlideFrom = -150.0f;
constexpr float kFrontPriority = 6500.0f;
constexpr float kPriorityStep = 500.0f;
// Control flag of a chara the player does not command.
constexpr uint32_t kAtBarAiControl = 0x80;
// Neighbouring floats from 2 upwards lie further apart than this, so for such delays the
// comparisons below amount to plain inequality.
constexpr float kAtBarEpsilon = 1.1920929e-7f;
// The last of the inserted-action states a chara keeps when its turn is inserted.
constexpr int32_t kAtBarLastInsertState = 54;

// A chara without a battle object still counts as able to hold a turn; a null chara, one that left
// the order, a dead one and a held one do not.
bool AtBarMayHoldTurn(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (chara == nullptr || (chara->actionFlags & kAtBarLeftOrder) != 0) return false;
  return object == nullptr || (!object->IsDead() && !object->conditions.Has(Chara::kConditionHeld));
}

// The landing of an inserted icon: a short sideways shake and a white flash.
constexpr float kLandingShakeTime = 0.2f;
constexpr float kLandingShakeFade = 0.1f;
constexpr float kLandingShakePeriod = 0.01f;
constexpr float kLandingShakeWidth = 20.0f;
constexpr float kLandingFlash = 0.7f;
constexpr float kLandingFlashTime = 0.5f;
// Target tints: an opposing target; a target on the actor's side of a helping skill.
constexpr uint32_t kAtBarSkillHelpsSide = 0x100 | 0x400;
const vmath::Vector3 kAtBarTintOpposing(127.0f / 255.0f, 0.0f, 0.0f);
const vmath::Vector3 kAtBarTintSameSide(0.0f, 50.0f / 255.0f, 85.0f / 255.0f);

bool AtBarIsMonster(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

// Picks one of the pictures in an item's texture by scrolling it sideways. The type hash check is
// what makes the static_cast valid; other items and null are left alone.
void AtBarCell(vrx::ui::Item* item, float column) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(item)->textureScroll.Set(vrx::Vector2(column, 0.0f));
  }
}

// The portrait the bar shows for a chara: the actor's first face image.
vrx::Texture* AtBarPortrait(const Chara* chara) {
  const chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  // The cast yields null when the first image is missing or is not a texture, and the icon then
  // shows no portrait.
  return actor != nullptr ? dynamic_cast<vrx::Texture*>(actor->portraitImages[0]) : nullptr;
}

vrx::ui::Sprite* AtBarSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                            : nullptr;
}

bool AtBarSubInfoOpen() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->hud != nullptr && manager->hud->subInfoOpen;
}

// Such a chara gets no icon from SetupForBattle or Refresh, and RefreshTargets treats it as not
// commanded. `chara` must not be null.
bool AtBarReserve(const Chara* chara) {
  return chara->actor != nullptr && chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) &&
         !chara->actor->IsGuestMember();
}

// A null parent gives null, so lookups can be chained: when "atbar" is missing, each search below
// it comes back null as well.
vrx::ui::Item* AtBarFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void AtBarAlpha(vrx::ui::Item* item, float target, float duration) {
  if (item != nullptr) item->alpha.Start(target, duration, vrx::kEasingLinear);
}

// A status row without base SPD keeps its chara off the bar.
constexpr uint32_t kAtBarGrowthSpd = 4;
bool AtBarRowTakesTurns(const Chara* chara) {
  const datatable::StatusParam* row = chara->actor != nullptr ? chara->actor->statusParam : nullptr;
  // A chara without an actor or a status row counts as taking turns; a row that exists and has a
  // zero base keeps it off.
  return row == nullptr || row->growth[kAtBarGrowthSpd].base != 0;
}

// Received-hit records: a hit; a stun.
constexpr int32_t kAtBarRecordHit = 1;
constexpr int32_t kAtBarRecordStun = 46;
// A preview effect that moves the turn to the front.
constexpr uint16_t kAtBarZeroDelayEffect = 46;

bool AtBarThisTurn(const DamageRecord& record) {
  const Manager* manager = Manager::GetInstance();
  // A record belongs to this turn when its stamp equals the manager's action counter. Without a
  // manager the stamp is not checked.
  return manager == nullptr || record.stamp == manager->actionCount;
}

// Whether `actor` hit the chara during this turn.
bool AtBarHitByThisTurn(const Chara* chara, const Chara* actor) {
  const Object* attacker = actor != nullptr ? actor->GetObject() : nullptr;
  // Without this exit a null attacker would match records that carry no attacker.
  if (attacker == nullptr) return false;
  for (const DamageRecord& record : chara->damageRecords) {
    if (record.kind == kAtBarRecordHit && record.attacker == attacker && AtBarThisTurn(record)) return true;
  }
  return false;
}

// The chara that stunned `chara` this turn: the newest stun record's attacker; null when none.
Chara* AtBarStunThief(const Chara* chara) {
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    const DamageRecord& record = chara->damageRecords[i];
    if (record.kind != kAtBarRecordStun || record.attacker == nullptr || !AtBarThisTurn(record)) continue;
    // The first match from the end decides. If its attacker has no battle chara the result is
    // null, and OnTurnEnd falls back to the chara whose turn ends.
    return record.attacker->battleChara;
  }
  return nullptr;
}

}  // namespace

// An id listed twice is found at its earlier place; -1 means it is not listed.
int32_t TurnATBar::FindFixedOrder(uint32_t chrId) const {
  for (uint32_t i = 0; i < fixedOrder.GetCount(); ++i) {
    if (fixedOrder[i] == chrId) return static_cast<int32_t>(i);
  }
  return -1;
}

// Leaves `*delay` untouched when the chara is not listed, which callers rely on by filling in a
// computed delay first. Counting starts at one step: index 0 gives one step, index 2 gives three,
// so a listed chara does not get a multiple of zero.
bool TurnATBar::GetFixedOrderDelay(uint32_t chrId, float* delay) const {
  const int32_t index = FindFixedOrder(chrId);
  if (index < 0) return false;
  *delay = static_cast<float>(index + 1) * kFixedOrderStep;
  return true;
}

void TurnATBar::MoveToIdleDelay(Chara* chara) {
  if (chara == nullptr) return;
  float delay = 0.0f;
  // A place in the fixed order outranks the computed delay of a turn without a skill.
  if (!GetFixedOrderDelay(chara->chrId, &delay)) delay = chara->ComputeDelay(nullptr, false, false, nullptr);
  // The running turn's icon turns off the front when the turn ends: without the ghost where the
  // idle turn lands, a chara that could not act would be left with no turn on the bar. The ghost
  // takes the chara's delay from before this one, so the turn's end sees that it came true.
  if (chara == actor) PreviewPlainTurn(chara);
  chara->atDelay = delay;
}

// ---- Icons ----

void TurnATBar::Icon::Reset() {
  DropFace();
  visible = false;
  shake = vrx::ShakeGenerator{};
  tint = vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (root != nullptr) {
    root->SetHidden(true);
    root->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    root->alpha.Set(0.0f);
  }
  for (vrx::ui::Item* item : {ariaItem, delayArrow, delayItem}) {
    if (item != nullptr) item->alpha.Set(0.0f);
  }
  chara = nullptr;
  insertTime = kNoInsertTime;
  previewDelay = 0.0f;
  appearWait = 0.0f;
  delayAtTurnBegin = 0.0f;
  removal = kLive;
  isNew = false;
  isInserted = false;
  angle.Set(0.0f);
  slide.Set(1.0f);
  alpha.Set(0.0f);
  highlight = 0.0f;
  aria = 0;
  numberAlpha = 0.0f;
}

void TurnATBar::Icon::Attach(Chara* newChara) {
  chara = newChara;
  // OnTurnEnd compares this snapshot with the delay the chara ends up with. An icon made during a
  // turn stores the delay at that moment, so MoveToIdleDelay and InsertTurn create the icon before
  // they change `atDelay`.
  delayAtTurnBegin = newChara != nullptr ? newChara->atDelay : 0.0f;
  DropFace();
  SetFace();
  visible = true;
  if (root != nullptr) {
    root->SetHidden(false);
    root->alpha.Set(1.0f);
    root->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  }
  if (delayItem != nullptr) delayItem->alpha.Set(0.0f);
  AtBarCell(base, AtBarIsMonster(newChara) ? 1.0f : 0.0f);
  UpdateFaceShade();
  alpha.Set(1.0f);
  numberAlpha = 0.0f;
  removal = kLive;
}

// Slots before kFirstCompressedSlot lie kSlotAngle apart. From there on they are packed by
// kCompressedStep: the first packed slot sits one small step behind its predecessor, the next one
// two. Slot -1 gives one slot angle ahead of the front, where BeginRemove sends a finished turn.
float TurnATBar::SlotAngle(int32_t slot, bool compress) {
  if (compress && slot >= kFirstCompressedSlot) {
    // The cap makes all slots beyond it share one angle, so a long order piles up at the end of
    // the arc instead of running on.
    const int32_t steps = std::min(slot - kFirstCompressedSlot, kMaxCompressedSteps);
    return kSlotAngle * static_cast<float>(kFirstCompressedSlot - 1) + kCompressedStep * static_cast<float>(steps + 1);
  }
  return kSlotAngle * static_cast<float>(slot);
}

// An `easing` of -1 keeps the curve the angle already uses.
void TurnATBar::Icon::SetSlot(int32_t newSlot, bool compress, float duration, int32_t easing) {
  const float target = SlotAngle(newSlot, compress);
  slot = newSlot;
  // Written directly so that a jump does not need an Update to reach its target.
  if (duration <= 0.0f) angle.current = target;
  const int32_t keptEasing = easing == -1 ? static_cast<int32_t>(angle.easing) : easing;
  angle.Start(target, duration, keptEasing);
  if (!isNew) return;
  // A new icon starts at its target angle, hidden and to the side, rather than travelling there
  // from an old angle. After Reset the angle is 0, which is also slot 0's, so a plain new icon in
  // slot 0 skips this and stands there at once. An inserted one makes its entry whatever its slot.
  if (std::fabs(angle.current - target) > kAtBarEpsilon || isInserted) {
    angle.Set(target);
    slide.Set(0.0f);
    alpha.Set(0.0f);
  }
  if (isInserted) {
    slide.Start(1.0f, duration, vrx::kEasingQuadraticOut);
    // An inserted icon is opaque halfway through its slide, so it is fully visible when it lands.
    alpha.Start(1.0f, duration * 0.5f, vrx::kEasingLinear);
  } else {
    slide.Start(1.0f, duration, vrx::kEasingCosineInOut);
    alpha.Start(1.0f, duration, vrx::kEasingLinear);
  }
  // The entry plays once; a later SetSlot moves the icon along the arc instead of starting it
  // over.
  isNew = false;
  // Update would otherwise be the first to move the item, leaving it at its old position until
  // then.
  if (duration <= 0.0f && root != nullptr && bar != nullptr) {
    const vmath::Vector3 point = bar->PointOnArc(target);
    root->translation.Set(point);
  }
}

void TurnATBar::Icon::BeginRemove() {
  // A live icon is left alone, so BeginTurn can call this on the whole pool.
  if (removal == kLive) return;
  // A turn that was played moves out past the front; the other kinds of removal fade where they
  // stand.
  if (removal == kRemoveFront) SetSlot(-1, true, kMoveTime, vrx::kEasingLinear);
  alpha.Start(0.0f, kMoveTime, vrx::kEasingLinear);
  // Letting go of the chara hides the fading icon from FindIcon, so a new icon of the same chara
  // can share the bar with it.
  chara = nullptr;
}

// `landing` marks the icon where a turn would arrive, otherwise the one it would leave. The
// landing icon is also highlighted, which lets Update show its delay number.
void TurnATBar::Icon::ShowArrow(bool landing) {
  if (arrowAnime != nullptr) arrowAnime->mode = landing ? kArrowBounceLanding : kArrowBounce;
  AtBarAlpha(delayArrow, 1.0f, kAriaFadeTime);
  if (arrowIn != nullptr) arrowIn->SetHidden(!landing);
  if (arrowOut != nullptr) arrowOut->SetHidden(landing);
  if (landing) highlight = 1.0f;
}

void TurnATBar::Icon::HideArrow() {
  AtBarAlpha(delayArrow, 0.0f, kAriaFadeTime);
  highlight = 0.0f;
}

// Also wipes the target tint, so TintTargets has to run after it; RefreshTargets keeps that order.
// A stunned chara's face is drawn at half brightness.
void TurnATBar::Icon::UpdateFaceShade() {
  tint = vmath::Vector3(0.0f, 0.0f, 0.0f);
  if (face == nullptr) return;
  const float shade = chara != nullptr && chara->IsStunned() ? kStunnedShade : 1.0f;
  face->color.Set(vmath::Vector3(shade, shade, shade));
  face->specular.Set(tint);
}

void TurnATBar::Icon::SetFace() {
  vrx::Texture* portrait = AtBarPortrait(chara);
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // A portrait the cache does not hold cannot be kept alive by the icon: it is not shown.
  if (portrait != nullptr && (cache == nullptr || !cache->AddRef(portrait))) portrait = nullptr;
  // The new reference is taken before the old one is given back. Were both the same portrait,
  // releasing first could drop its last reference in between.
  DropFace();
  faceTexture = portrait;
  vrx::ui::Sprite* sprite = AtBarSprite(face);
  if (sprite != nullptr && faceTexture != nullptr) sprite->SetTexture(faceTexture, true);
}

void TurnATBar::Icon::DropFace() {
  if (faceTexture == nullptr) return;
  // The sprite lets go before the cache does, so it is not left pointing at a texture whose last
  // reference is gone. The null check above makes repeated calls harmless.
  if (vrx::ui::Sprite* sprite = AtBarSprite(face)) sprite->ClearTexture();
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(faceTexture);
  faceTexture = nullptr;
}

// 0 means no mark, 1 an arts skill and 2 another kind. On 0 the cell stays as it is, so the
// picture does not switch while it fades out.
void TurnATBar::Icon::SetAria(int32_t type) {
  aria = type;
  AtBarAlpha(ariaItem, type == 0 ? 0.0f : 1.0f, kAriaFadeTime);
  if (type != 0) AtBarCell(ariaItem, type == 1 ? 1.0f : 0.0f);
}

void TurnATBar::Icon::Update(float dt) {
  appearWait -= dt;
  // A waiting icon is frozen as a whole: it does not move, fade or refresh its number. Relayout
  // uses this to stagger the opening.
  if (appearWait > 0.0f) return;
  angle.Update(dt);
  const vmath::Vector3 point = bar != nullptr ? bar->PointOnArc(angle.current) : vmath::Vector3(0.0f, 0.0f, 0.0f);
  float x = point.x;
  if (!slide.IsFinished()) {
    slide.Update(dt);
    // The slide blends from a point beside the slot to the slot itself. With the slot at x 100, an
    // inserted icon starts at 800; at slide 0.25 it stands at 800 - 700 * 0.25 = 625, and at 1
    // exactly on the slot.
    const float from = isInserted ? point.x + kInsertedSlideFrom : point.x + kSlideFrom;
    x = from + (point.x - from) * slide.current;
    // Runs once, on the update that finishes the slide, because the outer test fails from then on.
    if (isInserted && slide.IsFinished()) Land();
  }
  vmath::Vector3 offset(0.0f, 0.0f, 0.0f);
  if (shake.IsActive() && bar != nullptr) {
    const vmath::Vector4 moved = shake.Update(dt, bar->shakeRandom);
    offset = vmath::Vector3(moved.x, moved.y, moved.z);
  }
  alpha.Update(dt);
  delayNumber = static_cast<int32_t>(DisplayDelay());
  // The number fades with the place on the arc: 1 at one compressed step or more before
  // kNumberFadeAngle, 0.5 at half a step before it, 0 from that angle on.
  const float reach = std::clamp((angle.current - kNumberFadeAngle) / -kCompressedStep, 0.0f, 1.0f);
  // The open sub info panel shows the numbers regardless of highlight and place.
  numberAlpha = AtBarSubInfoOpen() ? 1.0f : reach * alpha.current * highlight;
  if (root == nullptr) return;
  root->translation.Set(vmath::Vector3(x, point.y, point.z) + offset);
  root->alpha.Set(alpha.current);
  // Slot 0 gets 6500 and slot 3 gets 5000; an icon leaving through slot -1 gets 7000 and so ranks
  // ahead of the new front.
  root->depthOffset = kFrontPriority - kPriorityStep * static_cast<float>(slot);
  if (delayNumberItem != nullptr) delayNumberItem->SetValue(delayNumber);
  // Compared with the fade's target, not its current value; otherwise a running fade would be
  // restarted on each update.
  if (delayItem != nullptr && std::fabs(numberAlpha - delayItem->alpha.target) > kAtBarEpsilon) {
    delayItem->alpha.Start(numberAlpha, kAriaFadeTime, vrx::kEasingLinear);
  }
}

// Starts from a fresh generator so nothing of an earlier shake carries over. Only the sideways
// amplitude is set before rolling.
void TurnATBar::Icon::Land() {
  shake = vrx::ShakeGenerator{};
  shake.duration = kLandingShakeTime;
  shake.fadeOut = kLandingShakeFade;
  shake.period = kLandingShakePeriod;
  shake.amplitude[0] = kLandingShakeWidth;
  if (bar != nullptr) shake.RollAmplitudes(bar->shakeRandom);
  if (root != nullptr) {
    root->specular.Set(vmath::Vector3(kLandingFlash, kLandingFlash, kLandingFlash));
    root->specular.Start(vmath::Vector3(0.0f, 0.0f, 0.0f), kLandingFlashTime, vrx::kEasingCosineInOut);
  }
}

// Turns the arm from the gear's pivot to the bar root by `angle`. Angle 0 gives the bar root
// itself, so slot 0 sits there; an arm of (100, 0) turned by a quarter circle ends at (0, 100)
// from the pivot. The depth stays the bar root's.
vmath::Vector3 TurnATBar::PointOnArc(float angle) const {
  if (gearPivot == nullptr || barRoot == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 pivot = gearPivot->translation.current;
  const vmath::Vector3 arm = barRoot->translation.current - pivot;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return pivot + vmath::Vector3(arm.x * c - arm.y * s, arm.x * s + arm.y * c, arm.z);
}

// A positive preview delay wins over the chara's own; a value of 0 means there is no preview. An
// icon without a chara can fall back on nothing but the stored preview value.
float TurnATBar::Icon::DisplayDelay() const {
  return previewDelay > 0.0f || chara == nullptr ? previewDelay : chara->atDelay;
}

// ---- The bar ----

TurnATBar::TurnATBar(vrx::ui::Layout* layout) : hudLayout(layout) {
  atbarItem = AtBarFind(layout != nullptr ? layout->root : nullptr, "atbar");
  barRoot = AtBarFind(atbarItem, "bar_root");
  vrx::ui::Item* gear = AtBarFind(atbarItem, "gear");
  gearPivot = AtBarFind(gear, "pivot");
  vrx::ui::Item* active = AtBarFind(atbarItem, "active");
  mainGears.gear = gearPivot;
  mainGears.partner = AtBarFind(atbarItem, "gear_sub");
  mainGears.gearToothAngle = kMainGearTooth;
  mainGears.partnerToothAngle = kMainPartnerTooth;
  activeGears.gear = AtBarFind(active, "gear");
  activeGears.partner = AtBarFind(active, "gear_sub");
  activeGears.gearToothAngle = kActiveGearTooth;
  activeGears.partnerToothAngle = kActivePartnerTooth;
  vrx::ui::Item* iconTemplate = AtBarFind(atbarItem, "icon_template");
  vrx::ui::Manager* uiManager = vrx::ui::Manager::GetInstance();
  for (Icon& icon : pool) {
    icon.bar = this;
    // Without a template the pool icons keep null items, which the icon methods check for, so
    // ordering goes on without pictures.
    if (iconTemplate == nullptr || uiManager == nullptr) continue;
    icon.root = uiManager->CloneItem(iconTemplate, true);
    if (icon.root == nullptr) continue;
    icon.bonusAttach = AtBarFind(icon.root, "bonus_attach");
    icon.face = AtBarFind(icon.root, "face");
    icon.base = AtBarFind(icon.root, "base");
    icon.ariaItem = AtBarFind(icon.root, "aria");
    icon.delayArrow = AtBarFind(icon.root, "delay_arrow");
    icon.arrowIn = AtBarFind(icon.delayArrow, "in");
    icon.arrowOut = AtBarFind(icon.delayArrow, "out");
    icon.delayItem = AtBarFind(icon.root, "delay");
    vrx::ui::Item* number = AtBarFind(icon.delayItem, "num");
    if (number != nullptr && number->GetTypeHash() == vrx::ui::kNumberTypeHash) {
      icon.delayNumberItem = static_cast<vrx::ui::Number*>(number);
    }
    if (vrx::ui::Item* pivot = AtBarFind(icon.delayArrow, "pivot")) {
      icon.arrowAnime = new ui::plugin::CursorMotion(kArrowBounce);
      pivot->AddPlugin(icon.arrowAnime);
    }
    // `atbarItem` cannot be null here, since the template was found beneath it.
    atbarItem->AddChild(icon.root, nullptr);
  }
  bonus = std::make_unique<TurnATBonus>(layout, barRoot, this);
  stateMachine.user = this;
  stateMachine.states[kStateAppearing] = &StateAppearing;
  stateMachine.states[kStateTurn] = &StateTurn;
  stateMachine.states[kStateTurnEnded] = &StateTurnEnded;
  stateMachine.states[kStateDisappearing] = &StateDisappearing;
  stateMachine.Reset(kStateHidden);
  // Hides the fresh clones and leaves the pool in the state NewIcon treats as free.
  for (Icon& icon : pool) icon.Reset();
}

TurnATBar::~TurnATBar() {
  // Gives the portrait references still held back to the cache.
  for (Icon& icon : pool) icon.DropFace();
}

// Leaves `fixedOrder` alone: SetupForBattle calls this first and reads the fixed order afterwards.
// Close is what clears it.
void TurnATBar::Reset() {
  for (Icon& icon : pool) icon.Reset();
  order.Clear();
  savedTargets.Clear();
  actor = nullptr;
  previewSkill = nullptr;
  inserted = false;
  mainGears.Reset();
  activeGears.Reset();
  activeGears.speedMode = true;
  activeGears.speed.Set(kActiveGearSpeed);
  bonus->ResetAll();
}

void TurnATBar::StateAppearing(TurnATBar* bar, float) {
  ui::GearPair& gears = bar->mainGears;
  if (bar->stateMachine.GetFramesInState() == 0) {
    const float target = gears.angle.target;
    const float count = static_cast<float>(bar->order.GetCount());
    // The gear is set back two teeth per icon and turns forward to where it was. Four icons give
    // eight teeth in 0.8; from five icons on the time stays at 1.
    gears.angle.Set(target - 2.0f * count * kMainGearTooth);
    gears.angle.Start(target, std::min(1.0f, 0.2f * count), vrx::kEasingQuadraticOut);
    if (bar->hudLayout != nullptr) {
      bar->hudLayout->PlayAnimationClip(kAtBarClip);
      bar->hudLayout->SetAnimationClipTime(kAtBarClip, 0.0f);
    }
    // The first frame only starts the motion; whether it has ended is asked from the next one on.
    return;
  }
  // A missing clip counts as stopped.
  const bool playing = bar->hudLayout != nullptr && bar->hudLayout->IsAnimationClipPlaying(kAtBarClip);
  if (!playing && gears.angle.IsFinished()) bar->stateMachine.ChangeState(kStateIdle);
}

void TurnATBar::StateTurn(TurnATBar* bar, float) {
  if (bar->actor != nullptr) bar->RefreshTargets();
}

void TurnATBar::TintTargets() {
  if (previewSkill == nullptr || actor == nullptr) return;
  const bool helps = (previewSkill->letters & kAtBarSkillHelpsSide) != 0;
  for (const TargetEntry& entry : actor->targets) {
    if (entry.chara == nullptr || entry.blocked != 0) continue;
    // Sides are told apart by being a monster or not, so an opposing target of a helping skill
    // still gets the opposing tint. Both the real icon and the ghost of a target are tinted.
    const bool sameSide = AtBarIsMonster(entry.chara) == AtBarIsMonster(actor);
    const vmath::Vector3& tint = helps && sameSide ? kAtBarTintSameSide : kAtBarTintOpposing;
    for (Icon* icon : order) {
      if (icon->chara != entry.chara) continue;
      icon->tint = tint;
      if (icon->face != nullptr) icon->face->specular.Set(tint);
    }
  }
}

void TurnATBar::RefreshTargets() {
  for (Icon* icon : order) icon->UpdateFaceShade();
  TintTargets();
  // While another chara's inserted turn stands in front, the preview is left as it is. The same
  // goes for an actor the player does not command.
  const bool otherInFront = inserted && !order.IsEmpty() && order[0]->chara != actor;
  const bool commanded = actor->IsPlayerSide(true) && !AtBarReserve(actor) && (actor->controlFlags & kAtBarAiControl) == 0;
  if (otherInFront || !commanded) return;
  bool changed = actor->targets.GetCount() != savedTargets.GetCount();
  for (const TargetEntry& entry : actor->targets) {
    // Order does not matter: saved A, B against current B, A is no change, while A, C is one. The
    // count check above catches a target that was dropped.
    changed = changed || std::find(savedTargets.begin(), savedTargets.end(), entry.chara) == savedTargets.end();
  }
  // Done on a change alone, because each preview lays the bar out again and restarts the icons'
  // moves.
  if (changed) PreviewDelay(previewSkill);
  savedTargets.Clear();
  for (const TargetEntry& entry : actor->targets) savedTargets.Add(entry.chara);
}

void TurnATBar::StateTurnEnded(TurnATBar* bar, float) {
  // The actor stays set until this state's first update, so OnTurnEnd can still sort the bar
  // around it.
  bar->actor = nullptr;
  bar->previewSkill = nullptr;
  bar->stateMachine.ChangeState(kStateIdle);
}

void TurnATBar::StateDisappearing(TurnATBar* bar, float) {
  if (bar->stateMachine.GetFramesInState() == 0) {
    if (bar->hudLayout != nullptr) bar->hudLayout->PlayAnimationClipReverse(kAtBarClip);
    return;
  }
  // Icons stay on display while the clip runs backwards; the reset waits until it has stopped.
  if (bar->hudLayout != nullptr && bar->hudLayout->IsAnimationClipPlaying(kAtBarClip)) return;
  bar->Reset();
  bar->stateMachine.ChangeState(kStateHidden);
}

void TurnATBar::Update(float dt) {
  stateMachine.Update(dt);
  // A hidden bar stands still altogether, including the clock that stamps inserted turns.
  if (stateMachine.GetCurrentState() == kStateHidden) return;
  bonus->Update(dt);
  mainGears.Update(dt);
  activeGears.Update(dt);
  for (uint32_t i = 0; i < order.GetCount();) {
    Icon* icon = order[i];
    icon->Update(dt);
    // Zero alpha alone is not enough: a new icon sliding in starts there too.
    if (icon->removal != kLive && icon->alpha.current <= 0.0f) {
      icon->Reset();
      order.Erase(order.GetData() + i);
      // After the erase the next icon sits at this index, so `i` must not advance.
      continue;
    }
    ++i;
  }
  time += dt;
}

// Appends the icon to `order` without giving it a slot; a Relayout has to follow. Returns null
// when the pool has nothing to offer, which callers must check.
TurnATBar::Icon* TurnATBar::NewIcon(Chara* chara) {
  Icon* icon = nullptr;
  for (Icon& candidate : pool) {
    // Visibility is tested as well because Close takes the charas away from icons that are still
    // on display.
    if (candidate.chara == nullptr && candidate.removal == kLive && !candidate.visible) {
      icon = &candidate;
      break;
    }
  }
  if (icon == nullptr) {
    for (Icon& candidate : pool) {
      if (candidate.chara == nullptr && candidate.removal == kRemoveAbandoned) {
        icon = &candidate;
        // The abandoned icon is still listed while it fades. It has to leave `order` first, or
        // adding it below would list it twice.
        DropIcon(icon);
        icon->Reset();
        break;
      }
    }
  }
  if (icon == nullptr) return nullptr;
  icon->Attach(chara);
  order.Add(icon);
  Manager::BattleLog(0, kLogAtBarIcons, static_cast<int>(order.GetCount()));
  return icon;
}

void TurnATBar::DropIcon(const Icon* icon) {
  // Runs backwards so that an erase does not shift entries still to be checked.
  for (uint32_t i = order.GetCount(); i-- > 0;) {
    if (order[i] == icon) order.Erase(order.GetData() + i);
  }
}

// First and last refer to the current `order`, so after a Relayout they mean nearest to and
// furthest from the front. A fresh icon is last until then.
TurnATBar::Icon* TurnATBar::FindIcon(const Chara* chara, int32_t mode) const {
  if (chara == nullptr) return nullptr;
  Icon* found = nullptr;
  Icon* actorsFirst = mode == kFindNotActorsFirst ? FindIcon(actor, kFindFirst) : nullptr;
  for (Icon* icon : order) {
    if (icon->chara != chara) continue;
    switch (mode) {
      case kFindFirst:
        return icon;
      case kFindLast:
        found = icon;
        break;
      case kFindNotActorsFirst:
        if (icon != actorsFirst) return icon;
        break;
      case kFindGhost:
        if (icon->IsGhost()) return icon;
        break;
      case kFindReal:
        if (!icon->IsGhost()) return icon;
        break;
      default:
        return nullptr;
    }
  }
  // When the actor's first icon is its sole one, it is returned after all. An actor with two icons
  // gets the second; another chara gets its first.
  if (mode == kFindNotActorsFirst && actorsFirst != nullptr && actorsFirst->chara == chara) return actorsFirst;
  return found;
}

namespace {

// Insertion sort that moves an icon ahead while `ahead(icon, before)` holds: equal keys keep
// their order.
template <typename Ahead>
void AtBarSort(vrx::FixedArray<TurnATBar::Icon*, TurnATBar::kMaxIcons>& order, Ahead ahead) {
  for (uint32_t i = 1; i < order.GetCount(); ++i) {
    TurnATBar::Icon* icon = order[i];
    uint32_t j = i;
    while (j > 0 && ahead(icon, order[j - 1])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = icon;
  }
}

bool AtBarInsertedTurn(const TurnATBar::Icon* icon) { return icon->chara != nullptr && icon->chara->insertedTurn != 0; }

bool AtBarMonster(const TurnATBar::Icon* icon) { return AtBarIsMonster(icon->chara); }

}  // namespace

// Sorts three times, each pass keeping the order of the one before among equals: by delay, by
// insert time, then monsters ahead among inserted turns. Removals must be marked before the call,
// since it also starts the fades.
void TurnATBar::Relayout(float duration, int32_t mode, bool allowPass) {
  const Chara* running = actor;
  auto key = [running](const Icon* icon) {
    // The running turn's icon gets -1, which puts it ahead even of a delay of 0. The actor's ghost
    // is sorted by its own delay.
    return icon->chara == running && running != nullptr && !icon->IsGhost() ? -1.0f : icon->DisplayDelay();
  };
  AtBarSort(order, [&key](const Icon* a, const Icon* b) { return key(a) < key(b); });
  auto insertKey = [](const Icon* icon) { return AtBarInsertedTurn(icon) ? icon->insertTime : kNoInsertTime; };
  AtBarSort(order, [&](const Icon* a, const Icon* b) {
    // Without `allowPass` an inserted icon stops behind the running chara's icon, and the
    // insertion sort then looks no further ahead.
    return insertKey(a) < insertKey(b) && (allowPass || b->chara != running || running == nullptr);
  });
  AtBarSort(order, [](const Icon* a, const Icon* b) {
    return AtBarInsertedTurn(a) && AtBarInsertedTurn(b) && AtBarMonster(a) && !AtBarMonster(b);
  });
  int32_t slot = 0;
  for (Icon* icon : order) {
    if (icon->removal != kLive) {
      // A plain reorder starts the fade of abandoned ghosts alone; other marked icons wait for a
      // turn end or an insert. Removed icons take no slot, so those behind them close up.
      if (icon->removal == kRemoveAbandoned || mode == kRelayoutTurnEnd || mode == kRelayoutInsert) icon->BeginRemove();
      continue;
    }
    if (mode == kRelayoutOpening) {
      // Places the icon 20 slots back, uncompressed and at once, then sends it to its slot. Slot 2
      // starts from slot 22 and waits 0.2, so the icons come in one after another.
      icon->SetSlot(slot + 20, false, 0.0f, vrx::kEasingLinear);
      icon->SetSlot(slot, true, duration, vrx::kEasingQuadraticOut);
      if (duration > 0.0f) icon->appearWait = 0.1f * static_cast<float>(slot);
    } else {
      icon->SetSlot(slot, true, duration, vrx::kEasingLinear);
    }
    ++slot;
  }
}

void TurnATBar::SetupForBattle() {
  Reset();
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr) {
    bonus->LoadWeights(manager->atBonusSetId);
    vrx::FixedArray<Chara*, Manager::kMaxCharas> listed;
    {
      plat::ScopedLock lock(manager->battleLock);
      // The list is copied under the lock, so the lock is not held while icons are made.
      listed = manager->charas;
    }
    // Has to come before the icons: Attach takes a snapshot of `atDelay`, and Relayout sorts by
    // it.
    for (Chara* chara : listed) GetFixedOrderDelay(chara->chrId, &chara->atDelay);
    for (Chara* chara : listed) {
      const Object* object = chara->GetObject();
      if ((object != nullptr && object->IsDead()) || AtBarReserve(chara)) continue;
      NewIcon(chara);
    }
  }
  Relayout(kOpeningTime, kRelayoutOpening, false);
  stateMachine.ChangeState(kStateAppearing);
}

// Brings the set of icons in line with who may hold a turn and reports whether anything changed.
// It does not lay out the bar, so new icons have no slot until the next Relayout.
bool TurnATBar::Refresh() {
  bool changed = false;
  for (Icon* icon : order) {
    if (icon->chara == nullptr || AtBarMayHoldTurn(icon->chara)) continue;
    icon->removal = kRemoveFade;
    icon->BeginRemove();
    changed = true;
  }
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return changed;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> listed;
  {
    plat::ScopedLock lock(manager->battleLock);
    listed = manager->charas;
  }
  for (Chara* chara : listed) {
    if (!AtBarMayHoldTurn(chara) || AtBarReserve(chara) || HasIcon(chara) || !AtBarRowTakesTurns(chara)) continue;
    if (Icon* icon = NewIcon(chara)) icon->isNew = true;
    changed = true;
  }
  return changed;
}

void TurnATBar::BeginTurn(Chara* chara) {
  // With nothing saved, the first RefreshTargets sees any target as a change and builds the
  // preview.
  savedTargets.Clear();
  actor = chara;
  Refresh();
  for (Icon& icon : pool) {
    // A ghost that outlived the last turn shows its chara's own delay from here on and so takes
    // over as the regular icon.
    icon.previewDelay = 0.0f;
    icon.isNew = false;
    if (icon.chara != nullptr) icon.delayAtTurnBegin = icon.chara->atDelay;
    icon.BeginRemove();
  }
  bonus->ApplyTurnBonuses(chara);
  stateMachine.ChangeState(kStateTurn);
}

void TurnATBar::MarkGhost(Icon* ghost, float delay) {
  ghost->previewDelay = delay;
  ghost->highlight = 1.0f;
  ghost->delayNumber = static_cast<int32_t>(ghost->DisplayDelay());
}

// Shows where `skill` would put the actor and its targets. It can be called again and again:
// ghosts on display are reused and move to their new place, and those no longer needed are
// withdrawn.
void TurnATBar::PreviewDelay(const datatable::SkillParam* skill) {
  previewSkill = skill;
  if (skill == nullptr || actor == nullptr) return;
  Icon* live = FindIcon(actor, kFindFirst);
  // An actor already charging a skill does not start another aria.
  bool aria = skill->driveTime != 0 && actor->chargedSkill == nullptr;
  bool instant = false;
  float delay = actor->ComputeDelay(skill, aria, false, &instant);
  // The fixed order replaces the computed delay, and `forced` keeps the recomputation below from
  // undoing that.
  const bool forced = GetFixedOrderDelay(actor->chrId, &delay);
  // An arts skill that turns out instant has no aria after all, so its delay is computed again as
  // a direct action.
  if (instant && skill->kind == Chara::kKindArts) {
    if (!forced) delay = actor->ComputeDelay(skill, false, false, nullptr);
    aria = false;
  }
  Icon* ghost = FindIcon(actor, kFindLast);
  // The last icon being the first means the actor has one icon and still needs a ghost.
  if (ghost == nullptr || ghost == live) {
    ghost = NewIcon(actor);
    if (ghost != nullptr) ghost->isNew = true;
  }
  if (live != nullptr) live->ShowArrow(false);
  // The no-aria flag hides the mark and so also keeps the bonuses on the live icon, but the delay
  // remains the one computed with the aria.
  const int32_t ariaType =
      !aria || (actor->actionFlags & kAtBarNoAria) != 0 ? 0 : (skill->kind == Chara::kKindArts ? 1 : 2);
  if (ghost != nullptr) {
    ghost->SetAria(ariaType);
    ghost->ShowArrow(true);
    MarkGhost(ghost, delay);
    // An instant turn keeps its bonuses; one that charges takes them along to where it lands.
    if (ariaType == 0) {
      bonus->MoveBonuses(ghost, live, false);
    } else {
      bonus->MoveBonuses(live, ghost, false);
    }
  }
  vrx::FixedArray<const Icon*, kMaxIcons> previewed;
  PreviewTargets(skill, previewed);
  for (Icon* icon : order) {
    if (icon->chara == actor || icon->chara == nullptr) continue;
    if (std::find(previewed.begin(), previewed.end(), icon) != previewed.end()) continue;
    icon->HideArrow();
    if (!icon->IsGhost()) continue;
    // The bonuses go back to the real icon before the ghost is given up; otherwise they would stay
    // attached to an icon about to leave.
    bonus->MoveBonuses(icon, FindIcon(icon->chara, kFindReal), true);
    icon->removal = kRemoveAbandoned;
  }
  Relayout(kMoveTime, kRelayoutReorder, false);
}

// Collects in `previewed` the icons of targets whose turn would move. PreviewDelay clears the
// arrows and ghosts of everyone else but the actor.
void TurnATBar::PreviewTargets(const datatable::SkillParam* skill, vrx::FixedArray<const Icon*, kMaxIcons>& previewed) {
  bool zeroDelay = false;
  for (const datatable::SkillEffect& effect : skill->effects) zeroDelay = zeroDelay || effect.id == kAtBarZeroDelayEffect;
  for (const TargetEntry& entry : actor->targets) {
    Chara* target = entry.chara;
    const Object* object = target != nullptr ? target->GetObject() : nullptr;
    if (object == nullptr) continue;
    const float predicted = object->PredictDelay(skill);
    // A target at 20 with a prediction of 35 gets a ghost at 35. With a prediction of 20 it is
    // skipped, so a ghost from an earlier preview gets withdrawn.
    if (std::fabs(predicted - target->atDelay) <= kAtBarEpsilon) continue;
    Icon* ghost = FindIcon(target, kFindGhost);
    if (ghost == nullptr) {
      ghost = NewIcon(target);
      if (ghost == nullptr) continue;
      ghost->isNew = true;
      // The ghost carries the mark of the skill its chara is already charging.
      if (target->chargedSkill != nullptr) ghost->SetAria(target->chargedSkill->kind == Chara::kKindArts ? 1 : 2);
    }
    ghost->ShowArrow(true);
    MarkGhost(ghost, predicted);
    previewed.Add(ghost);
    Icon* real = FindIcon(target, kFindReal);
    if (real == nullptr) continue;
    // A turn brought to the front takes its bonuses along; for other changes they stay on the real
    // icon.
    if (zeroDelay) bonus->MoveBonuses(real, ghost, target != actor);
    real->ShowArrow(false);
    previewed.Add(real);
  }
}

// Measures the actor's delay without a skill. `chara` serves to tell a running icon from a ghost:
// if the actor's last icon is the chara's first, a new one is needed.
void TurnATBar::PreviewPlainTurn(Chara* chara) {
  if (actor == nullptr) return;
  float delay = actor->ComputeDelay(nullptr, false, false, nullptr);
  GetFixedOrderDelay(actor->chrId, &delay);
  Icon* ghost = FindIcon(actor, kFindLast);
  if (ghost == nullptr || ghost == FindIcon(chara, kFindFirst)) ghost = NewIcon(actor);
  if (ghost == nullptr) return;
  ghost->previewDelay = delay;
  // Set on a reused ghost too, so it makes its entry again at the new place instead of moving
  // there.
  ghost->isNew = true;
  Relayout(kMoveTime, kRelayoutReorder, false);
}

// Gives `chara` an extra turn near the front. With `allowPass` it may overtake the running turn,
// and all of the chara's icons and the actor's ghosts give way. Without it one icon is replaced,
// preferably not the running turn's. The marks take effect in the Relayout at the end.
void TurnATBar::InsertTurn(Chara* chara, bool allowPass) {
  if (chara == nullptr) return;
  Icon* old = FindIcon(chara, kFindFirst);
  Icon* marked = nullptr;
  if (allowPass) {
    for (Icon* icon : order) {
      if (icon->chara == chara || (icon->chara == actor && actor != nullptr && icon->IsGhost())) {
        icon->removal = kRemoveFade;
      }
      icon->HideArrow();
    }
  } else if ((marked = FindIcon(chara, kFindNotActorsFirst)) != nullptr) {
    marked->removal = kRemoveFade;
  }
  Icon* turn = NewIcon(chara);
  inserted = true;
  if (turn == nullptr) return;
  turn->isNew = true;
  turn->isInserted = true;
  // Of several inserted turns, the one with the earlier stamp goes ahead.
  turn->insertTime = time;
  // When the actor itself is inserted without passing, `old` is its first icon, the running
  // turn's, and is not the source here; the bonuses of the icon being replaced move in the next
  // step.
  if (allowPass || chara != actor) bonus->MoveBonuses(old, turn, false);
  if (!allowPass) bonus->MoveBonuses(marked, turn, false);
  chara->atDelay = 0.0f;
  chara->insertedTurn = 1;
  chara->insertedTurnPass = allowPass ? 1 : 0;
  if (chara->chargedSkill != nullptr) {
    const int32_t state = chara->GetState();
    const bool keepsState = state == Chara::kStateWaitInsertQueue || state == Chara::kStateBraveAttack ||
                            state == Chara::kStateBraveAttackWait ||
                            (state >= Chara::kStateSupportAbility && state <= kAtBarLastInsertState);
    // The insert cancels a skill being charged. The first argument is false in the states listed
    // above, which the chara keeps, and true in others.
    chara->CancelAria(!keepsState, 0);
  }
  Relayout(kMoveTime, kRelayoutInsert, allowPass);
}

// Settles the turn in a fixed order: mark the icons to remove, hand over bonuses, then lay out the
// bar, which starts the removals. `actor` must still be set, as the checks compare against it.
void TurnATBar::OnTurnEnd(Chara* chara) {
  // Each finished turn uses up the first entry, whoever acted; a chara third in the list now gets
  // two steps instead of three.
  if (!fixedOrder.IsEmpty()) fixedOrder.Erase(fixedOrder.GetData());
  Icon* live = FindIcon(chara, kFindReal);
  bool newBonus = true;
  if (actor != nullptr) {
    if (live != nullptr) live->removal = kRemoveFront;
    if (chara != nullptr) {
      // A turn that ends at delay 0, with a skill being charged or as an inserted one brings no
      // new bonus.
      newBonus = chara->atDelay != 0.0f && actor->chargedSkill == nullptr && chara->insertedTurn == 0;
      bonus->StepAtTurnEnd(chara, live);
    }
  }
  for (Icon* icon : order) {
    icon->HideArrow();
    if (icon->chara == nullptr) continue;
    if (!AtBarMayHoldTurn(icon->chara)) {
      // The steal comes before the reset, which would leave nothing to take. It needs a hit by the
      // actor during this turn.
      if (AtBarHitByThisTurn(icon->chara, actor)) bonus->Steal(icon->chara, actor, false);
      bonus->ResetCharaBonuses(icon->chara);
      icon->removal = kRemoveFade;
      continue;
    }
    if (icon == live) continue;
    const Icon* ghost = FindIcon(icon->chara, kFindGhost);
    if (ghost != nullptr) {
      // Tells whether the preview came true. Begun at 20 and now at 35, the real icon goes and the
      // ghost stays; still at 20, the ghost goes.
      const bool changed = std::fabs(icon->chara->atDelay - icon->delayAtTurnBegin) > kAtBarEpsilon;
      if (changed && !icon->IsGhost()) icon->removal = kRemoveFade;
      if (!changed && icon->IsGhost()) icon->removal = kRemoveFade;
    }
    if (icon->chara->IsStunned()) {
      Chara* thief = AtBarStunThief(icon->chara);
      if (thief == nullptr) thief = chara;
      bonus->Steal(icon->chara, thief, HasIcon(thief));
    }
  }
  if (chara != nullptr && (chara->actionFlags & kAtBarStoleBonus) != 0) {
    // Cleared here so that the steal stands in for the bonus of this one turn only.
    chara->actionFlags &= ~kAtBarStoleBonus;
  } else if (newBonus) {
    bonus->OnTurnEnd(chara);
  }
  // Counted from the target rather than the current angle, so a turn that cuts into a running
  // motion still ends on whole teeth.
  mainGears.angle.Start(mainGears.angle.target + kTurnEndTeeth * kMainGearTooth, kOpeningTime, vrx::kEasingCosineInOut);
  Relayout(kOpeningTime, kRelayoutTurnEnd, false);
  inserted = false;
  stateMachine.ChangeState(kStateTurnEnded);
}

// Takes the icons off at once, without a fade, so that no icon keeps a pointer to the chara.
void TurnATBar::RemoveChara(const Chara* chara) {
  if (chara == nullptr) return;
  for (uint32_t i = order.GetCount(); i-- > 0;) {
    if (order[i]->chara != chara) continue;
    order[i]->Reset();
    order.Erase(order.GetData() + i);
  }
  // A chara leaving the battle takes its bonuses with it: none may point at it afterwards.
  bonus->ResetCharaBonuses(chara);
  if (actor == chara) actor = nullptr;
  if (previewSkill != nullptr && previewSkill->chrId == chara->chrId) previewSkill = nullptr;
}

// With `clear` the icons give up their portrait reference; a later call without it takes the
// actor's current portrait.
void TurnATBar::RefreshFace(const Chara* chara, bool clear) {
  if (chara == nullptr) return;
  for (Icon* icon : order) {
    if (icon->chara != chara) continue;
    if (clear) {
      icon->DropFace();
    } else {
      icon->SetFace();
    }
  }
}

void TurnATBar::RefreshFaceShades() {
  // Leaving the turn state stops RefreshTargets, which would otherwise put the target tints back
  // on the next update.
  stateMachine.ChangeState(kStateIdle);
  for (Icon* icon : order) icon->UpdateFaceShade();
}

void TurnATBar::Close() {
  actor = nullptr;
  inserted = false;
  fixedOrder.Clear();
  // Drops the chara pointers right away, while the icons themselves stay visible until the closing
  // clip has ended.
  for (Icon& icon : pool) icon.chara = nullptr;
  stateMachine.Reset(kStateDisappearing);
}

// Tells how much to add to the chara's delay to land just behind the next real turn: half the gap
// to the one after, at most 1. From 10 with turns at 20 and 21 it is 20.5 - 10 = 10.5; with 20 and
// 30 it is 11. Later turns with the same delay as the next are passed over. Without a next turn
// the result is 0.
float TurnATBar::GetDelayBehindNextTurn(const Chara* chara) const {
  const Icon* own = FindIcon(chara, kFindReal);
  if (own == nullptr) return 0.0f;
  uint32_t i = 0;
  while (order[i] != own) ++i;
  const Icon* next = nullptr;
  for (++i; i < order.GetCount(); ++i) {
    const Icon* icon = order[i];
    if (icon->IsGhost()) continue;
    if (next == nullptr) {
      next = icon;
    } else if (icon->DisplayDelay() > next->DisplayDelay()) {
      return next->DisplayDelay() + std::min(1.0f, (icon->DisplayDelay() - next->DisplayDelay()) * 0.5f) -
             chara->atDelay;
    }
  }
  return next != nullptr ? next->DisplayDelay() + 1.0f - chara->atDelay : 0.0f;
}

}  // namespace tenvo::battle
