// The battle voices' rules of who speaks which situation: the turn start, idle chatter during the
// command input, the battle start, the weakness test, a treated chara, support abilities and the
// victory with its reply.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

// Turn-start situations.
constexpr uint32_t kTurnPlain = 0;
// SelectPairLine compares this same number with its own constant to avoid repeating the last
// turn-start voice; the two have to change together.
constexpr uint32_t kTurnPair = 1;
constexpr uint32_t kTurnAfterEnemyHitAlly = 2;
constexpr uint32_t kTurnAfterEnemy = 3;
constexpr uint32_t kTurnPinch = 4;
constexpr uint32_t kTurnBadCondition = 6;
constexpr uint32_t kTurnOverdriveReady = 7;
// Idle chatter's situations.
constexpr uint32_t kIdlePlain = 10;
constexpr uint32_t kIdleHurt = 11;
constexpr uint32_t kIdlePinch = 12;
constexpr uint32_t kIdleFoeCasting = 13;
constexpr uint32_t kIdleFoe = 15;
constexpr uint32_t kIdleFoeHurt = 16;
// Not a situation but the number of random tries RequestIdle makes before it walks the list in
// order.
constexpr uint32_t kIdleDraws = 30;
// Battle start, plain and by contact with a target, and the count of enemies from which the
// leader's line is not looked up by its voice chr id.
constexpr uint32_t kStartPlain = 19;
constexpr uint32_t kStartContact = 20;
constexpr uint32_t kStartManyEnemies = 4;
// Treated: by another's skill, by an item, lifted out of a pinch or revived.
constexpr uint32_t kTreatedBySkill = 53;
constexpr uint32_t kTreatedByItem = 54;
constexpr uint32_t kTreatedLifted = 55;
// Support abilities: the default situation and that of voice kind 2.
constexpr uint32_t kSupportDefault = 25;
constexpr uint32_t kSupportKind2 = 26;
// Victory: ordinary, a high tactical-bonus score, an easy win; the reply.
constexpr uint32_t kVictoryPlain = 62;
constexpr uint32_t kVictoryReply = 65;
constexpr int32_t kTacticalScoreBase = 10;
// With the base of 10, the rates of the bonuses earned must add up to at least 6.
constexpr int32_t kTacticalScoreHigh = 16;
// An enemy more than this many levels below the leader makes no fight of it.
constexpr int64_t kEasyWinLevelGap = 3;
constexpr uint32_t kReplyCandidates = 64;
constexpr uint32_t kReplyActiveSlots = 4;
constexpr uint32_t kReplyExcludedFlags = 0x1 | 0x2 | 0x40;

// Conditions: those of a bad-condition line, the one that bars speaking, the overdrive.
constexpr uint32_t kBadConditions[] = {1, 5, 6, 7, 8};
constexpr uint32_t kConditionSilenced = 9;
constexpr uint32_t kConditionOverdrive = 53;
constexpr int32_t kOverdriveFull = 100;
// Scenario flags: no overdrive line; no weakness test.
constexpr uint32_t kFlagNoOverdriveLine = 60;
constexpr uint32_t kFlagNoWeaknessTest = 39;
// The status row's letter of charas that may overdrive.
constexpr uint32_t kStatusOverdrive = 0x10000;
// Chara flags that keep a chara out of idle chatter.
constexpr uint32_t kIdleBarredFlags = 0x1 | 0x40000;
// Skills the weakness test looks at.
constexpr uint32_t kSkillWeaknessTested = 0x4000;
// Support abilities whose partner is searched: per voice kind 6, 7, 8 the preferred type and the
// other; the voice kind whose linked charas are the fallen.
constexpr uint8_t kSupportPartnerTypes[3][2] = {{12, 11}, {14, 13}, {16, 15}};
constexpr uint8_t kSupportRevivalKind = 5;

// Reads as not set while there is no script manager, so neither the overdrive line nor the
// weakness test is barred then.
bool ScenarioFlag(uint32_t flag) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->GetScenarioFlag(flag);
}

