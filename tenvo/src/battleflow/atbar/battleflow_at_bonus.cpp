/*
 * Keeps the bonuses that ride on the turns of the AT bar, from the random draw to the moment they
 * are applied, stolen, merged or lost. Each side has one waiting bonus: DrawPending fills that
 * slot, and OnTurnEnd hands it to the next turn of the chara whose turn ended and draws the
 * following one. A held bonus is tied to a chara and to one icon of the bar, and both links must
 * change together when it moves. The logic marks a bonus as used, while Update plays its motion
 * and gives the icon back to the fixed pool. Every bonus lives in that pool, so the waiting slots
 * and merge targets are plain pointers into it.
 */
#include "battleflow/atbar/battleflow_at_bonus.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_passive_effect.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {
namespace {

constexpr float kBonusPi = 3.14159265f;
constexpr float kBonusDegree = kBonusPi / 180.0f;
constexpr float kBonusEpsilon = 1.1920929e-7f;
// The effects of the HP, EP and CP bonuses at the holder's "Center_Point".
constexpr uint32_t kBonusEffectIds[] = {262, 263, 264};
// Actor chara flags under which no bonus effect plays.
constexpr uint32_t kBonusNoEffectFlags = 0x1 | 0x2;
// Chara flag of a party member that takes no part.
constexpr uint32_t kBonusLeftOut = 0x1;
// The first bonuses of a turn never number more.
constexpr uint32_t kBonusMaxQueried = 6;
// Bounds the loop in OnTurnEnd that keeps drawing for a chara: a draw may give kind 0 any number
// of times, so without a limit the loop might not end.
constexpr int32_t kBonusMaxPendingTries = 100;

const datatable::BattleSysTable* BonusTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetBattleSysTable() : nullptr;
}

// Kind 0 means no bonus and has no row here. The upper bound matters because the key is narrowed
// to eight bits: 257 would otherwise find the row of kind 1.
const datatable::ATBonusParam* BonusRow(int32_t kind) {
  const datatable::BattleSysTable* table = BonusTable();
  if (table == nullptr || kind <= 0 || kind > 0xFF) return nullptr;
  return table->FindATBonus(static_cast<uint8_t>(kind));
}

// How kind a stands to kind b, as Combine reads it: 10 for a pair that upgrades, 1 when a replaces
// b, -1 when b stays, anything else for kinds that can sit side by side. Without a table, equal
// kinds give 10 and different ones 0.
int32_t BonusCompare(int32_t a, int32_t b) {
  const datatable::BattleSysTable* table = BonusTable();
  if (table == nullptr) return a == b ? 10 : 0;
  return table->CompareATBonus(a, b);
}

bool BonusPlayerSide(const Chara* chara) { return chara != nullptr && chara->IsPlayerSide(true); }

const char* BonusCharaName(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr ? chara->actor->GetDisplayName() : "";
}

// The boost of passive effect 1073 over the party members that take part.
int32_t BonusPartyBoost() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return 0;
  const Object* members[Manager::kMaxCharas];
  uint32_t count = 0;
  // Held until the function returns, so the object pointers gathered below are also read by the
  // boost calculation under the same lock.
  plat::ScopedLock lock(manager->battleLock);
  for (const Chara* chara : manager->charas) {
    const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
    if (object == nullptr || chara->actor == nullptr || (chara->actionFlags & kBonusLeftOut) != 0) continue;
    const uint32_t kind = chara->actor->kind;
    if (kind != chara::kCharaKindPlayer && kind != chara::kCharaKindPartyMember) continue;
    members[count++] = object;
  }
  return PassiveEffect::GetPartyATBonusBoost(members, count);
}

// The type hash is checked before the cast, so an item of another type gives null like a missing
// one, and callers have a single case to test.
vrx::ui::Sprite* BonusSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                               : nullptr;
}

}  // namespace

// ---- Bonus icons ----

