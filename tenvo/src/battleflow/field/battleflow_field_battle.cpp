/*
 * Runs the battle watch on the field and the manager services around it. On each update the watch
 * gathers monsters from the manager's areas, filters them by distance, height and sight, and keeps
 * the result in a packed array of combatant slots that drives its calm, near and alert states. The
 * voice update then reads those slots to choose voices and command prompts. Other services reset
 * monsters and move a battle to a stage point and back. The rest of the game is reached through
 * callback tables, whose entries may be null and are tested before use.
 */
#include "battleflow/field/battleflow_field_battle.h"

#include <algorithm>
#include <cstring>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_actor.h"
#include "core/debug/debug_print.h"
#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_battle.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {

namespace {

// Held as a plain pointer and not copied, so an installed link must outlive its use here.
const FieldBattleLink* g_fieldBattleLink = nullptr;
const FieldBattleLink kFieldBattleNoLink{};

// Gives callers a table to read even when none is installed, so they test the single callbacks and
// not the link.
const FieldBattleLink& WatchLink() { return g_fieldBattleLink != nullptr ? *g_fieldBattleLink : kFieldBattleNoLink; }

// The watch's calm state also ends the voices' prompt; the alert state's music fades in over this.
constexpr float kWatchMusicFade = 0.25f;
constexpr uint32_t kWatchScenarioNoMusic = 7;

// The voices are quiet while any of these scenario flags holds; the prompt while the last does.
constexpr uint32_t kVoiceQuietFlags[] = {1, 4, 6};
constexpr uint32_t kVoiceScenarioNoPrompt = 31;
constexpr float kVoiceNearReach = 8.0f;
constexpr float kVoiceStrongLongTime = 10.0f;
constexpr float kVoicePromptInterval = 20.0f;
constexpr float kVoicePinchDelay = 5.0f;
constexpr int32_t kVoiceLowHpPercent = 20;
constexpr uint32_t kVoiceRowBoss = 0x2;    // in the row's second letter word
constexpr uint32_t kVoiceRowStrong = 0x4;  // in the row's first letter word
constexpr float kVoiceSpecialState = 8.0f;

// One monster that passed the first filter of Refresh. `alwaysListed` skips the sight test, and
// `keep` lets a near monster stay listed when its sight is blocked.
struct WatchCandidate {
  fieldmap::monster::Monster* monster = nullptr;
  bool far = false;
  bool alwaysListed = false;
  bool keep = false;
  float distance = 0.0f;
};

// Does nothing when no monster link or no mark callback is installed.
void WatchMark(fieldmap::monster::Monster* monster, bool on) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (link != nullptr && link->markMonster != nullptr) link->markMonster(monster, FieldMonsterLink::kMarkSight, on);
}

}  // namespace

void InstallFieldBattleLink(const FieldBattleLink* link) { g_fieldBattleLink = link; }
const FieldBattleLink* GetFieldBattleLink() { return g_fieldBattleLink; }

// ---- The watch ----

void FieldBattle::InstallStates() {
  stateMachine.states[kStateCalm] = &StateCalm;
  stateMachine.states[kStateNear] = &StateNear;
  stateMachine.states[kStateAlert] = &StateAlert;
}

// Refresh goes first because it picks the state that the machine then runs. A turn battle halts
// both, so the slots and the state stay as they were.
void FieldBattle::Update(float dt) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->turnBattleActive != 0) return;
  Refresh();
  stateMachine.Update(dt);
}