const Object* ObjectOf(const Chara* chara) { return chara != nullptr ? chara->GetObject() : nullptr; }
const Status* StatusOf(const Chara* chara) {
  const Object* object = ObjectOf(chara);
  return object != nullptr ? object->GetStatus() : nullptr;
}
bool IsDown(const Chara* chara) {
  const Object* object = ObjectOf(chara);
  // A chara without a battle object counts as down, whereas the stun, condition and pinch helpers
  // answer false for it. MaySpeak therefore refuses it through this test.
  return object == nullptr || object->IsDead();
}
bool IsStunned(const Chara* chara) {
  const Status* status = StatusOf(chara);
  return status != nullptr && status->stunTurns > 0;
}
bool HasCondition(const Chara* chara, uint32_t type) {
  const Object* object = ObjectOf(chara);
  return object != nullptr && object->conditions.Has(type);
}
// Up, not stunned, its turn open and not silenced: it may speak.
bool MaySpeak(const Chara* chara) {
  return chara != nullptr && !IsDown(chara) && !IsStunned(chara) && chara->CanTakeTurn() &&
         !HasCondition(chara, kConditionSilenced);
}
// At most a fifth of its HP.
bool InPinch(const Chara* chara) {
  const Status* status = StatusOf(chara);
  return status != nullptr && status->hp <= Status::PercentOf(status->maxHp, 20);
}
bool IsMonster(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}
bool IsPlayerSideKind(const chara::Actor* actor) {
  return actor != nullptr && (actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember ||
                              actor->kind == chara::kCharaKindReserve);
}

vrx::FixedArray<Chara*, Manager::kMaxCharas> ListedCharas(const Manager& manager) {
  // The lock covers only the copying of the pointers, so callers can loop, select lines and call
  // scripts without holding it.
  plat::ScopedLock lock(manager.battleLock);
  return manager.charas;
}

Chara* FindListed(const Manager& manager, uint32_t chrId) {
  for (Chara* chara : ListedCharas(manager)) {
    if (chara->chrId == chrId) return chara;
  }
  return nullptr;
}

// The overdrive of the chara's holder is full and may be spoken of.
bool OverdriveReady(const Chara& chara) {
  // The scenario flag silences the line even with a full gauge. The turn start then treats the
  // gauge as not ready and clears its said flags.
  if (ScenarioFlag(kFlagNoOverdriveLine)) return false;
  const Object* object = chara.GetObject();
  // The gauge may belong to another object; the owner, points and conditions below are read from
  // that holder, not from the chara itself.
  const Object* holder = object != nullptr && object->overdriveHolder != nullptr ? object->overdriveHolder : object;
  const chara::Actor* owner = holder != nullptr ? holder->GetChara() : nullptr;
  const Status* status = holder != nullptr ? holder->GetStatus() : nullptr;
  if (owner == nullptr || status == nullptr || owner->statusParam == nullptr) return false;
  if ((owner->statusParam->letters & kStatusOverdrive) == 0) return false;
  // The holder has to be on the player side or be a monster; other kinds are refused despite the
  // status letter.
  if (!holder->IsPlayerSide(true) && owner->kind != chara::kCharaKindMonster) return false;
  // Full but not yet in use: a holder already under the overdrive condition has nothing left to
  // announce.
  return status->overdrivePoints >= kOverdriveFull && !holder->conditions.Has(kConditionOverdrive);
}

// Another player-side chara took an enemy's hit during the last action.
bool EnemyHitAnAlly(const Manager& manager, const Chara& acting, int32_t stamp) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> side;
  manager.SelectCharas(nullptr, side, Manager::kSelectParty);
  for (const Chara* chara : side) {
    if (chara == &acting) continue;
    // Walks back from the last record. Records of other kinds are skipped, and the first attack
    // found decides: a matching stamp is a hit of the last action, any other ends the search for
    // this chara.
    for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
      const DamageRecord& record = chara->damageRecords[i];
      if (record.kind != Object::kHitAttack) continue;
      if (record.stamp == stamp) return true;
      break;
    }
  }
  return false;
}

}  // namespace

