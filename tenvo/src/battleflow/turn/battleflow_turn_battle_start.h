// What a turn battle's start settles before the battle runs: the entry list with the touched
// monster, the joining monsters' agreement on their battle settings, the battle script's path,
// the first AT delays and the event battle's chara order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
class ConstantValueTable;
}

namespace tenvo::battle {

class Manager;

// The entry list of a start holds at most this many monsters.
inline constexpr uint32_t kTurnStartMaxEntries = 32;
inline constexpr char kMessageTurnStartEntryOverflow[] = "TurnBattleStart: entry monsters is overflow.";
inline constexpr char kMessageTurnStartNoEnemy[] = "イベントバトル開始出来ません（敵が一体もいない）(%s)";
inline constexpr char kMessageTurnStartNoJoiningEnemy[] = "battle: no enemy of the encounter can join, the turn battle at %s is refused";
inline constexpr char kMessageTurnStartScriptName[] = "TurnBattleStart: battle setting name refused(%s)";

// Appends `contact` to the entries unless it is listed already; false when it is not listed and
// the list (of `capacity`) is full, which is logged.
bool AddTurnStartContact(const void** entries, uint32_t* count, uint32_t capacity, const void* contact);

// The battle settings of one joining monster.
struct TurnStartSetting {
  const char* scriptName = nullptr;  // the battle-setting script name
  int32_t atBonusSet = 0;
  int32_t bgmSet = 0;
  uint32_t flagWord = 0;
  const char* rowName = nullptr;  // the monster row, named in the mismatch messages
};

// What the joining monsters agreed on. The name holds at most 31 characters.
struct TurnStartAgreement {
  char scriptName[32] = {};
  int32_t atBonusSet = 0;
  int32_t bgmSet = 0;
  uint32_t flagWord = 0;
};

// Agrees the settings of `count` joining monsters: a non-empty `givenName` (the script's) is the
// name, otherwise the first non-empty one; each value keeps the first non-zero one and a later
// different non-zero one is only logged.
TurnStartAgreement AgreeTurnStartSettings(const TurnStartSetting* settings, uint32_t count, const char* givenName);

// The battle script's path "battle/<name>" into `out`; false, logged at level 3, when the name is
// empty (nothing logged then), longer than 31 characters or refused as a data path (absolute or
// with a ".." part).
bool MakeBattleScriptPath(const char* name, char* out, size_t size);

// Start flags the first AT delays read.
inline constexpr uint32_t kTurnStartNoContact = 0x01;
inline constexpr uint32_t kTurnStartFirstStrike = 0x02;
inline constexpr uint32_t kTurnStartTouch = 0x04;

// One chara's first AT delay: 10 plus 0 for the field player's own chara under flag 0x01, else a
// draw between the two values of the constant row its side and the flags choose (10 and 20
// without the row). `draw` gives one 32-bit draw.
struct TurnStartDelayChara {
  bool fieldPlayer = false;  // the field player's own chara
  bool playerSide = false;
  bool stunned = false;  // an enemy with stun turns left
};
float DrawFirstAtDelay(const TurnStartDelayChara& chara, uint32_t startFlags,
                       const datatable::ConstantValueTable* constants, const std::function<uint32_t()>& draw);

// Flag 0x04: one party chara (a second draw) moves just behind an enemy picked among the slowest
// (the first draw, always taken); without a party chara nothing changes and no second draw is
// taken.
void ApplyTouchStartDelay(float* const* enemyDelays, uint32_t enemyCount, float* const* partyDelays,
                          uint32_t partyCount, const std::function<uint32_t()>& draw);

// The first AT delays of every listed chara but a benched reserve member, drawn with the
// manager's generator in list order, then the touch start's move of one party chara (flag 0x04).
void DrawTurnStartDelays(Manager& manager, uint32_t startFlags);

// The event battle's order: `order` gets the indices of `count` keys sorted ascending, equal keys
// in their list order.
void OrderEventBattleCharas(const int32_t* keys, uint32_t count, uint32_t* order);

// The turn battle's start behind Manager::TurnBattleStart (the flow link's entry): the area and
// its monsters settled, the area clipped and its actors made, the charas joined and placed, the
// battle script loaded, the first AT delays drawn, the opening hooks run and the encounter
// requested. False, with nothing changed, when the field is changing maps, no area or navigation
// map is found, the area cannot be clipped or no monster takes part in a battle that is not an
// event battle.
bool StartTurnBattle(Manager& manager, chara::Actor* contact, uint32_t startFlags, const char* areaName,
                     const vmath::Vector3* position, const char* settingName);

// Tests refuse a start at one of its checkpoints through this hook: it is asked with the number
// of each step that may refuse (kTurnStartStep*) and false refuses the start there.
inline bool (*turnStartStepHook)(uint32_t step) = nullptr;
inline constexpr uint32_t kTurnStartStepArea = 3;
inline constexpr uint32_t kTurnStartStepEntries = 7;
inline constexpr uint32_t kTurnStartStepClip = 9;
inline constexpr uint32_t kTurnStartStepHeight = 11;

// What the turn battle tells the running event, which the application owns: the battle starts;
// the battle ended (the game-over choice and the start flags) and the event queue may go on, true
// when an entry ran. Without it the end requests the automatic save itself.
struct TurnBattleEventLink {
  void* context = nullptr;
  void (*battleStarts)(void* context) = nullptr;
  bool (*battleEnded)(void* context, int32_t gameOverChoice, uint32_t startFlags) = nullptr;
};
// Installs the link (static storage); null removes it.
void InstallTurnBattleEventLink(const TurnBattleEventLink* link);

inline constexpr char kMessageTurnStartBegin[] = "*=== ターンバトル：開始(%s)";
inline constexpr char kMessageTurnStartNoNavigation[] = "ナビゲーションマップがありません(%s)";
inline constexpr char kMessageTurnEnd[] = "ターンバトル：終了";
inline constexpr char kMessageScraftSceneLeft[] = "エラー：Ｓクラ用シーンが残っています";
inline constexpr char kMessageScraftSceneNotBack[] = "エラー：Ｓクラ用シーンが戻っていません";

}  // namespace tenvo::battle
