// The battle voices: charas speak short lines on battle events. Each event arrives as a trigger
// type (1-18) with the chara concerned; the type becomes a situation, the battle voice table gives
// the speaker's line for it (a named script function may choose the voice), and the line plays
// through the speaking chara with lip flap or through the sound manager. The battle manager owns
// one, resets it at each encounter, at a turn battle's end and when an event closes its windows,
// and steps it each frame; lines are kept until they end.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "core/templates/vrx_array.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
struct BtlVoiceTableData;
}

namespace tenvo::battle {

class Chara;

class BattleVoice {
 public:
  static constexpr uint32_t kNoChara = 0xFFFF;

  // Trigger types.
  enum Type : int32_t {
    kTypeTurnStart = 1,
    kTypeAreaSkill = 2,
    kTypeDirectionalHit = 3,
    kTypeBattleEnd = 4,
    kTypeIdle = 5,
    kTypeBattleStart = 7,
    kTypeSCraftEnd = 8,
    kTypeWeakness = 9,
    kTypeScript = 10,
    kTypeTreated = 11,
    kTypeSituation = 12,
    kTypeOverdrive = 13,
    kTypeScriptLine = 14,
    kTypeSupportAbility = 15,
    kTypeVictory = 16,
    kTypeLevelUp = 17,
    kTypeCraftLearned = 18,
  };

  // One line: who speaks which voice for which trigger, its sound handle (-1 none) and the value
  // handed to the row's script function (a learned craft's skill id).
  struct Line {
    uint32_t chrId = kNoChara;
    uint32_t voiceId = 0;
    uint32_t type = 0;
    int32_t handle = -1;
    int32_t value = -1;
    // Everything but the value.
    void Clear() {
      chrId = kNoChara;
      voiceId = 0;
      type = 0;
      handle = -1;
    }
  };

  static constexpr float kCommentCooldown = 1.5f;
  static constexpr float kChatterDelay = 8.0f;
  static constexpr float kChatterRetry = 2.0f;
  static constexpr float kPostBattleDelay = 1.0f;
  // SkillParam kinds of the last action: arts, and none.
  static constexpr uint32_t kArtsKind = 4;
  static constexpr uint32_t kNoActionKind = 5;
  static constexpr uint32_t kRecentSpeakerCount = 2;
  // The script global work that names the victory speaker.
  static constexpr uint32_t kVictorySpeakerWork = 24;
  static constexpr float kStopFade = 0.1f;

  // Seeded with the clock's whole seconds, as the battle's own generator.
  BattleVoice();

  // ---- Triggers ----
  // The single entry of battle events: type 1-18 with the chara concerned (null only for types 5
  // and 16); kind and value as the type reads them (11: the partner's chr id and whether the chara
  // was lifted or revived; 12: the situation; 15: situation 30-32; 18: the craft's skill id).
  // Whether the trigger was handled; a handled trigger plays the line it chose.
  bool Request(int32_t type, const chara::Actor* actor, int32_t kind = 0, int32_t value = 0);
  // The trigger type of a situation code; 0 for codes no trigger speaks.
  static int32_t SituationToType(uint32_t situation);

  // The per-trigger rules (battleflow_battle_voice_situations.cpp).
  bool RequestTurnStart(const chara::Actor* actor);
  bool RequestIdle();
  bool IsIdleCandidate(const Chara& chara) const;
  uint32_t GetIdleSituation(const Chara& chara) const;
  bool RequestBattleStart(const chara::Actor* leader);
  bool HasWeaknessSkill(const chara::Actor* actor) const;
  bool RequestTreated(const chara::Actor* actor, uint32_t partner, int32_t value);
  // The partner may be null.
  bool RequestSupportAbility(int32_t voiceKind, const chara::Actor* actor, const chara::Actor* partner);
  bool RequestVictory();
  uint32_t GetVictorySituation() const;
  int32_t GetTacticalBonusScore() const;