void TurnATBonus::BonusIcon::Reset() {
  // The items are put back to neutral as well as hidden, because an apply animation leaves the
  // icon shrunk, raised, turned and transparent, and the next bonus reuses the same clone.
  if (root != nullptr) {
    root->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    root->SetHidden(true);
  }
  if (icon != nullptr) {
    icon->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    icon->StartRotationZ(0.0f, 0.0f, vrx::kEasingLinear);
    icon->alpha.Set(1.0f);
    icon->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    icon->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  }
  if (bright != nullptr) {
    bright->SetHidden(true);
    bright->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    bright->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    bright->alpha.Set(0.0f);
  }
  chara = nullptr;
  barIcon = nullptr;
  mergeTarget = nullptr;
  kind = 0;
  flags = 0;
  slideX.Set(0.0f);
  spin.Set(0.0f);
  applyState = kApplyIdle;
  iconScale = 1.0f;
}

// The icon starts 30 to the side and slides in while it fades in. The offset takes effect through
// GetTargetPosition and the fade through Update; the root is made transparent here so that it does
// not show before the first Update.
void TurnATBonus::BonusIcon::StartEntry() {
  if (root != nullptr) root->alpha.Set(0.0f);
  slideX.Set(30.0f);
  slideX.Start(0.0f, 0.2f, vrx::kEasingQuadraticOut);
  fadeIn.Set(0.0f);
  fadeIn.Start(1.0f, 0.2f, vrx::kEasingLinear);
}

void TurnATBonus::BonusIcon::RefreshIconCell() {
  const datatable::ATBonusParam* row = BonusRow(kind);
  vrx::ui::Sprite* sprite = BonusSprite(icon);
  if (row == nullptr || sprite == nullptr) return;
  // The icon sheet has 8 cells a row: cell 10 lies in column 2 of row 1 (10 % 8 and 10 / 8).
  sprite->textureScroll.Set(
      vrx::Vector2(static_cast<float>(row->iconCell % 8), static_cast<float>(row->iconCell / 8)));
}

// First step of the apply animation: the bright copy takes the icon's cell and shrinks from three
// times the size onto it while fading in. Update carries on from kApplyFlash once that scaling has
// finished.
void TurnATBonus::BonusIcon::StartApply() {
  vrx::ui::Sprite* from = BonusSprite(icon);
  vrx::ui::Sprite* to = BonusSprite(bright);
  if (from != nullptr && to != nullptr) to->textureScroll.Set(from->textureScroll.current);
  if (bright != nullptr) {
    bright->SetHidden(false);
    bright->specular.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    bright->scale.Set(vmath::Vector3(3.0f, 3.0f, 3.0f));
    bright->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.2f, vrx::kEasingQuadraticIn);
    bright->alpha.Set(0.0f);
    bright->alpha.Start(1.0f, 0.2f, vrx::kEasingQuadraticOut);
  }
  applyState = kApplyFlash;
}

// The place of this icon in its turn's row, in world coordinates. It counts the bonuses of the
// same turn that come earlier in the pool, so pool order is display order: with two unrelated ones
// before it, the icon sits two spacings from the attach point.
vmath::Vector3 TurnATBonus::BonusIcon::GetTargetPosition(int32_t* index) const {
  int32_t before = 0;
  if (owner != nullptr) {
    for (const BonusIcon& other : owner->icons) {
      if (&other == this) break;
      if (other.barIcon != barIcon || other.kind == 0) continue;
      // A kind that combines with this one ends the count, so this icon gets the same place as
      // that one instead of a place behind it.
      if (BonusCompare(kind, other.kind) != 0) break;
      ++before;
    }
  }
  if (index != nullptr) *index = before;
  float spacing = kSpacing;
  vmath::Vector3 attach(0.0f, 0.0f, 0.0f);
  if (barIcon != nullptr) {
    if (barIcon->angle.target >= 0.0f) {
      // The row spreads out while its turn rolls to the front. The extra spacing grows from
      // nothing at -2 degrees to kFrontSpread at 0; at -1 degree it is half of it.
      spacing += kFrontSpread * std::clamp((barIcon->angle.current + 2.0f * kBonusDegree) / (2.0f * kBonusDegree), 0.0f, 1.0f);
    }
    if (barIcon->bonusAttach != nullptr) attach = barIcon->bonusAttach->worldMatrix.GetTranslation();
  }
  return vmath::Vector3(static_cast<float>(before) * spacing + slideX.current + attach.x, attach.y, attach.z);
}

