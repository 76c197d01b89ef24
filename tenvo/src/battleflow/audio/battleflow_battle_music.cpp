/*
 * Saves and replays the map music around a battle and picks the set and variant that play during
 * it. UpdateTurnBattleMusic gathers the monsters' set id, the two script holds and the party's
 * state into a BattleMusicChoice, and UpdateBattleMusic acts on it, so the decision can also be
 * driven without the published music. The saved state travels through the hook
 * Manager::readMapMusic, which is filled only between InstallBattleMusic and RemoveBattleMusic.
 */
#include "battleflow/audio/battleflow_battle_music.h"

#include <algorithm>
#include <iterator>

#include "battle/field/battle_field_battle.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

constexpr int32_t kBattleMusicBattleVariant = 1;
constexpr int32_t kBattleMusicPinchVariant = 2;
// Scenario flags (bit 7 of the script system's bytes 0 and 2): the scripts hold the field
// battle's music, and the pinch music, back.
constexpr uint32_t kBattleMusicHoldField = 7;
// The flag number is byte * 8 + bit: byte 2, bit 7 gives 2 * 8 + 7 = 23.
constexpr uint32_t kBattleMusicHoldPinch = 23;

// The set a monster's setting names, when the table holds it with a priority; 0 otherwise.
int32_t BattleMusicSetOf(const chara::Actor* actor, const sound::Music& music, sound::BGMSet* out) {
  const datatable::MonsterSettingParam* row = actor != nullptr ? actor->monsterSetting : nullptr;
  if (row == nullptr || row->bgmSetId == 0) return 0;
  sound::BGMSet set;
  // Sets without a priority are refused here, so callers can compare `extra` directly. `out` stays
  // untouched whenever 0 is returned.
  if (!music.FindBattleSet(row->bgmSetId, &set) || set.extra == sound::BGMSet::kNoExtra) return 0;
  if (out != nullptr) *out = set;
  return row->bgmSetId;
}

// Compares the tracks only; sets that differ just in `extra` count as the same music.
bool BattleMusicSameSet(const sound::BGMSet& a, const sound::BGMSet& b) {
  return std::equal(std::begin(a.tracks), std::end(a.tracks), std::begin(b.tracks));
}

bool BattleMusicReadPublished(Manager::SavedMusicState* state) {
  const sound::Music* music = sound::Music::GetInstance();
  return music != nullptr && ReadMapMusic(*music, state);
}

}  // namespace

bool ReadMapMusic(const sound::Music& music, Manager::SavedMusicState* state) {
  if (state == nullptr) return false;
  const sound::BGMSet& set = music.GetCurrentSet();
  *state = Manager::SavedMusicState{};
  // The casts to unsigned are undone in ReplaySavedMusic, so both loops must keep the same three
  // tracks in the same order.
  for (int i = 0; i < 3; ++i) state->ids[i] = static_cast<uint32_t>(set.tracks[i]);
  state->priority = static_cast<uint32_t>(set.extra);
  state->variant = music.GetCurrentVariant();
  return true;
}

void ReplaySavedMusic(sound::Music& music, const Manager::SavedMusicState& state) {
  if (state.IsEmpty()) return;
  sound::BGMState replay;
  for (int i = 0; i < 3; ++i) replay.set.tracks[i] = static_cast<int32_t>(state.ids[i]);
  replay.set.extra = static_cast<int32_t>(state.priority);
  replay.variant = state.variant;
  replay.valid = 1;
  music.RestoreBGMState(replay, kSavedMusicFade);
}

// The hook looks the music up at each call, so it may be installed before the music exists; until
// then it returns false.
void InstallBattleMusic() { Manager::readMapMusic = &BattleMusicReadPublished; }

void RemoveBattleMusic() { Manager::readMapMusic = nullptr; }

sound::BGMSet GetFieldBattleMusic(const sound::Music& music, const Manager* manager) {
  sound::BGMSet set = music.GetCurrentSet();
  if (set.IsEmpty()) {
    set = sound::BGMSet{};
    music.FirstBattleSet(&set);
  }
  if (manager == nullptr || manager->fieldBattle == nullptr) return set;
  for (const FieldBattle::Combatant& slot : manager->fieldBattle->combatants) {
    if (slot.monster == nullptr) continue;
    sound::BGMSet named;
    // The comparison is strict, so the earlier one wins a tie: from a map priority of 2, monsters
    // with 5, 5 and 3 leave the first 5.
    if (BattleMusicSetOf(slot.actor, music, &named) != 0 && named.extra > set.extra) set = named;
  }
  return set;
}

int32_t FindTurnBattleMusicSet(const Manager& manager, const sound::Music& music) {
  const FieldMonsterLink* monsters = GetFieldMonsterLink();
  if (manager.turnBattleActive == 0 || manager.battleMonsterArea == nullptr || monsters == nullptr ||
      monsters->monsterChara == nullptr) {
    return 0;
  }
  int32_t found = 0;
  for (const MonsterAreaRecord& group : manager.monsterAreas) {
    if (group.area != manager.battleMonsterArea) continue;
    for (const fieldmap::monster::Monster* monster : group.monsters) {
      const chara::Actor* actor = monster != nullptr ? monsters->monsterChara(monster) : nullptr;
      if (actor == nullptr || (actor->charaFlags & chara::CharaFlags::kDisabled) != 0) continue;
      const int32_t id = BattleMusicSetOf(actor, music, nullptr);
      // Priority plays no part here: ids 12, 0, 15 in order give 15, since a 0 never replaces an
      // earlier find.
      if (id != 0) found = id;
    }
  }
  return found;
}

void UpdateTurnBattleMusic(const Manager& manager, float fade) {
  sound::Music* music = sound::Music::GetInstance();
  if (music == nullptr) return;
  BattleMusicChoice choice;
  choice.battleSetId = FindTurnBattleMusicSet(manager, *music);
  choice.holdFieldMusic = scenario::GetFlag(kBattleMusicHoldField);
  choice.holdPinchMusic = scenario::GetFlag(kBattleMusicHoldPinch);
  choice.partyInPinch = manager.IsPartyInPinch();
  UpdateBattleMusic(*music, fade, choice, &manager);
}

void UpdateBattleMusic(sound::Music& music, float fade, const BattleMusicChoice& choice, const Manager* manager) {
  sound::BGMSet monsterSet;
  const bool found = choice.battleSetId != 0 && music.FindBattleSet(choice.battleSetId, &monsterSet) &&
                     monsterSet.extra != sound::BGMSet::kNoExtra;
  if (found) {
    music.PlayBattleBGM(choice.battleSetId, fade, false, false);
  } else if (!choice.holdFieldMusic) {
    const sound::BGMSet field = GetFieldBattleMusic(music, manager);
    if (!field.IsEmpty()) {
      // A set already playing is not started again; only its variant changes. A negative variant
      // forces a start even when the tracks match.
      if (music.GetCurrentVariant() < 0 || !BattleMusicSameSet(field, music.GetCurrentSet())) {
        music.PlayMapBGM(field, kBattleMusicBattleVariant, fade, 0);
      } else {
        music.SwitchMapBGMVariant(kBattleMusicBattleVariant, fade);
      }
    }
  }
  // Runs after any of the branches above, so pinch also applies over a monsters' set or held field
  // music.
  if (choice.partyInPinch && !choice.holdPinchMusic) {
    music.SwitchMapBGMVariant(kBattleMusicPinchVariant, fade);
    return;
  }
  music.SwitchMapBGMVariant(kBattleMusicBattleVariant, fade);
}

}  // namespace tenvo::battle
