// The field's party charas: the request a script makes, state 20 that runs the party application
// on the loading thread (and sets the battle HUD's plates up again after it), the application
// itself, which makes the field's charas agree with the current party list, and the two leader
// changes of the field.
#include <cmath>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "platform/plat_sync.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kSetupCostumeFlags[] = "system.SetupCostumeFlags";
constexpr char kAniFieldChange[] = "AniVoiceFieldChange";
// Slots from this index on belong to reserve charas, so the number divides followers from reserves
// and also limits which members may become leader.
constexpr uint32_t kPartyLeadingSlots = 4;
constexpr uint32_t kPartyOutOfLineup = Party::kGuest | Party::kCompanion | Party::kReserve;
constexpr uint32_t kPartyCharaClearedFlags = 0x7;  // chara flags cleared for the leader and followers
constexpr uint32_t kLeaderSwapClearedFlags = chara::CharaFlags::kNoCollision | chara::CharaFlags::kNoGround;
constexpr int32_t kPartySettleFrames = 30;

// In the lineup (none of guest, companion, reserve) below the member limit: in the first four
// slots, or beyond them (a reserve chara).
bool InPartyLineup(const Party& party, uint32_t i) {
  // The index is compared as a signed number, so a member limit of zero or below leaves the lineup
  // empty instead of wrapping to a huge unsigned value.
  return (party.entries[i].flags & kPartyOutOfLineup) == 0 && static_cast<int32_t>(i) < party.memberLimit;
}
bool PartyFirstSlotActive(const Party& party, uint32_t i) { return InPartyLineup(party, i) && i < kPartyLeadingSlots; }
bool PartyReserveActive(const Party& party, uint32_t i) { return InPartyLineup(party, i) && i >= kPartyLeadingSlots; }
bool PartyActiveAt(const Party& party, uint32_t i) {
  // Guests and members marked as active count here even outside the lineup. A companion without
  // either mark does not.
  return InPartyLineup(party, i) || (party.entries[i].flags & (Party::kGuest | Party::kAlwaysActive)) != 0;
}

bool IsPartyCharaKind(uint32_t kind) {
  return kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember || kind == chara::kCharaKindReserve;
}

bool IsLocalPartyId(int32_t id) {
  return id >= static_cast<int32_t>(chara::Actor::kLocalChrIdFirst) &&
         id <= static_cast<int32_t>(chara::Actor::kLocalChrIdLast);
}

// A turn about the vertical axis, built from the half angle: a yaw of pi/2 gives about (0, 0.707,
// 0, 0.707), and a yaw of 0 gives the identity.
vmath::Quat PartyYawRotation(float yaw) { return vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)); }

void PlacePartyChara(chara::Actor* chara, const vmath::Vector3& position, float yaw) {
  vrx::Transform* transform = chara->GetTransform();
  transform->position = position;
  // The previous position moves along with the current one, so the placement does not read as a
  // movement from the old spot.
  transform->previousPosition = position;
  transform->rotation = PartyYawRotation(yaw);
}

void ClearPartyFlags(chara::Actor* chara, uint32_t bits) { chara->SetCharaFlags(chara->charaFlags & ~bits); }

// A place a follower stood at before the application.
struct OldFollowerPlace {
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
  float yaw = 0.0f;
};

// The number of leading members (at most the first four) before the first guest, companion or
// reserve member.
uint32_t PartyLeadingCount(const Party& party) {
  // Counting stops at the first member that is out of the lineup, even if later ones are in it:
  // with a guest in slot 2, slots 0 and 1 give 2 whatever stands in slot 3. The member limit plays
  // no part here.
  uint32_t n = 0;
  while (n < kPartyLeadingSlots && n < party.count && (party.entries[n].flags & kPartyOutOfLineup) == 0) ++n;
  return n;
}

}  // namespace

bool Manager::RequestPartyApplication(uint32_t flags) {
  // Any running job refuses the request, not just another party application.
  if (busy != 0) return false;
  // The argument and the busy bit are set before the state is pushed, because the state reads both
  // once it runs.
  partyApplyArgument = flags;
  busy |= kBusyPartyApply;
  if (PushState(kStateApplyPartyCharas)) return true;
  // No state would ever clear the bit: the request is not made.
  busy &= ~kBusyPartyApply;
  return false;
}