void TurnATBonus::BonusIcon::Update(float dt) {
  // A bonus can be attached without an icon, so the chara's first icon is looked up here until
  // there is one. A waiting bonus has no chara either and stops at the check below.
  if (chara != nullptr && barIcon == nullptr && owner != nullptr && owner->bar != nullptr) {
    barIcon = owner->bar->FindIcon(chara, TurnATBar::kFindFirst);
  }
  if (barIcon == nullptr) return;
  slideX.Update(dt);
  fadeIn.Update(dt);
  int32_t index = 0;
  const vmath::Vector3 target = GetTargetPosition(&index);
  // At rest the bonus is set onto its place every frame, so it follows the turning bar without
  // lag. During a move the else branch renews the target instead, because the destination may
  // itself be moving.
  if (position.IsFinished()) {
    position.Set(target);
    if (mergeTarget != nullptr) {
      BonusIcon* merged = mergeTarget;
      // Steal has already changed the kind of the merge target; its picture changes only now, when
      // the stolen bonus arrives. The target then pops from double size, and this icon goes back
      // to the pool, hence the return.
      merged->RefreshIconCell();
      if (merged->root != nullptr) {
        merged->root->scale.Set(vmath::Vector3(2.0f, 2.0f, 2.0f));
        merged->root->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.5f, vrx::kEasingQuadraticOut);
      }
      Reset();
      return;
    }
  } else {
    position.target = target;
    position.Update(dt);
  }
  // The apply animation runs flash, spin, fly, done. While it lasts, the scale and the fade along
  // the arc in the else branch are left alone, since they would fight its own tweens.
  if (applyState != kApplyIdle) {
    spin.Update(dt);
    // The angle comes from the spin tween each frame, so the item's rotation gets no duration of
    // its own. The 6 pi set below make three full turns.
    if (icon != nullptr) icon->StartRotationZ(spin.current, 0.0f, vrx::kEasingLinear);
    switch (applyState) {
      case kApplyFlash:
        if (bright == nullptr || bright->scale.IsFinished()) {
          if (bright != nullptr) bright->alpha.Start(0.0f, 0.5f, vrx::kEasingQuadraticOut);
          spin.Start(6.0f * kBonusPi, 0.5f, vrx::kEasingQuadraticIn);
          applyState = kApplySpin;
        }
        break;
      case kApplySpin:
        // The icon flies off once a tenth of the bright copy's fade has passed, so the two motions
        // overlap. A missing copy or a fade without duration lets it leave at once.
        if (bright == nullptr || bright->alpha.duration <= 0.0f || bright->alpha.elapsed > 0.1f * bright->alpha.duration) {
          if (icon != nullptr) {
            icon->StartScale(vmath::Vector3(0.2f, 0.2f, 0.2f), 0.5f, vrx::kEasingQuadraticOut);
            icon->specular.Start(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.5f, vrx::kEasingLinear);
            icon->StartTranslation(vmath::Vector3(0.0f, -100.0f, 0.0f), 0.5f, vrx::kEasingQuadraticIn);
            icon->alpha.Start(0.0f, 0.5f, vrx::kEasingQuadraticIn);
          }
          applyState = icon == nullptr || icon->alpha.IsFinished() ? kApplyDone : kApplyFly;
        }
        break;
      case kApplyFly:
        if (icon == nullptr || icon->alpha.IsFinished()) applyState = kApplyDone;
        break;
      default:
        break;
    }
  } else {
    // Full size for every bonus of the front turn and for the first one of any other turn; the
    // rest are shown at 0.8. The last scale is remembered so that the tween starts on a change and
    // is not restarted each frame.
    const float scale = barIcon->angle.target >= 0.0f || index == 0 ? 1.0f : 0.8f;
    if (std::fabs(scale - iconScale) > kBonusEpsilon) {
      iconScale = scale;
      if (icon != nullptr) icon->StartScale(vmath::Vector3(scale, scale, scale), 0.2f, vrx::kEasingLinear);
    }
    if (root != nullptr) {
      // Fades the bonus out where the bar's slots begin to pile up: hidden at -14.2 degrees and
      // below, half shown at -14.1, full from -14.0. The bar icon's own fade and the entry fade
      // multiply with it.
      const float reach = std::clamp((barIcon->angle.current + 14.2f * kBonusDegree) / (0.2f * kBonusDegree), 0.0f, 1.0f);
      root->alpha.Set(reach * barIcon->alpha.current * fadeIn.current);
    }
  }
  // Each place in the row has its own depth band of 100, and the bright copy stays 1 from its
  // icon: the second bonus gets 7200 and 7201.
  if (icon != nullptr) icon->depthOffset = 7300.0f - 100.0f * static_cast<float>(index);
  if (bright != nullptr) bright->depthOffset = 7301.0f - 100.0f * static_cast<float>(index);
  if (root != nullptr) {
    // The position is tracked in world coordinates because it starts from the attach point's world
    // matrix, while the root's translation is relative to its parent; the parent's world position
    // is therefore taken off.
    const vmath::Vector3 base =
        root->parent != nullptr ? root->parent->worldMatrix.GetTranslation() : vmath::Vector3(0.0f, 0.0f, 0.0f);
    root->translation.Set(position.current - base);
  }
}