// Rebuilds the list from nothing, then brings the slots and the state into line with it. When
// something it needs is missing it returns early with both flags cleared, but slots and state keep
// their last values.
void FieldBattle::Refresh() {
  anyListed = 0;
  anyAlert = 0;
  const Manager* manager = Manager::GetInstance();
  const FieldBattleLink& link = WatchLink();
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  chara::Actor* player = link.playerChara != nullptr ? link.playerChara() : nullptr;
  if (manager == nullptr || manager->turnBattleActive != 0 || player == nullptr || monsters == nullptr ||
      monsters->monsterFacts == nullptr || link.measure == nullptr) {
    return;
  }
  // A negative size means no candidates are gathered; the code below still runs, so the slots
  // empty and the state goes calm.
  const float areaSize = link.areaSize != nullptr ? link.areaSize() : -1.0f;
  const bool onLadder = link.playerOnLadder != nullptr && link.playerOnLadder();

  // Candidates, near and far apart so that the near ones are listed first.
  vrx::FixedArray<WatchCandidate, kWatchMaxCandidates> candidates;
  if (areaSize >= 0.0f) {
    for (const MonsterAreaRecord& group : manager->monsterAreas) {
      for (fieldmap::monster::Monster* monster : group.monsters) {
        if (candidates.IsFull()) break;
        WatchMark(monster, true);
        const FieldMonsterFacts facts = monsters->monsterFacts(monster);
        if (!facts.targetable) continue;
        const WatchMeasure measure = link.measure(monster, player);
        bool forced = false;
        // On a ladder, or with a height that does not fit, a monster is dropped unless it has
        // keepListed. Such a forced one can still enter as near, never as far.
        if (onLadder || !measure.heightOk) {
          WatchMark(monster, false);
          if (!facts.keepListed) continue;
          forced = true;
        }
        WatchCandidate candidate{monster, false, measure.alwaysListed, facts.keepListed, measure.distance};
        if (measure.alwaysListed || measure.distance < kWatchNearReach) {
          // Near monsters enter whether in view or not. Far ones must be in view and within half
          // the area size past kWatchNearReach, so an area size of 20 allows 10 more.
          candidates.Add(candidate);
        } else if (measure.distance < areaSize / 2.0f + kWatchNearReach && measure.inView && !forced) {
          candidate.far = true;
          candidates.Add(candidate);
        }
      }
    }
  }

  // The list holds every candidate that passes (the state counts them all); the slots keep the
  // first kCombatantCount.
  vrx::FixedArray<const WatchCandidate*, kWatchMaxCandidates> listed;
  // The near pass must come first, because a far candidate passes only when it is within the area
  // size of a monster already listed. Far ones listed earlier count too, so a group can be drawn
  // in one after another, in the order of the candidates.
  for (const bool farPass : {false, true}) {
    for (const WatchCandidate& candidate : candidates) {
      if (candidate.far != farPass) continue;
      if (!candidate.alwaysListed) {
        if (candidate.far) {
          bool nearListed = false;
          for (const WatchCandidate* other : listed) {
            if (link.monsterDistance != nullptr && link.monsterDistance(other->monster, candidate.monster) <= areaSize) {
              nearListed = true;
              break;
            }
          }
          if (!nearListed) continue;
        }
        // Blocked sight removes the mark in either case, but a near candidate with `keep` remains
        // listed.
        if (link.sightBlocked != nullptr && link.sightBlocked(candidate.monster, player)) {
          WatchMark(candidate.monster, false);
          if (candidate.far || !candidate.keep) continue;
        }
      }
      // The list points into `candidates`, which must not change from here on.
      listed.Add(&candidate);
    }
  }

  // Walks from the last slot down because RemoveSlot moves later slots forward. Those have been
  // checked already, so none is skipped.
  for (uint32_t i = kCombatantCount; i-- > 0;) {
    if (combatants[i].monster == nullptr) continue;
    const bool stays = std::any_of(listed.begin(), listed.end(), [this, i](const WatchCandidate* candidate) {
      return candidate->monster == combatants[i].monster;
    });
    if (!stays) RemoveSlot(i);
  }
  for (const WatchCandidate* candidate : listed) {
    anyListed = 1;
    if (monsters->monsterFacts(candidate->monster).alerted) anyAlert = 1;
    Combatant* slot = nullptr;
    // Finds the monster's own slot or the first free one in a single search. This needs the used
    // slots packed at the front, as RemoveSlot keeps them; with a gap, one monster could take two
    // slots.
    for (Combatant& combatant : combatants) {
      if (combatant.monster == candidate->monster || combatant.monster == nullptr) {
        slot = &combatant;
        break;
      }
    }
    // With the slots full the monster gets none, though it has already counted towards anyListed
    // and anyAlert.
    if (slot == nullptr) continue;
    slot->monster = candidate->monster;
    slot->far = candidate->far ? 1 : 0;
    slot->distance = candidate->distance;
    // 0xFFFF stands for no id; the slot then keeps the chrId and actor it had.
    const uint32_t chrId = link.combatChrId != nullptr ? link.combatChrId(candidate->monster) : 0xFFFF;
    if (chrId != 0xFFFF && monsters->monsterChara != nullptr) {
      slot->chrId = chrId;
      // The HUD's gauges and markers change the chara they are handed.
      slot->actor = const_cast<chara::Actor*>(monsters->monsterChara(candidate->monster));
    }
  }

  // Near is entered from calm alone. Once alert, the watch stays so while monsters are listed,
  // even if none is alerted any more, and goes calm when the list is empty.
  if (anyAlert != 0) {
    stateMachine.ChangeState(kStateAlert);
  } else if (anyListed != 0) {
    if (stateMachine.GetCurrentState() == kStateCalm) stateMachine.ChangeState(kStateNear);
  } else {
    stateMachine.ChangeState(kStateCalm);
  }
}

