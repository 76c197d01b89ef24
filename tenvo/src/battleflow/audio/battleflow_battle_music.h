// The battle's music over the game music: the map music a turn battle keeps at its start, the
// field battle's music set, and the variant a battle turn asks for.
#pragma once

#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "sound/sound_music.h"

namespace tenvo::battle {

// What decides a battle turn's music besides the game music itself.
struct BattleMusicChoice {
  // The battle set the joining monsters name (0 none).
  int32_t battleSetId = 0;
  // Scripts hold the field battle's music back, and the pinch music.
  bool holdFieldMusic = false;
  bool holdPinchMusic = false;
  bool partyInPinch = false;
};

// The music's current set, its extra word as the priority and its variant; false without music.
bool ReadMapMusic(const sound::Music& music, Manager::SavedMusicState* state);
// Installs Manager::readMapMusic over the published game music; Remove uninstalls it.
void InstallBattleMusic();
void RemoveBattleMusic();

// The map music kept at the battle's start plays again (a retried battle); nothing for an empty
// state.
void ReplaySavedMusic(sound::Music& music, const Manager::SavedMusicState& state);
inline constexpr float kSavedMusicFade = 1.0f;

// The field battle's music: the map music playing, else the table's first battle set; a monster
// of the field battle watch (when given) whose setting names a set of higher priority takes over.
sound::BGMSet GetFieldBattleMusic(const sound::Music& music, const Manager* manager = nullptr);

// The set the turn battle's monsters name: of the battle area's monsters that are not hidden, the
// last whose setting names a set the table holds with a priority; 0 outside a turn battle or none.
int32_t FindTurnBattleMusicSet(const Manager& manager, const sound::Music& music);

// A battle turn's music with the given fade: the monsters' set when the table has it, else the
// field battle's music at variant 1; the pinch variant 2; else variant 1 of what plays.
void UpdateBattleMusic(sound::Music& music, float fade, const BattleMusicChoice& choice,
                       const Manager* manager = nullptr);
// The turn battle's music over the fade (its start and each turn's begin): the battle area's
// monsters' set, the party's plight and the scripts' holds, on the published music.
void UpdateTurnBattleMusic(const Manager& manager, float fade);

}  // namespace tenvo::battle