// ---- The bonus part ----

TurnATBonus::TurnATBonus(vrx::ui::Layout* layout, vrx::ui::Item* barRoot, TurnATBar* owner)
    : hudLayout(layout), parent(barRoot), bar(owner) {
  vrx::ui::Item* templateItem =
      layout != nullptr && layout->root != nullptr ? layout->root->Find("at_bonus", vrx::ui::kFindWholeTree, false) : nullptr;
  if (templateItem != nullptr) templateItem->SetHidden(true);
  vrx::ui::Manager* uiManager = vrx::ui::Manager::GetInstance();
  for (BonusIcon& bonus : icons) {
    // Set before the guard, because the pool also keeps the bonuses when there is no layout. The
    // item pointers then stay null, which is why they are tested wherever they are used.
    bonus.owner = this;
    if (templateItem == nullptr || uiManager == nullptr || barRoot == nullptr) continue;
    bonus.root = uiManager->CloneItem(templateItem, true);
    if (bonus.root == nullptr) continue;
    bonus.root->SetHidden(true);
    barRoot->AddChild(bonus.root, nullptr);
    bonus.icon = bonus.root->Find("icon", vrx::ui::kFindWholeTree, false);
    bonus.bright = bonus.root->Find("icon_bright", vrx::ui::kFindWholeTree, false);
  }
  ResetAll();
}

// The waiting slots point into the pool, so they must be cleared together with it; a slot left set
// would name an icon that FindFree can hand out again.
void TurnATBonus::ResetAll() {
  active = false;
  allyWeights = {};
  enemyWeights = {};
  for (BonusIcon& bonus : icons) bonus.Reset();
  pendingAlly = nullptr;
  pendingEnemy = nullptr;
}

// Both sets are cleared first and again after a failed lookup. With all weights at zero, Draw
// gives kind 0, so a missing set means no bonuses.
void TurnATBonus::LoadWeights(int32_t setId) {
  const datatable::BattleSysTable* table = BonusTable();
  allyWeights = {};
  enemyWeights = {};
  if (table == nullptr) return;
  if (!table->FindATBonusSet(&allyWeights, setId, true)) allyWeights = {};
  if (!table->FindATBonusSet(&enemyWeights, setId, false)) enemyWeights = {};
}

// Weighted draw of a kind, 0 for none. The kinds share the range from 0 to the total, the highest
// kind at the top. With weights 70, 20 and 10 for kinds 0, 1 and 2, a number from 90 up gives 2,
// 70 to 89 gives 1, and anything lower gives 0.
int32_t TurnATBonus::Draw(bool playerSide) {
  const uint32_t boost = static_cast<uint32_t>(std::max(0, BonusPartyBoost()));
  const datatable::ATBonusSet& set = playerSide ? allyWeights : enemyWeights;
  uint32_t weights[kDrawnKinds] = {};
  bool rows[kDrawnKinds] = {};
  uint32_t total = 0;
  for (int32_t i = 0; i < kDrawnKinds; ++i) {
    rows[i] = i == 0 || BonusRow(i) != nullptr;
    if (!rows[i]) continue;
    weights[i] = set.values[i];
    // The boost raises the real kinds but not kind 0, so a larger boost makes an empty draw rarer.
    // It is whole-number arithmetic: a weight of 10 with a boost of 25 becomes 12.
    if (i >= 1) weights[i] += weights[i] * boost / 100;
    total += weights[i];
  }
  Manager* manager = Manager::GetInstance();
  // The total is widened before 1 is added, so the divisor cannot wrap to zero. Without a battle
  // manager the number is 0, which picks the lowest kind that has a weight.
  const uint32_t d = manager != nullptr ? static_cast<uint32_t>(manager->Draw() % (uint64_t{total} + 1)) : 0;
  int32_t kind = 0;
  uint32_t s = total;
  for (int32_t i = kDrawnKinds - 1; i >= 0; --i) {
    if (!rows[i]) continue;
    s -= weights[i];
    if (weights[i] != 0 && d >= s) {
      kind = i;
      break;
    }
  }
  Manager::BattleLog(0, playerSide ? kLogAtBonusDrawAlly : kLogAtBonusDrawEnemy, kind, GetKindName(kind),
                     static_cast<int>(d));
  return kind;
}