bool BattleVoice::RequestTurnStart(const chara::Actor* actor) {
  // Open only between RecordAction and the first turn start that gets through. The refusals below
  // leave it open, so the trigger can come again for the same turn.
  if (turnStartDone) return false;
  Manager* manager = Manager::GetInstance();
  const Chara* acting = actor != nullptr ? actor->battleChara : nullptr;
  if (manager == nullptr || acting == nullptr || !acting->IsPlayerSide(true)) return false;
  // The chara of the previous turn is needed for the pair line and for telling enemy from ally;
  // without one, as on a first turn, nothing is said.
  const Chara* previous = FindListed(*manager, manager->previousTurnChrId);
  if (previous == nullptr || IsStunned(acting) || !acting->CanTakeTurn() || HasCondition(acting, kConditionSilenced)) {
    return false;
  }
  const bool overdrive = OverdriveReady(*acting);
  // The said flags are cleared as soon as the state is gone, so each new filling of the gauge, or
  // each new bad condition, gets one announcement and not one per turn.
  if (!overdrive) {
    overdriveLineSaid = false;
    overdriveScriptLineSaid = false;
  }
  const bool badCondition = std::any_of(std::begin(kBadConditions), std::end(kBadConditions),
                                        [&](uint32_t type) { return HasCondition(acting, type); });
  if (!badCondition) conditionLineSaid = false;
  // An arts action or a second turn in a row of the same chara rules out the comments on the
  // previous turn.
  const bool changed = actor->chrId != lastActor && lastActionKind != kArtsKind;
  Line line;
  line.type = kTypeTurnStart;
  uint32_t situation = kTurnPlain;
  bool pair = false;
  // The order is the priority: overdrive, bad condition, pinch, then a comment on the previous
  // turn, else the plain line. A state already announced gives way to the next in order.
  if (overdrive && !overdriveLineSaid) {
    situation = kTurnOverdriveReady;
    // Set on choosing the situation, before the table is searched, so a chara without such a row
    // doesn't try again each turn.
    overdriveLineSaid = true;
  } else if (badCondition && !conditionLineSaid) {
    situation = kTurnBadCondition;
    conditionLineSaid = true;
  } else if (InPinch(acting)) {
    situation = kTurnPinch;
  } else if (changed && static_cast<uint32_t>(fieldmap::Manager::GetInstance() != nullptr
                                                  ? fieldmap::Manager::GetInstance()->random()
                                                  : 0u) % 100 < 70) {
    // Reached on 70 of 100 draws, or surely when there is no field manager, as the draw is then 0.
    // This uses the field's generator, so a test's `randomSource` has no effect on it.
    if (IsPlayerSideKind(previous->actor)) {
      // An ally who can't speak leaves `pair` false, and the acting chara falls back to its plain
      // line.
      pair = MaySpeak(previous);
    } else {
      situation = EnemyHitAnAlly(*manager, *acting, lastActionStamp) ? kTurnAfterEnemyHitAlly : kTurnAfterEnemy;
    }
  }
  if (pair) {
    // Here the previous chara speaks to the acting one: its voice chr id picks the rows, and the
    // acting chara's own id is the partner.
    SelectPairLine(kTurnPair, VoiceChrIdOf(previous->actor), actor->chrId, line);
    // The row carries the voice chr id; the real one is put back so that the field chara is found
    // and its lips move.
    if (line.voiceId != 0) line.chrId = previous->actor->chrId;
  } else {
    SelectLine(situation, actor->chrId, VoiceChrIdOf(actor), line);
  }
  Offer(line);
  // The timers restart even when no line was found, which keeps chatter and comments off the start
  // of the turn.
  chatterTimer = kChatterDelay;
  commentCooldown = kCommentCooldown;
  turnStartDone = true;
  // Becomes 0 when nothing was chosen, so a pair line is held only against the turn start directly
  // before it.
  lastTurnStartVoice = line.voiceId;
  return true;
}

