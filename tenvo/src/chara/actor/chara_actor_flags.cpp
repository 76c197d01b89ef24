// The chara flags word turned into the scene actor's suppress bits, the effects and markers and the
// colliders' bits; hiding a whole chara; the collider push priority by kind, the chara's time
// factor and its party entry.
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "chara/model/chara_effect_controller.h"

namespace tenvo::chara {
namespace {

constexpr uint32_t kBit30 = 0x40000000u;
// Cleared as one from the map collider's mask while kMapColliderOff is set, and put back as one.
// Bit 30 is not among them, so this never undoes the class bit on a collider that is also the main
// one.
constexpr uint32_t kMapColliderBits = 0x80000010u;
// Model colliders whose flags carry either bit keep their class bit.
constexpr uint32_t kColliderKeepsClass = 0x8u | 0x20u;
constexpr uint32_t kGroupKeepsClass = 0x8u;

void SetBits(uint32_t& word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

// Party-entry bits.
constexpr uint32_t kEntryGuestOrCompanion = 0x1 | 0x2;
constexpr uint32_t kEntryEscort = 0x100;
constexpr uint32_t kEntryUnarmed = 0x400;

// Whether the chara's entry in the current party has any of `bits`; false without an entry.
bool PartyEntryHas(uint32_t chrId, uint32_t bits) {
  const FieldLink& field = GetFieldLink();
  if (field.partyEntryFlags == nullptr) {
    ReportMissingLink("party entry");
    return false;
  }
  uint32_t flags = 0;
  // A failed lookup counts as no entry, whatever it may have written to flags.
  return field.partyEntryFlags(chrId, &flags) && (flags & bits) != 0;
}

// The time factor of the monsters while the leader's combination attack slows them.
constexpr float kCombinationAttackSlowDown = 0.1f;

bool BattleRuns() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->running != 0;
}

}  // namespace

// Until the chara is loaded the scene actor is not told. The flag bits themselves have already
// changed by then.
void Actor::OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) {
  if (loaded.load()) vrx::Actor::OnVisibilityChanged(oldFlags, newFlags);
}

// The member is stored first because ApplyCharaFlags takes the current state from charaFlags, not
// from its arguments.
void Actor::SetCharaFlags(uint32_t flags) {
  const uint32_t before = charaFlags;
  charaFlags = flags;
  ApplyCharaFlags(before, flags);
}

// The state comes from charaFlags; the two arguments serve just to detect a part-set change.
// Before loading, the three scene actor bits are set and the rest is skipped, so effects, markers
// and colliders follow at the next call after loading.
void Actor::ApplyCharaFlags(uint32_t oldFlags, uint32_t newFlags) {
  const uint32_t f = charaFlags;
  const auto apply = [this](uint32_t bit, bool on) {
    // ChangeFlags takes the bits to set, then the bits to clear, and its result is passed on as
    // the old word. Each of the three bits is thus reported as its own change.
    const uint32_t before = on ? ChangeFlags(bit, 0) : ChangeFlags(0, bit);
    OnVisibilityChanged(before, GetFlags());
  };
  apply(vrx::kActorNoCollide, (f & (CharaFlags::kDisabled | CharaFlags::kNoCollision | CharaFlags::kHiddenNoCollision)) != 0);
  apply(vrx::kActorNoDraw, (f & (CharaFlags::kDisabled | CharaFlags::kNoDraw | CharaFlags::kHiddenNoCollision)) != 0);
  apply(vrx::kActorNoUpdate, (f & CharaFlags::kDisabled) != 0);
  if (!loaded.load()) return;

  const bool unseen = (f & (CharaFlags::kDisabled | CharaFlags::kNoDraw | CharaFlags::kHiddenNoCollision)) != 0;
  if (effectController != nullptr) {
    if (unseen) {
      effectController->Suspend(-1);
    } else {
      effectController->Resume();
    }
  }
  if (unseen) {
    HideEventMarker();
    HideMarkers();
  }

  // XOR keeps the bits that differ, so both setting and clearing a kPartSetChange bit marks the
  // part set, while writing the same flags again does not.
  if (((oldFlags ^ newFlags) & CharaFlags::kPartSetChange) != 0) partSetDirty |= 1;
  vrx::Collider* main = GetMainCollider();
  if (main != nullptr) {
    // The mask loses the bit under either flag, the group under kNoClassBit30 alone. With just
    // kMainColliderNoBit30 set, the main collider therefore still carries the bit in its group.
    SetBits(main->mask, kBit30, (f & (CharaFlags::kNoClassBit30 | CharaFlags::kMainColliderNoBit30)) == 0);
    SetBits(main->group, kBit30, (f & CharaFlags::kNoClassBit30) == 0);
  }
  if (mapCollider != nullptr) {
    const bool off = (f & CharaFlags::kMapColliderOff) != 0;
    // One collider can serve as both map and main collider. Disabling it would switch off the main
    // one too, so in that case just its mask bits go.
    if (mapCollider != main) SetBits(mapCollider->flags, vrx::Collider::kFlagDisabled, off);
    SetBits(mapCollider->mask, kMapColliderBits, !off);
  }
  if (lookIK != nullptr) lookIK->ApplyCharaFlags(f);
  if (modelInstance != nullptr) {
    for (vrx::Collider* collider : modelInstance->GetColliders()) {
      if ((collider->flags & kColliderKeepsClass) != 0 || collider->category != vrx::Collider::kCategoryNoPush ||
          (collider->group & kGroupKeepsClass) != 0) {
        continue;
      }
      SetBits(collider->mask, kBit30, (f & CharaFlags::kNoClassBit30) == 0);
    }
  }
}