TurnATBonus::BonusIcon* TurnATBonus::FindFree() {
  for (BonusIcon& bonus : icons) {
    if (bonus.IsFree()) return &bonus;
  }
  return nullptr;
}

// Expects an icon fresh from the pool or the waiting one, since the apply state and merge target
// are not cleared here. The scale is set to 1 because a waiting bonus may still be growing from 0.
void TurnATBonus::Attach(BonusIcon* bonus, Chara* chara, TurnATBar::Icon* barIcon, int32_t kind) {
  bonus->kind = kind;
  bonus->chara = chara;
  bonus->barIcon = barIcon;
  bonus->flags = 0;
  if (bonus->root != nullptr) {
    bonus->root->SetHidden(false);
    bonus->root->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  }
  bonus->RefreshIconCell();
  bonus->StartEntry();
}

// A used bonus that has not been reset yet still counts, so its chara gets no new one from
// AttachNewBonus until it is gone.
bool TurnATBonus::HoldsBonus(const Chara* chara) const {
  for (const BonusIcon& bonus : icons) {
    if (bonus.chara == chara && bonus.kind != 0) return true;
  }
  return false;
}

void TurnATBonus::AttachNewBonus(Chara* chara, TurnATBar::Icon* barIcon) {
  if (chara == nullptr || barIcon == nullptr || (chara->actionFlags & kCharaNoBonus) != 0 || HoldsBonus(chara)) return;
  BonusIcon* bonus = FindFree();
  // Drawn before the free icon is checked, so a full pool uses up a random number just as a
  // successful draw does.
  const int32_t kind = Draw(BonusPlayerSide(chara));
  if (bonus == nullptr || kind == 0) return;
  Attach(bonus, chara, barIcon, kind);
}

void TurnATBonus::DrawPending(bool playerSide) {
  // A reference to the side's slot, so the assignment at the end fills it. A draw of kind 0 leaves
  // it empty, and the next call draws again.
  BonusIcon*& pending = Pending(playerSide);
  if (pending != nullptr) return;
  BonusIcon* bonus = FindFree();
  const int32_t kind = Draw(playerSide);
  if (bonus == nullptr || kind == 0) return;
  bonus->kind = kind;
  bonus->chara = nullptr;
  bonus->flags = 0;
  if (bonus->root != nullptr) {
    bonus->root->SetHidden(false);
    bonus->root->alpha.Set(0.0f);
    bonus->root->scale.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    bonus->root->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.5f, vrx::kEasingQuadraticOut);
  }
  bonus->RefreshIconCell();
  pending = bonus;
}