void Manager::ApplyPartyCharas(uint32_t flags) {
  // 1.
  if (scriptLink != nullptr && scriptLink->callFunction != nullptr) {
    // This call comes before the party is looked up, so it is made for every flag combination and
    // also without a party.
    scriptLink->callFunction(nullptr, kSetupCostumeFlags, nullptr, 0, nullptr);
  }
  Party* party = GetCurrentParty();
  // With either costume flag the charas, the leader and the followers stay as they are, and
  // control goes straight to the costume pass in step 9.
  if (party != nullptr && (flags & (kPartyApplyCostumesFirst | kPartyApplyCostumesOnly)) == 0) {
    // 2.
    chara::Actor* oldCharas[kMaxPartyCharas] = {};
    uint32_t oldCount = 0;
    // The old leader takes the first place in this list but gets no entry in oldPlaces, so the two
    // lists do not share indices.
    if (player.chara != nullptr) oldCharas[oldCount++] = player.chara;
    // 3.
    bool differs = true;
    // Without this flag the rebuild is done even when the party already matches.
    if ((flags & kPartyApplyWhenChanged) != 0) {
      differs = false;
      const int32_t leaderId = party->count > 0 ? party->entries[party->leaderIndex].chrId : Party::kNoChara;
      if (player.chara != nullptr && static_cast<int32_t>(player.chara->chrId) != leaderId) differs = true;
      // The cursor walks the follower list in step with the party order. With leader 1 and members
      // 5 and 7, follower 0 has to be 5 and follower 1 has to be 7; the same two in reverse order
      // count as a difference.
      uint32_t cursor = 0;
      for (uint32_t i = 0; i < party->count && !differs; ++i) {
        const int32_t id = party->entries[i].chrId;
        if (!PartyActiveAt(*party, i)) {
          // A member that should not be on the field but still has a party chara there makes a
          // difference. A chara of another kind with the same id does not.
          const chara::Actor* registered = FindChara(id);
          differs = registered != nullptr && IsPartyCharaKind(registered->kind);
          continue;
        }
        // Neither reserves nor the leader have an entry in the follower list, so they must not
        // advance the cursor.
        if (PartyReserveActive(*party, i) || id == leaderId) continue;
        const chara::Actor* follower = nullptr;
        {
          plat::ScopedLock lock(followerListLock);
          // A list that is too short leaves the pointer null, which counts as a difference below.
          if (cursor < followerCount) follower = followers[cursor]->GetChara();
        }
        differs = follower == nullptr || static_cast<int32_t>(follower->chrId) != id;
        ++cursor;
      }
    }
    if (differs) {
      // 4.
      OldFollowerPlace oldPlaces[kMaxPartyCharas];
      uint32_t oldPlaceCount = 0;
      {
        // The places have to be copied now, since the followers are deleted in step 6 and the new
        // ones take over these spots by slot number.
        plat::ScopedLock lock(followerListLock);
        for (uint32_t i = 0; i < followerCount; ++i) {
          chara::Actor* chara = followers[i]->GetChara();
          if (chara == nullptr || oldCount >= kMaxPartyCharas) continue;
          oldCharas[oldCount++] = chara;
          oldPlaces[oldPlaceCount++] = OldFollowerPlace{chara->GetTransform()->position, chara->GetYaw()};
        }
      }
      const int32_t oldLeaderId = player.chara != nullptr ? static_cast<int32_t>(player.chara->chrId) : Party::kNoChara;
      // 5.
      if (party->count == 0) {
        VRX_LOG(3, kMessageLeaderNotPlayable, Party::kNoChara);
      } else {
        const PartyMember& leader = party->entries[party->leaderIndex];
        // A leader entry without a chara or with the reserve flag cannot lead. The first active
        // member of the leading slots replaces it; if there is none, the index stays and only the
        // message is logged.
        if (leader.chrId == Party::kNoChara || (leader.flags & Party::kReserve) != 0) {
          int32_t found = -1;
          for (uint32_t i = 0; i < party->count && found < 0; ++i) {
            if (PartyFirstSlotActive(*party, i)) found = static_cast<int32_t>(i);
          }
          if (found >= 0 && party->entries[found].chrId != Party::kNoChara) {
            VRX_LOG(3, kMessageLeaderReplaced, leader.chrId, party->entries[found].chrId);
            party->SetLeaderIndex(found);
          } else {
            VRX_LOG(3, kMessageLeaderNotPlayable, oldLeaderId);
          }
        }
      }
      // Read again here, because the step above may have moved the leader index.
      const int32_t newLeaderId = party->count > 0 ? party->entries[party->leaderIndex].chrId : Party::kNoChara;
      // 6. The battle's AI records of the followers come with the battle rules.
      {
        plat::ScopedLock lock(followerListLock);
        for (uint32_t i = 0; i < followerCount; ++i) {
          // The charas of these followers are still listed in oldCharas, from which step 8 picks
          // them up again.
          delete followers[i];
          followers[i] = nullptr;
        }
        followerCount = 0;
      }
      // 7.
      const auto forgetOld = [&](const chara::Actor* chara) {
        for (uint32_t k = 0; k < oldCount; ++k) {
          if (oldCharas[k] != chara) continue;
          // The last entry fills the gap, so order is not kept: forgetting A in [A, B, C] leaves
          // [C, B] with a count of 2. A chara that is not in the list changes nothing.
          oldCharas[k] = oldCharas[--oldCount];
          oldCharas[oldCount] = nullptr;
          return;
        }
      };
      // The index has no step in the loop head, because destroying a chara may move the next one
      // into the same slot.
      for (uint64_t i = 0; i < charas.GetCount();) {
        chara::Actor* chara = charas[i];
        if (!IsPartyCharaKind(chara->kind) || party->IsActiveMember(static_cast<int32_t>(chara->chrId))) {
          ++i;
          continue;
        }
        forgetOld(chara);
        // The player lets go of the chara before it is destroyed. SetChara still works on the old
        // leader, so it has to be alive at this point.
        if (player.chara == chara) player.SetChara(nullptr);
        DestroyChara(chara);
        // If the chara still occupies its slot after the call, the index must advance, or the loop
        // would meet it again without end.
        if (i < charas.GetCount() && charas[i] == chara) ++i;
      }
      // 8.
      for (uint32_t i = 0; i < party->count; ++i) {
        if (!PartyActiveAt(*party, i)) continue;
        const int32_t id = party->entries[i].chrId;
        // Ids in the local range get a message and no chara, even when the party lists them as
        // active.
        if (IsLocalPartyId(id)) {
          VRX_LOG(3, kMessageLocalPartyMember, id);
          continue;
        }
        chara::Actor* chara = nullptr;
        for (uint32_t k = 0; k < oldCount && chara == nullptr; ++k) {
          // Charas that were already in use come first, and the registry is asked only when none
          // of them has the id.
          if (static_cast<int32_t>(oldCharas[k]->chrId) == id) chara = oldCharas[k];
        }
        if (chara == nullptr) chara = FindChara(id);
        // An NPC with the member's id is not converted. It is destroyed, and the null pointer
        // makes the branches below create a party chara in its place.
        if (chara != nullptr && chara->kind == chara::kCharaKindNpc) {
          forgetOld(chara);
          DestroyChara(chara);
          chara = nullptr;
        }
        const uint32_t chrId = static_cast<uint32_t>(id);
        if (id == newLeaderId) {
          // Both values are copied before SetChara, which ends by recording the new chara's own
          // place in these fields. Read afterwards, they would no longer tell where the old leader
          // stood.
          const vmath::Vector3 position = player.lastPosition;
          const float yaw = player.lastYaw;
          if (chara != nullptr) {
            chara->ChangeKind(chara::kCharaKindPlayer, 0);
          } else {
            chara = CreateChara(chrId, chara::kCharaKindPlayer, CharaCreateMode::Immediate, nullptr, nullptr, 0, 0xFFFF);
          }
          if (chara == nullptr) continue;
          player.SetChara(chara);
          ClearPartyFlags(chara, kPartyCharaClearedFlags);
          player.ResetState();
          // While an event kind is current, control stays as it was.
          if (eventlink::CurrentKind() == 0) player.SetControlEnabled(true);
          PlacePartyChara(chara, position, yaw);
        } else {
          const bool reserve = PartyReserveActive(*party, i);
          const uint32_t kind = reserve ? chara::kCharaKindReserve : chara::kCharaKindPartyMember;
          if (chara == nullptr) {
            chara = CreateChara(chrId, kind, CharaCreateMode::Immediate, nullptr, nullptr, reserve ? 1u : 0u, 0xFFFF);
          }
          if (chara == nullptr) continue;
          chara->ChangeKind(kind, 0);
          // Reserves leave here: they get no follower, no old place, and none of the resets at the
          // end of the loop.
          if (reserve) continue;
          ClearPartyFlags(chara, kPartyCharaClearedFlags);
          uint32_t slot = 0;
          {
            plat::ScopedLock lock(followerListLock);
            slot = followerCount;
          }
          // New followers inherit places by slot, not by identity. With two old places, slots 0
          // and 1 are filled from them and slot 2 is warped to the leader after the loop.
          if (slot < oldPlaceCount) PlacePartyChara(chara, oldPlaces[slot].position, oldPlaces[slot].yaw);
          if (slot < kMaxFollowers) {
            auto* follower = new Follower(slot);
            follower->SetChara(chara);
            plat::ScopedLock lock(followerListLock);
            // The follower is built outside the lock, so the room is tested again under it, and a
            // follower that no longer fits is deleted.
            if (followerCount < kMaxFollowers) {
              followers[followerCount++] = follower;
            } else {
              delete follower;
            }
          }
        }
        chara->Reset(0);
        for (int32_t attach = 0; attach <= 6; ++attach) chara->ReleaseAttachObject(attach);
        chara->HideEventMarker();
      }
      // The fade flag is inverted, so a warp fades in unless the caller asks for none. Facing the
      // leader has to be asked for.
      const int32_t warpMode = ((flags & kPartyApplyNoFadeIn) != 0 ? 0 : Follower::kWarpFadeIn) |
                               ((flags & kPartyApplyFaceLeader) != 0 ? Follower::kWarpFaceLeader : 0);
      {
        plat::ScopedLock lock(followerListLock);
        // Followers below oldPlaceCount were put on old places, so the warp starts at the first
        // slot without one.
        for (uint32_t i = oldPlaceCount; i < followerCount; ++i) followers[i]->WarpToLeader(warpMode);
      }
      // The battle's field-battle slots follow the leader id with the battle rules.
    }
  }
  // 9.
  for (uint32_t i = 0; party != nullptr && i < party->count; ++i) {
    // Guests and companions are dressed too, although they are out of the lineup. This pass also
    // runs when nothing differed.
    if (!InPartyLineup(*party, i) && (party->entries[i].flags & (Party::kGuest | Party::kCompanion)) == 0) continue;
    chara::Actor* chara = FindChara(party->entries[i].chrId);
    if (chara == nullptr) continue;
    bool modelChanged = false;
    if (chara->modelResource != nullptr) {
      const char* asset = chara->GetAssetName();
      // An empty asset name, or one unlike the loaded resource's name, counts as a model change.
      // The chara's script threads are then stopped and it is hidden until the costume is updated.
      if (asset[0] == '\0' || std::strcmp(chara->modelResource->GetName(), asset) != 0) {
        const chara::ScriptLink& scripts = chara::GetScriptLink();
        for (script::Thread* thread : chara->scriptThreads) {
          if (thread != nullptr && scripts.stop != nullptr) scripts.stop(thread);
        }
        chara->SetCharaHidden(true);
        modelChanged = true;
      }
    }
    chara->assetName = "";
    chara->UpdateCostume();
    if (modelChanged) {
      chara->SetCharaHidden(false);
      // Taking the lock and giving it straight back protects no data here; it makes this thread
      // wait until whoever holds the chara list has let go.
      charaListLock.Lock();
      charaListLock.Unlock();
    }
  }
  // 10.
  if (minimapLink.clearPendingRefresh != nullptr) minimapLink.clearPendingRefresh(minimapLink.context);
}