// Closes the gap by moving the following used slots one forward, then clears the last one moved.
// With A, B, C in slots 0 to 2, removing 0 leaves B, C and an empty slot 2. An index out of range
// is ignored.
void FieldBattle::RemoveSlot(uint32_t index) {
  if (index >= kCombatantCount) return;
  uint32_t last = index;
  for (uint32_t i = index; i + 1 < kCombatantCount && combatants[i + 1].monster != nullptr; ++i) {
    combatants[i] = combatants[i + 1];
    last = i + 1;
  }
  combatants[last] = Combatant{};
  const Manager* manager = Manager::GetInstance();
  const bool turnBattle = manager != nullptr && manager->turnBattleActive != 0;
  const bool anyUsed = std::any_of(std::begin(combatants), std::end(combatants),
                                   [](const Combatant& combatant) { return combatant.monster != nullptr; });
  // Emptying the last slot calms the watch at once, except during a turn battle.
  if (!anyUsed && !turnBattle) stateMachine.ChangeState(kStateCalm);
}

// True when a slot's monster is in kStateStunned; in the calm state it is false without looking at
// the slots.
bool FieldBattle::IsAnyMonsterInState4() const {
  const int32_t state = stateMachine.GetCurrentState();
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if ((state != kStateNear && state != kStateAlert) || link == nullptr || link->monsterFacts == nullptr) return false;
  return std::any_of(std::begin(combatants), std::end(combatants), [link](const Combatant& combatant) {
    return combatant.monster != nullptr &&
           link->monsterFacts(combatant.monster).state == FieldMonsterFacts::kStateStunned;
  });
}

void FieldBattle::StateCalm(FieldBattle* self, float) {
  // The work below is done once, on the first frame of the state.
  if (self->stateMachine.GetFramesInState() != 0) return;
  const FieldBattleLink& link = WatchLink();
  if (Manager* manager = Manager::GetInstance()) {
    manager->fieldBattleVoiceTimer = 0.0f;
    manager->fieldBattleVoiceActive = 0;
  }
  if (link.clearFieldBattleTally != nullptr) link.clearFieldBattleTally();
  // A result still to be shown needs the counters of the fight.
  if (link.resultDialogAllowed == nullptr || !link.resultDialogAllowed()) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) {
      std::fill(std::begin(save->tacticalBonuses), std::end(save->tacticalBonuses), savedata::TacticalBonusEntry{});
    }
    VRX_LOG(0, "%s", kLogResetTacticalBonus);
    if (link.clearPlayerTarget != nullptr) link.clearPlayerTarget();
  }
  const bool event = link.eventRunning != nullptr && link.eventRunning();
  // A running event keeps the music as it is.
  if (!event && link.playPlaceMusic != nullptr) link.playPlaceMusic();
}

void FieldBattle::StateNear(FieldBattle*, float) {}