// Applies the recoveries the chara holds. Bonuses with other effects are skipped and stay unused;
// their values are read through GetBonusValue.
void TurnATBonus::ApplyTurnBonuses(Chara* chara) {
  Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status == nullptr) return;
  const bool playerSide = BonusPlayerSide(chara);
  int32_t lastEffect = 0;
  for (BonusIcon& bonus : icons) {
    if (bonus.chara != chara || bonus.IsUsed()) continue;
    const datatable::ATBonusParam* row = BonusRow(bonus.kind);
    if (row == nullptr || row->effect < kEffectHp || row->effect > kEffectCp) continue;
    const int32_t value = playerSide ? row->playerValue : row->enemyValue;
    DamageResult result;
    switch (row->effect) {
      case kEffectHp:
        result.kind = DamageResult::kKindHpRecovery;
        // HP and EP values are percentages of the maximum: 10 with 2500 max HP restores 250. The
        // CP value further down is added as it stands.
        result.value = static_cast<int32_t>(static_cast<float>(value) * static_cast<float>(status->maxHp) / 100.0f);
        object->AddHP(result.value, false);
        break;
      case kEffectEp:
        result.kind = DamageResult::kKindEpRecovery;
        result.value = static_cast<int32_t>(static_cast<float>(value) * static_cast<float>(status->maxEp) / 100.0f);
        object->AddEP(result.value);
        break;
      default:
        result.kind = DamageResult::kKindCpRecovery;
        result.value = value;
        object->AddCP(result.value);
        break;
    }
    object->AddResult(result, nullptr);
    // Marking it used keeps a second call from applying it again, and keeps it from being stolen.
    // The icon stays in the pool until its animation is done.
    bonus.flags |= kUsed;
    bonus.StartApply();
    lastEffect = row->effect;
  }
  chara::Actor* actor = chara->actor;
  if (lastEffect == 0 || actor == nullptr || (actor->charaFlags & kBonusNoEffectFlags) != 0) return;
  if (actor->centerPointNode == nullptr) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->effects == nullptr) return;
  // With several recoveries in one call, one effect plays, that of the last bonus applied. The
  // range check above keeps the index inside the table of ids.
  const int32_t key = field->effects->PlayAuto(kBonusEffectIds[lastEffect - kEffectHp], nullptr, 0, 0.0f);
  if (key < 0) return;
  field->effects->SetTransform(key, vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Quat::Identity(),
                               vmath::Vector3(1.0f, 1.0f, 1.0f), nullptr, nullptr, 0, true);
  field->effects->AttachNode(key, actor->modelInstance, actor->centerPointNode, actor, 0, true);
}

// Returns a pointer into the table so that a value of 0 differs from no bonus, which is null.
// Nothing is found while the part is inactive, the state OnTurnEnd leaves behind.
const int32_t* TurnATBonus::GetBonusValue(const Chara* chara, int32_t effect) const {
  if (!active || chara == nullptr) return nullptr;
  const TurnATBar::Icon* first = bar != nullptr ? bar->FindIcon(chara, TurnATBar::kFindFirst) : nullptr;
  const bool playerSide = BonusPlayerSide(chara);
  uint32_t seen = 0;
  for (const BonusIcon& bonus : icons) {
    if (bonus.chara != chara || bonus.kind == 0) continue;
    // Bonuses on the chara's later turns do not count yet. When the chara has no icon on the bar,
    // this filter is dropped and whatever it holds counts.
    if (first != nullptr && bonus.barIcon != first) continue;
    if (++seen > kBonusMaxQueried) break;
    const datatable::ATBonusParam* row = BonusRow(bonus.kind);
    if (row != nullptr && row->effect == effect) return playerSide ? &row->playerValue : &row->enemyValue;
  }
  return nullptr;
}

void TurnATBonus::MoveBonuses(TurnATBar::Icon* from, TurnATBar::Icon* to, bool force) {
  if (from == nullptr || to == nullptr || from == to) return;
  for (BonusIcon& bonus : icons) {
    if (bonus.barIcon != from || bonus.chara == nullptr) continue;
    const datatable::ATBonusParam* row = BonusRow(bonus.kind);
    if (row == nullptr) continue;
    // An inserted turn takes over every bonus not yet used, whatever the row or force says. Any
    // other turn takes those whose row follows the turn, or all of them with force.
    const bool moves = to->isInserted ? !bonus.IsUsed() : force || (row->letters & kRowFollowsTurn) != 0;
    if (!moves) continue;
    bonus.chara = to->chara;
    bonus.barIcon = to;
    // The new links must be set before this call, because the target position is worked out from
    // the bonus's current bar icon.
    bonus.position.Start(bonus.GetTargetPosition(nullptr), 0.25f, vrx::kEasingQuadraticOut);
  }
}

TurnATBar::Icon* TurnATBonus::NextTurnOf(const Chara* chara) const {
  return bar != nullptr ? bar->FindIcon(chara, TurnATBar::kFindNotActorsFirst) : nullptr;
}

