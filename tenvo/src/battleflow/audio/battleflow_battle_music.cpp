#include "battleflow/audio/battleflow_battle_music.h"

#include <algorithm>
#include <iterator>

namespace tenvo::battle {
namespace {

constexpr int32_t kBattleMusicBattleVariant = 1;
constexpr int32_t kBattleMusicPinchVariant = 2;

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

void InstallBattleMusic() { Manager::readMapMusic = &BattleMusicReadPublished; }

void RemoveBattleMusic() { Manager::readMapMusic = nullptr; }

sound::BGMSet GetFieldBattleMusic(const sound::Music& music) {
  sound::BGMSet set = music.GetCurrentSet();
  if (set.IsEmpty()) {
    set = sound::BGMSet{};
    music.FirstBattleSet(&set);
  }
  return set;
}

void UpdateBattleMusic(sound::Music& music, float fade, const BattleMusicChoice& choice) {
  sound::BGMSet monsterSet;
  const bool found = choice.battleSetId != 0 && music.FindBattleSet(choice.battleSetId, &monsterSet) &&
                     monsterSet.extra != sound::BGMSet::kNoExtra;
  if (found) {
    music.PlayBattleBGM(choice.battleSetId, fade, false, false);
  } else if (!choice.holdFieldMusic) {
    const sound::BGMSet field = GetFieldBattleMusic(music);
    if (!field.IsEmpty()) {
      if (music.GetCurrentVariant() < 0 || !BattleMusicSameSet(field, music.GetCurrentSet())) {
        music.PlayMapBGM(field, kBattleMusicBattleVariant, fade, 0);
      } else {
        music.SwitchMapBGMVariant(kBattleMusicBattleVariant, fade);
      }
    }
  }
  if (choice.partyInPinch && !choice.holdPinchMusic) {
    music.SwitchMapBGMVariant(kBattleMusicPinchVariant, fade);
    return;
  }
  music.SwitchMapBGMVariant(kBattleMusicBattleVariant, fade);
}

}  // namespace tenvo::battle