void FieldBattle::StateAlert(FieldBattle* self, float) {
  // Done once on entering, so the music is not started again on each frame. The scenario flag
  // silences the music but does not hold back the battle flags set after it.
  if (self->stateMachine.GetFramesInState() != 0) return;
  const FieldBattleLink& link = WatchLink();
  if (!scenario::GetFlag(kWatchScenarioNoMusic) && link.playBattleMusic != nullptr) {
    link.playBattleMusic(0, kWatchMusicFade);
  }
  if (link.setBattleFlags != nullptr) link.setBattleFlags(savedata::Manager::kFightFlagFieldAlert);
}

// Fills in the facts that come from the data row. `tookHit` is read, not written, so the caller
// must set it first. With a hit scale of 50 and a percentage of 30 the value is 15, and hitSeen
// needs a limit of at least 16.
void ReadVoiceRowFacts(const datatable::StatusParam& row, uint32_t hitScale, VoiceFacts* facts) {
  if (facts == nullptr) return;
  facts->boss = (row.letters2 & kVoiceRowBoss) != 0;
  facts->strong = (row.letters & kVoiceRowStrong) != 0;
  facts->special = row.specialState >= kVoiceSpecialState;
  // Unsigned and in 64 bits, so that a large scale cannot wrap below the limit.
  facts->hitSeen = facts->tookHit && uint64_t{hitScale} * row.GetVoiceHitPercent() / 100 < row.GetVoiceHitLimit();
}

// The order matters: the slots are refreshed, then published, then read by the voices, so all of
// them work on the same frame's monsters. The voices are called during a turn battle too and
// return by their own check.
void UpdateFieldBattleFlow(Manager& manager, float dt) {
  if (manager.fieldBattle != nullptr && manager.turnBattleActive == 0) {
    manager.fieldBattle->Update(dt);
    manager.PublishEngagedMonsters();
  }
  manager.UpdateFieldBattleVoices(dt);
}

// ---- The manager's services ----

void Manager::ResetMonsters(uint32_t flags, uint32_t chrId, const char* areaName) {
  // Works in two ways. Without kResetRespawn the chosen monsters are reset one by one; with it
  // whole areas are cleared and the map's monsters placed again, and chrId is not used.
  const MonsterAreaLink* areas = GetMonsterAreaLink();
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  // A name of fewer than two characters stands for every area.
  const bool everyArea = areaName == nullptr || areaName[0] == '\0' || areaName[1] == '\0';
  auto selected = [&](const MonsterAreaRecord& group) {
    if (everyArea) return true;
    // An area whose name cannot be had is not selected when a name was asked for.
    const char* name = areas != nullptr && areas->areaName != nullptr && group.area != nullptr
                           ? areas->areaName(group.area)
                           : nullptr;
    return name != nullptr && std::strcmp(name, areaName) == 0;
  };
  if ((flags & kResetRespawn) == 0) {
    if (monsters == nullptr || monsters->resetMonster == nullptr || monsters->monsterChara == nullptr) return;
    for (MonsterAreaRecord& group : monsterAreas) {
      if (!selected(group)) continue;
      for (fieldmap::monster::Monster* monster : group.monsters) {
        // A chrId of 0xFFFF takes every monster of the area. For another id the facts are needed,
        // and without them no monster matches.
        if (chrId != 0xFFFF && (monsters->monsterFacts == nullptr || monsters->monsterFacts(monster).chrId != chrId)) {
          continue;
        }
        monsters->resetMonster(monster, flags);
      }
    }
    return;
  }
  // Slots and remembered targets are let go before the areas are cleared, so that neither still
  // refers to a monster that is being removed. All slots are emptied, even when a single area is
  // named.
  if (fieldBattle != nullptr) {
    for (FieldBattle::Combatant& slot : fieldBattle->combatants) slot = FieldBattle::Combatant{};
  }
  const FieldBattleLink& link = WatchLink();
  if (link.forgetMonsterTargets != nullptr) link.forgetMonsterTargets();
  for (MonsterAreaRecord& group : monsterAreas) {
    if (selected(group) && link.clearAreaMonsters != nullptr) link.clearAreaMonsters(group.area);
  }
  if (link.placeMapMonsters != nullptr) link.placeMapMonsters();
}