// The player bit is cleared before anything else, so a chara whose kind has changed, or a player
// in a running battle, does not keep it. The battle state is read at the time of the call. Kinds
// without a case keep their priority.
void Actor::UpdateColliderPriority() {
  if (mapCollider != nullptr) mapCollider->mask &= ~kMapColliderPlayerBit;
  vrx::Collider* main = GetMainCollider();
  if (main == nullptr) return;
  switch (kind) {
    case kCharaKindNpc:
      main->priority = npcPlacement != nullptr ? 300 : 10;
      break;
    case kCharaKindPlayer:
      main->priority = 0;
      if (!BattleRuns() && mapCollider != nullptr) mapCollider->mask |= kMapColliderPlayerBit;
      break;
    case kCharaKindPartyMember:
      main->priority = -10;
      break;
    case kCharaKindMonster:
      main->priority = 20;
      break;
    default:
      break;
  }
}

// Both parts multiply. A monster with kNoGameSpeed at a game speed factor of 2 gets 1 / 2 = 0.5,
// and 0.5 * 0.1 = 0.05 while the slowdown holds.
float Actor::GetTimeFactor() const {
  // 1.
  float f = 1.0f;
  if ((charaFlags & CharaFlags::kNoGameSpeed) != 0) {
    const GameLink& game = GetGameLink();
    if (game.gameSpeedFactor == nullptr) {
      ReportMissingLink("game speed");
    } else {
      const float factor = game.gameSpeedFactor();
      // The reciprocal cancels the game speed: a factor of 4 gives 0.25. A factor of zero or below
      // gives 0 instead of a division by zero.
      f = factor > 0.0f ? 1.0f / factor : 0.0f;
    }
  }
  // 2. The leader's combination attack slows the monsters that are still standing.
  if (kind == kCharaKindMonster && !BattleRuns() && (battleObject == nullptr || !battleObject->IsDead())) {
    const FieldLink& field = GetFieldLink();
    if (field.combinationAttackSlows == nullptr) {
      ReportMissingLink("combination attack");
    } else if (field.combinationAttackSlows()) {
      f *= kCombinationAttackSlowDown;
    }
  }
  return f;
}

bool Actor::IsGuestMember() const {
  // Either of the two bits is enough. The player is never a guest, even if its entry has one.
  return kind == kCharaKindPartyMember && PartyEntryHas(chrId, kEntryGuestOrCompanion);
}

bool Actor::IsEscortMember() const { return kind == kCharaKindPartyMember && PartyEntryHas(chrId, kEntryEscort); }

bool Actor::IsUnarmedMember() const {
  return (kind == kCharaKindPlayer || kind == kCharaKindPartyMember) && PartyEntryHas(chrId, kEntryUnarmed);
}

// Hiding also cuts the ties to attach objects and to other charas. Showing again sets the visible
// bit and clears hidden, but does not restore those ties.
void Actor::SetCharaHidden(bool hide) {
  const uint32_t before = hide ? ChangeFlags(0, vrx::kActorVisible) : ChangeFlags(vrx::kActorVisible, 0);
  OnVisibilityChanged(before, GetFlags());
  hidden = hide;
  if (!hide) return;
  for (AttachObject* object : attachObjects) DetachEffectsFrom(object->modelInstance, true);
  // A hidden chara rides on nobody: every other chara of the field lets go of it, and of the
  // effects bound to its model.
  const FieldLink& field = GetFieldLink();
  if (field.forEachChara == nullptr) return;
  // Held until the function returns, so it covers the whole walk over the list.
  CharaListLock lock;
  field.forEachChara(
      [](Actor* chara, void* context) {
        auto* rider = static_cast<Actor*>(context);
        // The tests run in order: the chara itself and those with a load job pending are passed
        // over before DetachChara is tried, and effects are taken off just where it reports that
        // it let go.
        if (chara == rider || chara->loadJobPending.load() || !chara->DetachChara(rider)) return;
        chara->DetachEffectsFrom(rider->modelInstance, false);
      },
      this);
}

void Actor::HideEventMarker() {
  if (eventMarker == nullptr) return;
  const UiLink& ui = GetUiLink();
  if (ui.closeMarker != nullptr) {
    ui.closeMarker(eventMarker);
  } else {
    ReportMissingLink("marker");
  }
  // Forgotten even when the link is absent, so a second call returns at the top and does not close
  // the same marker twice.
  eventMarker = nullptr;
}

void Actor::HideMarkers() {
  const UiLink& ui = GetUiLink();
  if (ui.closeMarkersOf == nullptr) {
    ReportMissingLink("markers");
    return;
  }
  // These markers are found by the chara's id; no pointer is kept here, so there is nothing to
  // reset.
  ui.closeMarkersOf(chrId);
}

}  // namespace tenvo::chara