// The kind a turn would hold if given this one, 0 when it is refused. The first held bonus that
// compares decides: if the turn holds 3 and the row of 3 names 4 as predecessor, offering 3
// returns 4 with existing set. A returned kind without existing needs an icon of its own.
int32_t TurnATBonus::Combine(const Chara* chara, const TurnATBar::Icon* barIcon, int32_t kind,
                             BonusIcon** existing) const {
  if (existing != nullptr) *existing = nullptr;
  for (const BonusIcon& bonus : icons) {
    if (bonus.chara != chara || bonus.barIcon != barIcon || bonus.kind == 0 || bonus.IsUsed()) continue;
    switch (BonusCompare(kind, bonus.kind)) {
      case 10: {
        const datatable::ATBonusParam* row = BonusRow(kind);
        const int32_t upgrade = row != nullptr ? row->predecessor : 0;
        if (upgrade != 0 && existing != nullptr) *existing = const_cast<BonusIcon*>(&bonus);
        return upgrade;
      }
      case 1:
        if (existing != nullptr) *existing = const_cast<BonusIcon*>(&bonus);
        return kind;
      case -1:
        return 0;
      default:
        break;
    }
  }
  return kind;
}

bool TurnATBonus::Steal(Chara* victim, Chara* thief, bool extra) {
  if (victim == nullptr || thief == nullptr || victim == thief) return false;
  const Manager* manager = Manager::GetInstance();
  const BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  // During a brave attack only its initiator steals, except in a chase.
  if (brave != nullptr && brave->active && brave->mode != kBraveModeChase && thief != brave->initiator) return false;
  TurnATBar::Icon* target = NextTurnOf(thief);
  if (target == nullptr) return false;
  bool stole = false;
  for (BonusIcon& bonus : icons) {
    if (bonus.chara != victim || bonus.IsUsed()) continue;
    const datatable::ATBonusParam* row = BonusRow(bonus.kind);
    if (row == nullptr || (row->letters & kRowNoTheft) != 0) continue;
    BonusIcon* existing = nullptr;
    // Must run before the bonus changes hands; otherwise the search would come across the stolen
    // bonus itself on the thief's turn. A refused bonus stays with the victim.
    const int32_t combined = Combine(thief, target, bonus.kind, &existing);
    if (combined == 0) continue;
    const int32_t stolenKind = bonus.kind;
    bonus.chara = thief;
    bonus.barIcon = target;
    if (existing != nullptr) {
      existing->kind = combined;
      // The thief's held bonus takes the combined kind at once, and the stolen one flies over
      // merely as a picture, marked used so that it cannot be stolen or combined again on the way.
      bonus.flags |= kUsed;
      bonus.mergeTarget = existing;
    } else {
      // These flags carry a stolen bonus over the thief's next turn end, or over two with extra,
      // as StepAtTurnEnd takes off one at a time.
      bonus.flags |= kKeepStolen | (extra ? kKeepOnceMore : 0);
      bonus.mergeTarget = nullptr;
    }
    bonus.position.Start(bonus.GetTargetPosition(nullptr), 0.5f, vrx::kEasingCosineInOut);
    thief->actionFlags |= kCharaStoleBonus;
    stole = true;
    VRX_LOG(0, kLogAtBonusSteal, BonusCharaName(thief), static_cast<int>(thief->chrId), BonusCharaName(victim),
            static_cast<int>(victim->chrId), stolenKind, GetKindName(stolenKind));
  }
  return stole;
}

// Each call removes one keep flag or, when none is left, marks the bonus used. With both flags
// set, the first two calls clear them and the third uses it up. No apply animation starts here, so
// such a bonus goes when its bar icon has faded out. A null barIcon steps every bonus of the
// chara.
void TurnATBonus::StepAtTurnEnd(const Chara* chara, const TurnATBar::Icon* barIcon) {
  if (chara == nullptr) return;
  for (BonusIcon& bonus : icons) {
    if (bonus.chara != chara || bonus.kind == 0) continue;
    if (barIcon != nullptr && bonus.barIcon != barIcon) continue;
    if ((bonus.flags & kKeepOnceMore) != 0) {
      bonus.flags &= ~kKeepOnceMore;
    } else if ((bonus.flags & kKeepStolen) != 0) {
      bonus.flags &= ~kKeepStolen;
    } else {
      bonus.flags |= kUsed;
    }
  }
}