bool BattleVoice::RequestIdle() {
  const Manager* manager = Manager::GetInstance();
  if (chatterTimer > 0.0f || manager == nullptr || manager->actingChara == nullptr) return false;
  const vrx::FixedArray<Chara*, Manager::kMaxCharas> charas = ListedCharas(*manager);
  const uint32_t count = charas.GetCount();
  if (count < 2) return false;
  const bool nobodyElse = std::all_of(charas.begin(), charas.end(), [&](const Chara* chara) {
    return chara == manager->actingChara || IsDown(chara);
  });
  // Returns with the timer left at zero, so the question is asked again next frame and not after a
  // delay.
  if (nobodyElse) return false;
  Line line;
  line.type = kTypeIdle;
  if (count == 2) {
    const Chara* candidate = nullptr;
    for (const Chara* chara : charas) {
      if (candidate == nullptr && IsIdleCandidate(*chara)) candidate = chara;
    }
    // With two charas, the only possible speaker is the one that isn't acting. The voice chr id is
    // both searched for and spoken as.
    if (candidate != nullptr) SelectLine(GetIdleSituation(*candidate), VoiceChrIdOf(candidate->actor), kNoChara, line);
    if (candidate == nullptr || line.chrId == kNoChara) {
      // Pushing an empty entry ages the recent list. If chara 7 has just spoken, it is refused
      // after 8 seconds and again 2 seconds later, each time moving out one place, and may speak
      // on the third attempt, 12 seconds later at the earliest.
      PushRecentSpeaker(kNoChara);
      chatterTimer = kChatterRetry;
      return false;
    }
  } else {
    auto tryChara = [&](const Chara& chara) {
      if (!IsIdleCandidate(chara)) return false;
      SelectLine(GetIdleSituation(chara), chara.chrId, VoiceChrIdOf(chara.actor), line);
      return line.voiceId != 0;
    };
    bool found = false;
    // Random tries may hit the same chara repeatedly, so up to 30 of them are made before the
    // ordered walk below gives each listed chara a turn.
    for (uint32_t draw = 0; draw < kIdleDraws && !found; ++draw) found = tryChara(*charas[Draw() % count]);
    for (uint32_t i = 0; i < count && !found; ++i) found = tryChara(*charas[i]);
    if (!found) {
      PushRecentSpeaker(kNoChara);
      // The long delay applies here, as up to 30 draws and a full walk have just failed.
      chatterTimer = kChatterDelay;
      return false;
    }
  }
  Offer(line);
  chatterTimer = kChatterDelay;
  return true;
}

bool BattleVoice::IsIdleCandidate(const Chara& chara) const {
  const Manager* manager = Manager::GetInstance();
  const uint32_t chrId = chara.chrId;
  // Only the filled part of the list is searched. The test for kNoChara comes first because the
  // list may hold that value as padding.
  if (chrId == kNoChara || std::find(recentSpeakers, recentSpeakers + recentSpeakerCount, chrId) !=
                               recentSpeakers + recentSpeakerCount) {
    return false;
  }
  if (manager != nullptr && manager->actingChara != nullptr && manager->actingChara->chrId == chrId) return false;
  if (chara.actor == nullptr || (chara.actor->charaFlags & kIdleBarredFlags) != 0) return false;
  return MaySpeak(&chara);
}

uint32_t BattleVoice::GetIdleSituation(const Chara& chara) const {
  const Manager* manager = Manager::GetInstance();
  const Chara* acting = manager != nullptr ? manager->actingChara : nullptr;
  // Speaker and acting chara are on opposite sides when just one of them is a monster. The
  // speaker's own HP then decides; for companions the HP that counts is the acting chara's.
  if (IsMonster(&chara) != IsMonster(acting)) return InPinch(&chara) ? kIdleFoeHurt : kIdleFoe;
  if (manager != nullptr) {
    for (const Chara* other : ListedCharas(*manager)) {
      // A monster preparing arts outranks the pinch and hurt lines, since it returns before they
      // are looked at.
      if (IsMonster(other) && other->currentSkill != nullptr && other->currentSkill->kind == kArtsKind) {
        return kIdleFoeCasting;
      }
    }
    if (manager->IsPartyInPinch()) return kIdlePinch;
  }
  if (InPinch(acting)) return kIdlePinch;
  const Status* status = StatusOf(acting);
  // Widened before multiplying so that large HP values can't overflow. The division rounds down:
  // 799 of 1000 gives 79 and the hurt line, 800 gives 80 and the plain one. An unknown or zero
  // maximum counts as full health.
  const int32_t percent = status == nullptr || status->maxHp == 0 ? 100 : static_cast<int32_t>(int64_t{status->hp} * 100 / status->maxHp);
  return percent < 80 ? kIdleHurt : kIdlePlain;
}