namespace {

// The horizontal middle of the acting chara and the charas it aims at, reserve members left out.
vmath::Vector3 StageCentroid(const Chara* acting) {
  // The plain average of the positions: an acting chara at x 2 with targets at x 4 and 6 gives x
  // 4. With no chara to count, the sum stays zero and the division is skipped.
  vmath::Vector3 sum(0.0f, 0.0f, 0.0f);
  float count = 0.0f;
  auto add = [&](const Chara* chara) {
    if (chara == nullptr || chara->actor == nullptr) return;
    sum += chara->actor->GetTransform()->position;
    count += 1.0f;
  };
  add(acting);
  if (acting != nullptr) {
    for (const TargetEntry& target : acting->targets) {
      const Chara* chara = target.chara;
      // The acting chara was added above and may be among its own targets; skipping it here keeps
      // it from counting twice.
      if (chara == acting || chara == nullptr || chara->actor == nullptr ||
          chara->actor->kind == chara::kCharaKindReserve) {
        continue;
      }
      add(chara);
    }
  }
  if (count > 0.0f) sum /= count;
  sum.y = 0.0f;
  return sum;
}

// A chara attached to another is left out, both when moving and when restoring.
bool StageMovable(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr && !chara->actor->attachedToChara;
}

}  // namespace

// Moves the whole group so that its middle lands on the stage point. atStagePoint guards against a
// second move and is set even when no point is given, so a later restore still runs.
bool Manager::MoveBattleToStagePoint() {
  if (atStagePoint != 0) return false;
  const FieldBattleLink& link = WatchLink();
  if (link.showBattleArea != nullptr) link.showBattleArea(false);
  atStagePoint = 1;
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  if (link.battleStagePoint != nullptr && link.battleStagePoint(&point)) {
    // Taken before the loop, since placing the charas changes the positions it is made from.
    const vmath::Vector3 centre = StageCentroid(actingChara);
    for (Chara* chara : createdCharas) {
      if (!StageMovable(chara)) continue;
      const vmath::Vector3 at = chara->actor->GetTransform()->position;
      // Keeps each chara's offset from the middle: with the point at x 100 and the middle at x 4,
      // a chara at x 6 goes to x 102. Height is not offset; all stand at the point's y.
      chara->PlaceAt(vmath::Vector3(point.x - centre.x + at.x, point.y, point.z - centre.z + at.z));
    }
    turnAreaCenter = point;
  }
  if (link.moveToStagePoint != nullptr) link.moveToStagePoint(*this);
  // The script that asks always goes on as if nothing was moved.
  return false;
}

// Undoes the move, and returns false when there is none to undo. The turn area's centre is read
// again from the battle area; without one it keeps its present value.
bool Manager::RestoreBattleFromStagePoint() {
  if (atStagePoint == 0) return false;
  const FieldBattleLink& link = WatchLink();
  if (link.showBattleArea != nullptr) link.showBattleArea(true);
  atStagePoint = 0;
  for (Chara* chara : createdCharas) {
    if (StageMovable(chara)) chara->RestorePlacement();
  }
  if (battleArea != nullptr) turnAreaCenter = battleArea->GetTransform()->position;
  if (link.restoreFromStagePoint != nullptr) link.restoreFromStagePoint(*this);
  return true;
}