  // ---- Choosing ----
  // The first row of the situation whose scenario flags hold and whose speaker is `speaker` (or
  // `key` unless that is kNoChara) gives out's voice; out's chr id becomes `speaker` when it was
  // none. Without such a row out is unchanged.
  void SelectLine(uint32_t situation, uint32_t speaker, uint32_t key, Line& out);
  // The speaker's rows of the situation in table order: an exact partner's row gives the line and
  // ends the walk (unless a turn-start pair line repeats the last turn-start voice), an any-partner
  // row gives a line a later row may override.
  void SelectPairLine(uint32_t situation, uint32_t speaker, uint32_t partner, Line& out);
  // The row's script function's voice, else a draw from the row.
  uint32_t ChooseVoice(const datatable::BtlVoiceTableData& row, const Line& line, uint32_t situation);
  // A voice drawn from the row: by its weights (a running sum that must reach draw mod 100), or
  // uniformly; 0 for a row without voices or weights that never reach the draw.
  uint32_t PickVoice(const datatable::BtlVoiceTableData& row);
  // The row's scenario-flag conditions: every required flag set (once any is non-zero), no
  // excluded one set.
  static bool CheckLineFlags(const datatable::BtlVoiceTableData& row);
  // A chosen line with a voice and a speaker becomes the current line; a victory line chosen while
  // another plays is kept as well in the deferred lines.
  void Offer(const Line& line);

  // ---- Playing ----
  // Plays the current line through its chara (lip flap) or the sound manager and keeps it in the
  // playing lines.
  void PlayCurrent();
  // Drops the lines that have ended (and those of a turn battle once it is over).
  void UpdatePlaying();
  // Per frame: the requests the battle left in the HUD record, idle chatter during the command
  // input, the timers, the lines that ended and the deferred lines; nothing while the battle
  // system's script thread runs.
  void Update(float dt);
  // Stops every playing line.
  void StopAll();
  void PushRecentSpeaker(uint32_t chrId);
  // A fresh battle's lines: current and deferred lines dropped (playing ones play on), recent
  // speakers none, timers back, the selected skill and the victory speaker cleared.
  void Reset();
  // A new chara acts: the area and directional lines may speak again.
  void OnActingCharaChanged() {
    areaLineSaid = false;
    directionalLineSaid = false;
  }
  // The turn loop starts an action (after the command input): its chara, its kind and the
  // battle's action count; the next turn start may speak.
  void RecordAction(uint32_t chrId, uint32_t actionKind, int32_t actionStamp);
  // The end of a turn battle, for the field leader (null without one): the lines stop, the
  // per-battle record starts afresh for the result and the field, and a result of 3 has the leader
  // speak. `resultLines` allows the result screen's lines.
  void OnTurnBattleEnd(const chara::Actor* leader, int32_t result, bool resultLines);
  // The end of an S-craft.
  void OnSCraftEnd() {
    lastTurnStartVoice = 0;
    selectedSkill = 0;
  }

  // One draw of the voices' own generator: from `randomSource` when a test set one.
  uint32_t Draw() { return randomSource ? randomSource() : static_cast<uint32_t>(random()); }

  Line current;
  vrx::Array<Line> deferred;
  vrx::Array<Line> playing;
  float commentCooldown = 0.0f;
  float chatterTimer = kChatterDelay;
  float postBattleTimer = 0.0f;
  std::mt19937 random;
  std::function<uint32_t()> randomSource;
  uint32_t recentSpeakers[kRecentSpeakerCount] = {};
  uint32_t recentSpeakerCount = 0;
  uint32_t lastActor = kNoChara;
  uint32_t lastActionKind = kNoActionKind;
  // The battle's action count during the last actor's action: the stamp of the hits it dealt.
  int32_t lastActionStamp = -1;
  bool turnStartDone = true;
  bool areaLineSaid = false;
  bool directionalLineSaid = false;
  uint32_t lastTurnStartVoice = 0;
  uint32_t selectedSkill = 0;
  uint32_t victorySpeaker = kNoChara;
  bool conditionLineSaid = false;
  bool overdriveLineSaid = false;
  bool overdriveScriptLineSaid = false;
  bool resultLinesEnabled = true;

 private:
  // Whether the line's play still sounds.
  static bool StillSpeaks(const Line& line);
};

// Whose lines the chara speaks (kNoChara without a chara): its status row's voice chr id, its own
// chr id when the row names none (0xFFFF) or it has no row.
uint32_t VoiceChrIdOf(const chara::Actor* actor);

inline constexpr char kMessageBattleVoiceFunction[] = "スクリプト関数名が不正 (%s)";

}  // namespace tenvo::battle