void TurnATBonus::ResetCharaBonuses(const Chara* chara) {
  if (chara == nullptr) return;
  for (BonusIcon& bonus : icons) {
    if (bonus.chara == chara) bonus.Reset();
  }
}

void TurnATBonus::OnTurnEnd(Chara* chara) {
  Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  const bool playerSide = BonusPlayerSide(chara);
  TurnATBar::Icon* target = chara != nullptr ? NextTurnOf(chara) : nullptr;
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  // A dead or stunned chara receives nothing, and the waiting bonus stays for the next able chara
  // of its side. A missing status counts as not stunned.
  const bool able = object != nullptr && !object->IsDead() && (status == nullptr || status->stunTurns == 0);
  if (able && target != nullptr) {
    for (int32_t tries = 0; tries < kBonusMaxPendingTries; ++tries) {
      BonusIcon*& pending = Pending(playerSide);
      if (pending != nullptr) {
        BonusIcon* existing = nullptr;
        const int32_t combined = Combine(chara, target, pending->kind, &existing);
        if (combined != 0) {
          if (existing != nullptr) {
            existing->kind = combined;
            existing->RefreshIconCell();
            // Merged into the held one, the waiting bonus is spent: back to the pool.
            pending->Reset();
          } else {
            Attach(pending, chara, target, pending->kind);
          }
          pending = nullptr;
          break;
        }
      }
      // Usually there is a single try. With this flag on the chara's object, an empty slot is
      // drawn again until a bonus can be given or the tries run out.
      if ((object->flags & kObjectDrawUntilGiven) == 0) break;
      DrawPending(playerSide);
    }
  }
  if (object != nullptr) object->flags &= ~kObjectDrawUntilGiven;
  // Comes after the handing over, because DrawPending does nothing while the slot is filled. It
  // also runs for a chara that could not receive a bonus.
  if (chara != nullptr) DrawPending(playerSide);
  active = false;
}

void TurnATBonus::GiveBonus(Chara* chara, TurnATBar::Icon* barIcon, int32_t kind, int32_t giveFlags) {
  if (chara == nullptr) return;
  const bool merge = (giveFlags & kGiveMerge) != 0;
  // Without merge the new bonus replaces whatever the chara holds. Clearing comes before the
  // search for a free icon, so the icons released here can be used at once, even from a full pool.
  if (!merge || kind == 0) ResetCharaBonuses(chara);
  if (kind == 0) {
    // Giving kind 0 does more than strip the chara: the flag also keeps AttachNewBonus from
    // drawing for it.
    chara->actionFlags |= kCharaNoBonus;
    return;
  }
  if (merge) {
    BonusIcon* existing = nullptr;
    kind = Combine(chara, barIcon, kind, &existing);
    if (kind == 0) return;
    if (existing != nullptr) {
      existing->kind = kind;
      existing->RefreshIconCell();
      return;
    }
  }
  BonusIcon* bonus = FindFree();
  if (bonus == nullptr) {
    VRX_LOG(3, kLogAtBonusGiveFailed);
    return;
  }
  Attach(bonus, chara, barIcon, kind);
}

// An unknown kind or a row without a name gives an empty text, so the log calls always have a
// string to print.
const char* TurnATBonus::GetKindName(int32_t kind) {
  const datatable::ATBonusParam* row = BonusRow(kind);
  return row != nullptr && row->string32 != nullptr ? row->string32 : "";
}

void TurnATBonus::Update(float dt) {
  for (BonusIcon& bonus : icons) {
    if (bonus.chara == nullptr && bonus.kind == 0) continue;
    // A bonus goes with its turn once the leaving icon has faded out. The check comes before the
    // bonus's own Update, so it does not go on following an icon whose turn is gone.
    if (bonus.barIcon != nullptr && bonus.barIcon->removal != TurnATBar::kLive && bonus.barIcon->alpha.current <= 0.0f) {
      bonus.Reset();
      continue;
    }
    bonus.Update(dt);
    // Both conditions are needed: used alone is also true while the apply animation runs and for a
    // merging bonus still in flight, which resets itself on arrival.
    if (bonus.IsUsed() && bonus.applyState == kApplyDone) bonus.Reset();
  }
}

}  // namespace tenvo::battle
