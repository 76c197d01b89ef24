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

// The field battle's music: the map music playing, else the table's first battle set. Monsters of
// the field battle watch whose settings name a set of higher priority wait on those settings.
sound::BGMSet GetFieldBattleMusic(const sound::Music& music);

// A battle turn's music with the given fade: the monsters' set when the table has it, else the
// field battle's music at variant 1; the pinch variant 2; else variant 1 of what plays.
void UpdateBattleMusic(sound::Music& music, float fade, const BattleMusicChoice& choice);

}  // namespace tenvo::battle
