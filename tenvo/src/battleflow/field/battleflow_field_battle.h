// The field battle's services of the battle flow: the watch's refresh and states, the monsters'
// reset and respawn, the stage-point moves and the voices that comment on a field battle. What
// they ask of the field, the sound and the save data goes through FieldBattleLink, which the
// application installs; an entry that is not installed answers "nothing there".
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct StatusParam;
}
namespace tenvo::fieldmap {
class MonsterAreaActor;
}
namespace tenvo::fieldmap::monster {
class Monster;
}

namespace tenvo::battle {

class Manager;

// What the watch measures of one monster against the player.
struct WatchMeasure {
  float distance = 0.0f;      // horizontal surface distance to the player
  bool heightOk = true;       // at most 10 above or below the player
  bool inView = false;        // inside the camera's view
  bool alwaysListed = false;  // its combat entity carries the always-listed flag (0x4000000)
};

// What a voice survey reads of one listed monster.
struct VoiceFacts {
  bool boss = false;           // voice flag bit 1 of its status row
  bool strong = false;         // status flag bit 2
  bool special = false;        // special-state value of 8 or more
  bool hitSeen = false;        // within the hit limit and it took a hit of kind 1
  bool tookHit = false;        // it holds a received hit of kind 1
  int32_t hp = 0;
  int32_t maxHp = 0;
  int32_t predictedDamage = 0;  // what skill 3 of the player would deal to it
};

// What the monster's status row tells of it: boss, strong and special; hit seen when it took a hit
// and `hitScale` x the row's percentage / 100 stays below its limit (`tookHit` read first).
void ReadVoiceRowFacts(const datatable::StatusParam& row, uint32_t hitScale, VoiceFacts* facts);

struct FieldBattleLink {
  // ---- The watch's refresh ----
  // The field player's chara, null without one.
  chara::Actor* (*playerChara)() = nullptr;
  // The size of the battle's monster area at the player; negative when there is none.
  float (*areaSize)() = nullptr;
  bool (*playerOnLadder)() = nullptr;
  WatchMeasure (*measure)(fieldmap::monster::Monster* monster, const chara::Actor* player) = nullptr;
  // The surface distance between two monsters' charas.
  float (*monsterDistance)(fieldmap::monster::Monster* a, fieldmap::monster::Monster* b) = nullptr;
  // Whether the scene blocks the ray between the monster's eyes and the player's.
  bool (*sightBlocked)(fieldmap::monster::Monster* monster, const chara::Actor* player) = nullptr;
  // The chr id of the monster's chara when the chara has a combat entity; 0xFFFF otherwise.
  uint32_t (*combatChrId)(fieldmap::monster::Monster* monster) = nullptr;

  // ---- The watch's states ----
  bool (*eventRunning)() = nullptr;
  // Whether the result dialog may open after a fight.
  bool (*resultDialogAllowed)() = nullptr;
  // The save work's field-battle tally back to empty.
  void (*clearFieldBattleTally)() = nullptr;
  void (*clearPlayerTarget)() = nullptr;
  // The music of the current place again; the battle's music set as map music variant 0 (switched
  // to it when the set already plays) with the fade.
  void (*playPlaceMusic)() = nullptr;
  void (*playBattleMusic)(int32_t variant, float fade) = nullptr;
  // Sets bits of the save manager's battle flag word.
  void (*setBattleFlags)(uint32_t bits) = nullptr;

  // ---- Respawn ----
  // Under the field's chara-list lock: every monster chara is forgotten as a target by the cursor,
  // the player and the followers.
  void (*forgetMonsterTargets)() = nullptr;
  // The area forgets the monsters it placed and, under the lock, its monsters' charas go.
  void (*clearAreaMonsters)(fieldmap::MonsterAreaActor* area) = nullptr;
  // The map's monsters are placed again.
  void (*placeMapMonsters)() = nullptr;

  // ---- Voices ----
  // The field is quiet enough to comment: the field map in its state 2 with its event queue idle.
  bool (*fieldIdle)() = nullptr;
  VoiceFacts (*voiceFacts)(fieldmap::monster::Monster* monster) = nullptr;
  // The result dialog's running timer (negative until it runs), the battle voices' cool-down and
  // whether the party is in a pinch.
  float (*resultTimer)() = nullptr;
  float (*voiceCooldown)() = nullptr;
  bool (*partyInPinch)() = nullptr;
  void (*requestActiveVoice)(uint32_t trigger) = nullptr;
  // Runs "btlsys.PlayCommandPromptAVoice" with the prompt to its end; false when it is missing.
  bool (*playCommandPrompt)(int32_t prompt) = nullptr;

  // ---- Stage point ----
  // Shows or hides the turn-battle area; the stage point of the battle's monster area (false
  // without one); the field's share of the move to it and back (the map's display flags, the
  // objects near the point and the placed effects).
  void (*showBattleArea)(bool show) = nullptr;
  bool (*battleStagePoint)(vmath::Vector3* out) = nullptr;
  void (*moveToStagePoint)(Manager& manager) = nullptr;
  void (*restoreFromStagePoint)(Manager& manager) = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallFieldBattleLink(const FieldBattleLink* link);
const FieldBattleLink* GetFieldBattleLink();
// The game's link over the field map, the music, the active voices and the battle scripts
// (battleflow_field_battle_link.cpp); the application installs it.
const FieldBattleLink& GetGameFieldBattleLink();

// The flow's frame of the watch (outside turn battles): refresh and step, then the engaged list
// published; the dying monsters and the voices.
void UpdateFieldBattleFlow(Manager& manager, float dt);

// Limits of the watch's refresh.
inline constexpr uint32_t kWatchMaxCandidates = 64;
inline constexpr float kWatchNearReach = 22.0f;
inline constexpr float kWatchHeightLimit = 10.0f;
inline constexpr uint32_t kWatchAlwaysListedFlag = 0x4000000;

inline constexpr char kLogResetTacticalBonus[] = "reset all tactical bonus";
inline constexpr char kFunctionCommandPrompt[] = "btlsys.PlayCommandPromptAVoice";
inline constexpr char kMessageBadScriptFunction[] = "スクリプト関数名が不正 (%s)";

}  // namespace tenvo::battle