bool BattleVoice::RequestBattleStart(const chara::Actor* leader) {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return false;
  uint32_t enemies = 0;
  // Counts listed charas off the player side, whether standing or fallen.
  for (const Chara* chara : ListedCharas(*manager)) enemies += chara->IsPlayerSide(true) ? 0 : 1;
  Line line;
  line.type = kTypeBattleStart;
  // Contact comes before the head count, so a battle started by touch uses its own line however
  // many enemies there are.
  if ((manager->startFlags & TurnBattleStartFlag::kTouch) != 0) {
    SelectLine(kStartContact, leader->chrId, VoiceChrIdOf(leader), line);
  } else if (enemies < kStartManyEnemies) {
    SelectLine(kStartPlain, leader->chrId, VoiceChrIdOf(leader), line);
  } else {
    // From four enemies on, only rows under the leader's own chr id match, so a leader who borrows
    // another's voice may find none.
    SelectLine(kStartPlain, leader->chrId, kNoChara, line);
    // A weighted row may give a voice on a second draw.
    if (line.voiceId == 0) SelectLine(kStartPlain, leader->chrId, kNoChara, line);
  }
  Offer(line);
  return true;
}

bool BattleVoice::HasWeaknessSkill(const chara::Actor* actor) const {
  if (ScenarioFlag(kFlagNoWeaknessTest) || actor == nullptr || actor->battleChara == nullptr) return false;
  const Manager* manager = Manager::GetInstance();
  const EnemyInfoPanel* panel = manager != nullptr && manager->hud != nullptr ? manager->hud->enemyInfoPanel : nullptr;
  // The test is made against the target shown in the enemy info panel; with no target there is no
  // weakness to speak of.
  const chara::Actor* enemy = panel != nullptr ? panel->target : nullptr;
  if (enemy == nullptr || enemy->statusParam == nullptr) return false;
  uint16_t efficacy[skill_list::kElementCount] = {};
  for (int32_t e = 0; e < skill_list::kElementCount; ++e) {
    // Elements are numbered from 1 but stored from 0, so element 1 lands in efficacy[0]. Clamping
    // comes before the narrowing, which would otherwise turn -1 into 65535.
    efficacy[e] = static_cast<uint16_t>(std::clamp(enemy->statusParam->GetElementEfficacy(e + 1), 0, 0xFFFF));
  }
  // Accepts a null skill, so ids that FindSkill can't resolve simply don't count.
  auto weak = [&](const datatable::SkillParam* skill) {
    return skill != nullptr && (skill->letters & kSkillWeaknessTested) != 0 &&
           skill_list::IsWeak(datatable::GetSkillType(*skill), skill->element, efficacy);
  };
  const Chara& chara = *actor->battleChara;
  if (const Status* status = StatusOf(&chara)) {
    for (uint16_t id : status->crafts) {
      // An id of 0 is an empty slot. The search ends at the first hit, as only the yes or no
      // matters.
      if (id != 0 && weak(chara.FindSkill(id))) return true;
    }
    for (uint16_t id : status->arts) {
      if (id != 0 && weak(chara.FindSkill(id))) return true;
    }
  }
  if (chara.ai != nullptr) {
    for (const BattleAI::Skill* skill : chara.ai->skills) {
      // From the AI's list only arts are considered, while the status lists above are tested for
      // crafts and arts alike.
      if (skill->row.kind == kArtsKind && weak(&skill->row)) return true;
    }
  }
  return false;
}

bool BattleVoice::RequestTreated(const chara::Actor* actor, uint32_t partner, int32_t value) {
  // Request has already refused a null actor, which a direct caller must do as well.
  const Chara* treated = actor->battleChara;
  if (treated == nullptr || IsStunned(treated) || !treated->CanTakeTurn() ||
      HasCondition(treated, kConditionSilenced)) {
    return false;
  }
  Line line;
  line.type = kTypeTreated;
  // First of three attempts, each made only while no voice has been found: lifted or revived, then
  // treated by an item, then treated by another's skill.
  if (value != 0) SelectLine(kTreatedLifted, actor->chrId, VoiceChrIdOf(actor), line);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (items != nullptr && line.voiceId == 0) {
    for (const datatable::ItemSkillParam& skill : items->GetItemSkills()) {
      // The skill chosen last is matched against the items' skills to learn whether the treatment
      // came from an item.
      if (skill.skill.id != selectedSkill) continue;
      const datatable::ItemTableData* item = items->FindItem(static_cast<uint32_t>(skill.itemId));
      if (item != nullptr && (item->subCategory == 3 || item->subCategory == 4)) {
        SelectLine(kTreatedByItem, actor->chrId, VoiceChrIdOf(actor), line);
      }
      // Stops at the first item skill with that id, even if its item was not of a fitting
      // category; the skill line below then takes over.
      break;
    }
  }
  if (line.voiceId == 0) {
    // A pair search, so a line written for this very healer wins over the general one.
    SelectPairLine(kTreatedBySkill, VoiceChrIdOf(actor), partner, line);
    if (line.voiceId != 0) line.chrId = actor->chrId;
  }
  Offer(line);
  // Handled even if all three attempts stayed without a voice; Offer has dropped the empty line.
  return true;
}