// Sums up the near living monsters, then makes voice requests and at most one command prompt. The
// early returns also skip the countdown at the end, so the prompt timer stands still while voices
// are quiet.
void Manager::UpdateFieldBattleVoices(float dt) {
  const FieldBattleLink& link = WatchLink();
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  for (const uint32_t flag : kVoiceQuietFlags) {
    if (scenario::GetFlag(flag)) return;
  }
  if (turnBattleActive != 0 || link.fieldIdle == nullptr || !link.fieldIdle() ||
      stateMachine.GetCurrentState() != kStateField || fieldBattle == nullptr) {
    return;
  }
  bool boss = false, strong = false, strongLong = false, special = false, hitSeen = false;
  bool survivesLow = false, survivesHigh = false;
  int32_t nearCount = 0;
  if (monsters != nullptr && monsters->monsterFacts != nullptr && monsters->monsterObject != nullptr) {
    for (const FieldBattle::Combatant& slot : fieldBattle->combatants) {
      // Far slots and dead monsters add nothing to the facts below.
      if (slot.monster == nullptr || slot.far != 0) continue;
      const Object* object = monsters->monsterObject(slot.monster);
      if (object != nullptr && object->IsDead()) continue;
      const FieldMonsterFacts facts = monsters->monsterFacts(slot.monster);
      const VoiceFacts voice = link.voiceFacts != nullptr ? link.voiceFacts(slot.monster) : VoiceFacts{};
      boss |= voice.boss;
      strong |= voice.strong;
      strongLong |= voice.strong && facts.engagedTime > kVoiceStrongLongTime;
      special |= voice.special && facts.state == FieldMonsterFacts::kStateSpecial;
      hitSeen |= voice.hitSeen;
      const bool onField = facts.state != FieldMonsterFacts::kStateFinished &&
                           facts.state != FieldMonsterFacts::kStateGone && !facts.leaving;
      // Looks for a stunned monster that took a hit and would outlast the predicted damage. With
      // 150 of 1000 HP it is at 15 percent and sets survivesLow; exactly 20 percent sets
      // survivesHigh. A maxHp of 0 counts as 100 percent, and the 64-bit product cannot overflow.
      if (onField && voice.hp > 0 && facts.state == FieldMonsterFacts::kStateStunned && voice.tookHit &&
          voice.predictedDamage < voice.hp) {
        const int64_t percent = voice.maxHp > 0 ? int64_t{voice.hp} * 100 / voice.maxHp : 100;
        (percent < kVoiceLowHpPercent ? survivesLow : survivesHigh) = true;
      }
      if (slot.distance <= kVoiceNearReach) ++nearCount;
    }
  }
  if (link.requestActiveVoice != nullptr) {
    // One trigger is chosen, and the order of the tests is its priority: a boss among five near
    // monsters asks for 17, not 15.
    uint32_t trigger = 0;
    if (boss) {
      trigger = 17;
    } else if (nearCount > 3) {
      trigger = 15;
    } else if (strong) {
      trigger = 16;
    } else if (special) {
      trigger = 18;
    } else if (hitSeen) {
      trigger = 19;
    }
    if (trigger != 0) link.requestActiveVoice(trigger);
    // The requests for 4 and 20 are made on top of the trigger above, so one update can ask for up
    // to three voices.
    if (link.resultTimer != nullptr && link.resultTimer() > kVoicePinchDelay && link.partyInPinch != nullptr &&
        link.partyInPinch()) {
      link.requestActiveVoice(4);
    }
    if (fieldBattle->stateMachine.GetCurrentState() == FieldBattle::kStateAlert && link.voiceCooldown != nullptr &&
        link.voiceCooldown() <= 0.0f) {
      link.requestActiveVoice(20);
    }
  }
  if (fieldBattleVoiceTimer <= 0.0f && !scenario::GetFlag(kVoiceScenarioNoPrompt)) {
    int32_t prompt = 0;
    if (strongLong) {
      prompt = 22;
    } else if (survivesHigh) {
      // The low HP prompt also needs exactly one monster within reach, and it gives way to both
      // prompts above.
      prompt = 23;
    } else if (survivesLow && nearCount == 1) {
      prompt = 24;
    }
    if (prompt != 0) {
      // The timer is set before the prompt is played, so a prompt that fails also waits the full
      // 20 seconds before the next try.
      fieldBattleVoiceTimer = kVoicePromptInterval;
      fieldBattleVoiceActive = 1;
      if (link.playCommandPrompt == nullptr || !link.playCommandPrompt(prompt)) {
        VRX_LOG(3, kMessageBadScriptFunction, kFunctionCommandPrompt);
      }
    }
  }
  // Runs in the same update that set the timer, so a step of 0.05 leaves 19.95. Stopping at 0
  // keeps the value from drifting below it while no prompt is due.
  fieldBattleVoiceTimer = std::max(0.0f, fieldBattleVoiceTimer - dt);
}

}  // namespace tenvo::battle