bool Manager::SwitchLeaderToNext() {
  const Party* party = GetCurrentParty();
  if (party == nullptr) return false;
  const uint32_t n = PartyLeadingCount(*party);
  if (n <= 1) return false;
  for (uint32_t step = 1; step <= n; ++step) {
    // The search starts behind the leader and wraps: with three members and leader index 2 it
    // tries 0, then 1, then 2. The last is the leader itself, which ChangeLeader refuses, so the
    // loop ends with false when nobody can take over.
    const uint32_t at = (static_cast<uint32_t>(party->leaderIndex) + step) % n;
    if (ChangeLeader(static_cast<uint32_t>(party->entries[at].chrId), true)) return true;
  }
  return false;
}

bool Manager::ChangeLeader(uint32_t chrId, bool swapPlaces) {
  Party* party = GetCurrentParty();
  if (party == nullptr || PartyLeadingCount(*party) <= 1) return false;
  const int32_t leaderId = party->entries[party->leaderIndex].chrId;
  const int32_t index = party->Find(static_cast<int32_t>(chrId));
  // The current leader, an id that is not in the party and a member beyond the leading slots are
  // all refused before anything is changed.
  if (static_cast<int32_t>(chrId) == leaderId || index < 0 || index >= static_cast<int32_t>(kPartyLeadingSlots)) return false;
  Follower* follower = nullptr;
  for (uint32_t i = 0; i < followerCount && follower == nullptr; ++i) {
    const chara::Actor* chara = followers[i]->GetChara();
    if (chara != nullptr && chara->chrId == chrId) follower = followers[i];
  }
  // The new leader must already walk as a follower, because the old leader takes over that same
  // Follower object.
  if (follower == nullptr) return false;
  chara::Actor* next = follower->GetChara();
  if (next->battleObject != nullptr && next->battleObject->IsDead()) {
    const battle::Manager* battles = battle::Manager::GetInstance();
    // Outside a running battle, a recovery step of zero time is made before the member is given up
    // as dead, and the death test is then repeated.
    if (battles == nullptr || battles->running == 0) next->battleObject->UpdateFieldRecovery(0.0f);
    if (next->battleObject->IsDead()) return false;
  }
  chara::Actor* old = FindChara(leaderId);
  party->SetLeaderIndex(index);
  player.SetChara(next);
  next->ChangeKind(chara::kCharaKindPlayer, 0);
  // The Follower keeps its slot and just changes its chara. When the old leader is not found it
  // holds null, which is why the loops over followers test the chara.
  follower->SetChara(old);
  if (old != nullptr) old->ChangeKind(chara::kCharaKindPartyMember, 0);
  if (swapPlaces && old != nullptr) {
    // The copy is needed because the next assignment overwrites the old leader's transform, which
    // the new leader is to receive.
    const vrx::Transform oldTransform = *old->GetTransform();
    *old->GetTransform() = *next->GetTransform();
    old->ResetDynamicBone(kPartySettleFrames, 1);
    old->modelYaw = vmath::Quat::Identity();
    *next->GetTransform() = oldTransform;
    // The fall state goes with the place, so a new leader who takes over a spot in mid-air goes on
    // falling as the old one did.
    next->fallVelocity = old->fallVelocity;
    next->airborneTimer = old->airborneTimer;
    next->groundWeight = old->groundWeight;
    next->ResetDynamicBone(kPartySettleFrames, 1);
    ClearPartyFlags(next, kLeaderSwapClearedFlags);
    if (next->HasAniFunction(kAniFieldChange)) {
      next->CallAniFunctionSync(kAniFieldChange);
    } else {
      VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(next->chrId), kAniFieldChange);
    }
    // SetChara recorded the place before the swap, so it is recorded again, with the movement
    // zeroed so that the jump does not count as a step.
    player.UpdateLastPosition(true);
    for (uint32_t i = 0; i < followerCount; ++i) {
      // A follower on a ladder is brought to the leader and its ladder is dropped after the warp.
      if (!followers[i]->IsOnLadder()) continue;
      followers[i]->WarpToLeader(Follower::kWarpFadeIn);
      followers[i]->ladder = nullptr;
    }
  }
  // The battle's field-battle slots follow the leader id with the battle rules.
  return true;
}

void Manager::StateApplyPartyCharas(Manager* self, const UpdateContext&) {
  self->StepJobState(
      kBusyPartyApply, [self] { self->ApplyPartyCharas(self->partyApplyArgument); }, &Manager::ClosePartyApplication);
}

void Manager::ClosePartyApplication() {
  if (setupPartyPlates != nullptr) setupPartyPlates(false);
}

}  // namespace tenvo::fieldmap