bool BattleVoice::RequestSupportAbility(int32_t voiceKind, const chara::Actor* actor, const chara::Actor* partner) {
  // Kinds 2 to 9 map onto situations 26 to 33, so kind 6 gives 30; a kind outside that range takes
  // 25.
  const uint32_t situation =
      voiceKind >= 2 && voiceKind <= 9 ? kSupportKind2 + static_cast<uint32_t>(voiceKind - 2) : kSupportDefault;
  const Manager* manager = Manager::GetInstance();
  const Object* object = actor->battleChara != nullptr ? actor->battleChara->GetObject() : nullptr;
  if (voiceKind >= 6 && voiceKind <= 8 && object != nullptr && manager != nullptr && manager->actingChara != nullptr) {
    const uint8_t* types = kSupportPartnerTypes[voiceKind - 6];
    const datatable::SupportAbilityParam* row = nullptr;
    // The outer loop runs over the types, so an entry of the preferred type wins wherever it
    // stands in the list. For kind 6 that is id 12, and 11 is looked for only if 12 is absent.
    for (uint32_t t = 0; t < 2 && row == nullptr; ++t) {
      for (const SupportAbilityEntry& entry : object->support.entries) {
        if (row == nullptr && entry.row != nullptr && entry.row->id == types[t]) row = entry.row;
      }
    }
    // The charas an ability of the row names (the fallen ones for a revival) include the acting one.
    bool linked = false;
    for (const SupportAbilityEntry& entry : object->support.entries) {
      // A negative filter names nobody; otherwise it holds the chr id of a linked chara.
      if (row == nullptr || entry.row != row || entry.targetFilter < 0) continue;
      const Chara* linkedChara = FindListed(*manager, static_cast<uint32_t>(entry.targetFilter));
      // The two sides must agree: a revival row wants its linked chara down, any other row wants
      // it up.
      const bool wanted = linkedChara != nullptr && (row->kind == kSupportRevivalKind) == IsDown(linkedChara);
      linked |= wanted && linkedChara == manager->actingChara;
    }
    // Replaces the caller's partner only when the acting chara is among the linked ones; otherwise
    // the argument stands.
    if (linked) partner = manager->actingChara->actor;
  }
  uint32_t speaker = actor->chrId;
  uint32_t key = VoiceChrIdOf(actor);
  // With a real partner the meaning of the two ids changes: the speaker becomes the voice chr id
  // the rows are filed under, and the key becomes the partner's chr id.
  if (partner != nullptr && partner != actor) {
    speaker = VoiceChrIdOf(actor);
    key = partner->chrId;
  }
  Line line;
  line.type = kTypeSupportAbility;
  // These situations have lines addressed to a partner; the others are looked up by speaker alone.
  if (situation == 28 || situation == 30 || situation == 31 || situation == 32) {
    SelectPairLine(situation, speaker, key, line);
    if (line.voiceId != 0) line.chrId = actor->chrId;
  } else {
    SelectLine(situation, speaker, key, line);
  }
  Offer(line);
  // Played here because Request returns this result directly and other callers may not pass
  // through Request. PlayCurrent empties `current`, so the line can't sound twice.
  if (current.voiceId != 0) PlayCurrent();
  return true;
}

