// The AI's summons: the summon-table entries a skill's summon effects select are created next to
// their summoner and join the battle with their links to it.
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kSummonEntryBits = 8;
constexpr float kSummonOffsetZ = 0.5f;
constexpr uint32_t kSummonClearedFlag = 0x100;

// How many charas already count against the summoner's side limit: summoned copies on the
// player's side, monsters otherwise.
uint32_t CountSummonSide(const Manager* manager, bool playerSide) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> counted;
  return manager->SelectCharas(nullptr, counted, playerSide ? Manager::kSelectCopies : Manager::kSelectMonsters);
}

chara::Actor* CreateSummonActor(Manager* manager, uint32_t chrId, const char* statusName, chara::Actor* summoner) {
  if (BattleAI::summonCreateHook != nullptr) return BattleAI::summonCreateHook(chrId, statusName, summoner);
  if (chrId == chara::Actor::kChrIdNone) return manager->CreateBattleMonster(statusName);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  chara::Actor* actor =
      field->CreateChara(chrId, 0, fieldmap::CharaCreateMode::Immediate, nullptr, statusName, 0,
                         chara::Actor::kChrIdNone, summoner, [](chara::Actor* made) { made->LoadResidentEffect(); });
  if (actor != nullptr) actor->CreateBattleObject(nullptr);
  return actor;
}

// The first summon chrid no chara holds; kChrIdNone when all are taken.
uint32_t FindFreeSummonChrId() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (uint32_t id = BattleAI::kSummonChrIdFirst; id <= BattleAI::kSummonChrIdLast; ++id) {
    if (field == nullptr || field->FindChara(static_cast<int32_t>(id)) == nullptr) return id;
  }
  return chara::Actor::kChrIdNone;
}

}  // namespace

void BattleAI::CreateSummonChara(const datatable::SkillParam* skill) {
  Manager* manager = Manager::GetInstance();
  Chara* self = owner != nullptr ? owner->battleChara : nullptr;
  if (skill == nullptr || manager == nullptr || self == nullptr) return;
  self->targets.Clear();
  self->subTargets.Clear();
  self->subTargetIndex = 0;
  decision.targets.Clear();
  const bool playerSide = self->IsPlayerSide(false);
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id != kEffectSummon && effect.id != kEffectSummonOther) continue;
    const int32_t count = effect.b < 1 ? 1 : effect.b;
    for (uint32_t j = 0; j < kSummonEntryBits; ++j) {
      if ((static_cast<uint32_t>(effect.a) & (1u << j)) == 0) continue;
      const auto id = static_cast<int32_t>(1u << j);
      const SummonEntry* entry = nullptr;
      for (const SummonEntry& candidate : summonTable) {
        if (candidate.id == id) entry = &candidate;
      }
      if (entry == nullptr) {
        VRX_LOG(3, kMessageAiSummonMissing, static_cast<int>(id));
        return;
      }
      const uint32_t taken = CountSummonSide(manager, playerSide);
      const int32_t free = taken >= kSummonLimit ? 0 : static_cast<int32_t>(kSummonLimit - taken);
      if (free < count) VRX_LOG(2, kMessageAiSummonFull, static_cast<int>(free), static_cast<int>(count));
      if (free == 0) return;
      const int32_t n = free < count ? free : count;
      vrx::FixedArray<chara::Actor*, kMaxTargets> made;
      if (playerSide) {
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t chrId = FindFreeSummonChrId();
          if (chrId == chara::Actor::kChrIdNone) {
            VRX_LOG(3, kMessageAiSummonNoChrId);
            continue;
          }
          chara::Actor* actor = CreateSummonActor(manager, chrId, entry->name.CStr(), owner);
          if (actor == nullptr) {
            VRX_LOG(3, kMessageAiSummonFailed);
            continue;
          }
          made.Add(actor);
        }
      } else {
        // The monster joins the battle list as it is made, under the battle lock that AddChara
        // takes itself.
        for (int32_t i = 0; i < n; ++i) {
          chara::Actor* actor = CreateSummonActor(manager, chara::Actor::kChrIdNone, entry->name.CStr(), owner);
          if (actor == nullptr) {
            VRX_LOG(3, kMessageAiSummonFailed);
            continue;
          }
          made.Add(actor);
        }
      }
      for (chara::Actor* actor : made) JoinSummon(actor, *entry);
    }
  }
}

void BattleAI::JoinSummon(chara::Actor* actor, const SummonEntry& entry) {
  Manager* manager = Manager::GetInstance();
  Chara* self = owner->battleChara;
  VRX_LOG(1, kMessageAiSummonCreated, static_cast<int>(actor->chrId), actor->GetDisplayName());
  vmath::Vector3 position = owner->GetTransform()->position;
  position.z += kSummonOffsetZ;
  actor->GetTransform()->position = position;
  actor->GetTransform()->previousPosition = position;
  actor->SetCharaFlags(actor->charaFlags & ~kSummonClearedFlag);
  // AddChara takes the battle lock itself; the summon joins the list there.
  Chara* joined = manager->AddChara(actor, 0);
  if (joined == nullptr) {
    VRX_LOG(3, kMessageAiSummonFailed);
    return;
  }
  for (const TargetEntry& target : self->targets) joined->targets.Add(target);
  joined->targetActor = self->targetActor;
  joined->targetPos = self->targetPos;
  TargetEntry added;
  added.chara = joined;
  if (!self->targets.IsFull()) self->targets.Add(added);
  if (!decision.targets.IsFull()) decision.targets.Add(added);
  joined->summoner = self;
  joined->summonValue = entry.value3;
  joined->summonId = entry.id;
  // The same links as the target and defeat rules read them: the summoner is the partner.
  joined->partner = self;
  joined->partnerFlags = static_cast<uint32_t>(entry.value3);
  joined->controlFlags = static_cast<uint32_t>(entry.id);
  joined->summonStamp = manager->actionCount;
  // The registry's view of the summon: its type bits, its turn and the summoned list it is
  // released from.
  joined->summonType = static_cast<uint32_t>(entry.id);
  joined->summonTurn = manager->turnCount;
  manager->AddSummonedChara(joined);
  if ((entry.id & kSummonCopyId) != 0) {
    Object* mine = self->GetObject();
    Object* theirs = joined->GetObject();
    if (mine != nullptr && theirs != nullptr && mine->GetStatus() != nullptr && theirs->GetStatus() != nullptr) {
      theirs->GetStatus()->CopyForSummon(*mine->GetStatus(), 100, actor->statusParam);
    }
  }
  if (actor->HasAniFunction("AniBtlReinit")) actor->CallAniFunctionSync("AniBtlReinit");
  float delay = 0.0f;
  if (manager->atBar == nullptr || !manager->atBar->GetFixedOrderDelay(actor->chrId, &delay)) {
    // Outside the preset order the summon waits as long as a wait (skill 60) would make it.
    const datatable::SkillParam* wait = joined->FindSkill(kSkillWait);
    delay = wait != nullptr ? joined->ComputeDelay(wait, false, false, nullptr) : 0.0f;
  }
  joined->atDelay = delay;
}

}  // namespace tenvo::battle