bool BattleVoice::RequestVictory() {
  if (!resultLinesEnabled) return false;
  // Drops a line left unplayed, which would otherwise be spoken in place of the victory line if
  // none is found below.
  current.Clear();
  const uint32_t situation = kVictoryPlain + GetVictorySituation();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const script::Manager* scripts = script::Manager::GetInstance();
  const uint32_t work = scripts != nullptr ? scripts->GetGlobalWork(kVictorySpeakerWork) : 0;
  // Scripts may have named the speaker in the global work; if the id finds nobody on the field,
  // the leader speaks.
  const chara::Actor* speaker = field != nullptr ? field->FindChara(vrx::script::Value(work).AsInt()) : nullptr;
  if (speaker == nullptr && field != nullptr) speaker = field->player.chara;
  if (speaker == nullptr) return false;
  Line line;
  line.type = kTypeVictory;
  SelectLine(situation, speaker->chrId, VoiceChrIdOf(speaker), line);
  Offer(line);
  // Has to come before the reply is offered: Offer defers the reply only if a victory line already
  // stands first in `playing`.
  Request(kTypeVictory, speaker);
  // Only the line for a high tactical score, situation 63, gets a reply.
  if (situation != kVictoryPlain + 1 || field == nullptr) return true;
  const fieldmap::Party& party = field->parties[field->partyIndex];
  uint32_t candidates[kReplyCandidates];
  uint32_t count = 0;
  // A negative limit is taken as 0; cast directly it would become a huge count.
  const uint32_t active = static_cast<uint32_t>(std::max(party.memberLimit, 0));
  // Candidates come from the first four party entries at most, fewer if the party or its member
  // limit is smaller, so the buffer of 64 can't overflow.
  for (uint32_t i = 0; i < party.count && i < kReplyActiveSlots && i < active && count < kReplyCandidates; ++i) {
    const auto& entry = party.entries[i];
    // The speaker is left out so that nobody answers their own line.
    if ((entry.flags & kReplyExcludedFlags) != 0 || static_cast<uint32_t>(entry.chrId) == speaker->chrId) continue;
    candidates[count++] = static_cast<uint32_t>(entry.chrId);
  }
  if (count == 0) return true;
  const chara::Actor* replier = field->FindChara(static_cast<int32_t>(candidates[Draw() % count]));
  if (replier == nullptr) return true;
  Line reply;
  reply.type = kTypeVictory;
  SelectPairLine(kVictoryReply, VoiceChrIdOf(replier), speaker->chrId, reply);
  reply.chrId = replier->chrId;
  // Makes the reply the current line. While the victory line plays it is deferred too, and Update
  // plays it once `playing` is empty.
  Offer(reply);
  return true;
}

uint32_t BattleVoice::GetVictorySituation() const {
  // The line is asked for once the result dialog has logged the battle, so the last battle's
  // record is the result copy. Marked for it, the win is easy unless some enemy came within three
  // levels of the leader; without a leader or its roster record there is nothing to measure.
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && (save->battleResultLog.battleFlags & savedata::kBattleFlagEasyWin) != 0) {
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    const chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
    const battle::Status* record =
        leader != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(leader->chrId)) : nullptr;
    const auto& enemies = save->battleResultLog.defeatedEnemies;
    const auto farBelow = [record](const savedata::DefeatedEnemyEntry& enemy) {
      // For a leader of level 14, an enemy of level 10 is far below (13 < 14), one of level 11 is
      // not (14 < 14 fails). The wider type keeps the sum from wrapping.
      return int64_t{enemy.level} + kEasyWinLevelGap < int64_t{record->level};
    };
    // The null test must stay first, as the comparison reads the record. The result 2 leads to
    // situation 64.
    if (record == nullptr || std::all_of(std::begin(enemies), std::end(enemies), farBelow)) return 2;
  }
  // An easy win never reaches this point, so its score is not considered. The results 1 and 0 lead
  // to situations 63 and 62.
  return GetTacticalBonusScore() >= kTacticalScoreHigh ? 1 : 0;
}

int32_t BattleVoice::GetTacticalBonusScore() const {
  int32_t score = kTacticalScoreBase;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* rows = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  // Without a save or the table the bare base of 10 is returned, which is below the high mark and
  // gives the ordinary line.
  if (save == nullptr || rows == nullptr) return score;
  // The counters of the battle just won: the result dialog has moved them into the last battle's
  // record and emptied the live one before the victory line is chosen.
  const savedata::BattleRecord& last = save->battleResultLog;
  for (uint32_t i = 0; i < savedata::kBattleResultBonusKindCount; ++i) {
    if (last.bonusCounters[i].times == 0) continue;
    // Each kind of bonus adds its rate once, however often it was earned. Two kinds with rates 2
    // and 4 make 16 and just reach the high score.
    if (const datatable::TacticalBonusRow* row = rows->GetTacticalBonus(i)) score += row->rate;
  }
  return score;
}

}  // namespace tenvo::battle
