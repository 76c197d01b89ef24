/*
 * Settles what a turn battle needs before its first turn: the contacts, one common setting out of
 * the enemies' rows, the script path and the first AT delays. Where rows conflict, the first value
 * that is set wins and a different later one is only logged. DrawTurnStartDelays walks the
 * manager's charas and lets DrawFirstAtDelay draw each delay; on a touch start
 * ApplyTouchStartDelay then overwrites one party delay through a pointer. The random numbers come
 * from one source in list order, so an added or dropped draw shifts the values that follow.
 */
#include "battleflow/battleflow_turn_battle_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/file/file_path_check.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"

namespace tenvo::battle {

namespace {

constexpr char kMessageStartScriptMismatch[] =
    "戦闘に参加する敵に設定されている戦闘設定スクリプトの指定が食い違っています %s != %s。t_mon_????の%sを確認してください。";
constexpr char kMessageStartAtBonusMismatch[] =
    "戦闘に参加する敵に設定されているATボーナスの指定が食い違っています %d != %d。t_mon_????の%sを確認してください。";
constexpr char kMessageStartBgmMismatch[] =
    "戦闘に参加する敵に設定されているBGMセットの指定が食い違っています %d != %d。t_mon_????の%sを確認してください。";
constexpr char kMessageStartFlagMismatch[] =
    "戦闘に参加する敵に設定されているフラグが食い違っています 0x%x != 0x%x。t_mon_????の%sを確認してください。";

// Constant rows of the first AT delay range.
constexpr uint32_t kStartDelayNormal = 24;
constexpr uint32_t kStartDelayTouchParty = 25;
constexpr uint32_t kStartDelayTouchEnemy = 26;
constexpr uint32_t kStartDelayStrikeParty = 27;
constexpr uint32_t kStartDelayStrikeEnemy = 28;
constexpr uint32_t kStartDelayStunned = 29;
constexpr int32_t kStartDelayMinFallback = 10;
constexpr int32_t kStartDelayMaxFallback = 20;
// Every first delay lies this far behind the draw.
constexpr float kStartDelayBase = 10.0f;
// The touch start puts the party chara this far behind the reference enemy.
constexpr float kStartTouchLag = 0.1f;
constexpr uint32_t kStartTouchPick = 3;

const char* StartRowName(const TurnStartSetting& setting) {
  return setting.rowName != nullptr ? setting.rowName : "";
}

// Keeps `*held` at the first non-zero value, logging a later different one.
void AgreeStartValue(int32_t* held, int32_t value, const char* message, const char* rowName) {
  // Zero stands for not set, so it neither replaces nor contradicts anything: the values 0, 5, 0,
  // 7 leave 5 held and log only 5 against 7.
  if (*held == 0) {
    *held = value;
  } else if (value != 0 && value != *held) {
    VRX_LOG(3, message, *held, value, rowName);
  }
}

}  // namespace

// Returns false only when a new contact finds the list full. A null or a contact already listed
// counts as done and returns true, even at full capacity.
bool AddTurnStartContact(const void** entries, uint32_t* count, uint32_t capacity, const void* contact) {
  if (contact == nullptr || std::find(entries, entries + *count, contact) != entries + *count) return true;
  if (*count >= capacity) {
    VRX_LOG(3, "%s", kMessageTurnStartEntryOverflow);
    return false;
  }
  entries[(*count)++] = contact;
  return true;
}

// The first row that sets a value decides it. A given name replaces the rows' script names and
// turns their comparison off. It is copied inside the loop, so with a count of 0 the result is
// returned just as constructed.
TurnStartAgreement AgreeTurnStartSettings(const TurnStartSetting* settings, uint32_t count, const char* givenName) {
  TurnStartAgreement agreed;
  const bool given = givenName != nullptr && givenName[0] != '\0';
  for (uint32_t i = 0; i < count; ++i) {
    const TurnStartSetting& setting = settings[i];
    const char* rowName = StartRowName(setting);
    if (given) {
      if (agreed.scriptName[0] == '\0') std::snprintf(agreed.scriptName, sizeof(agreed.scriptName), "%s", givenName);
    } else if (setting.scriptName != nullptr && setting.scriptName[0] != '\0') {
      if (agreed.scriptName[0] == '\0') {
        std::snprintf(agreed.scriptName, sizeof(agreed.scriptName), "%s", setting.scriptName);
      } else if (std::strcmp(agreed.scriptName, setting.scriptName) != 0) {
        VRX_LOG(3, kMessageStartScriptMismatch, agreed.scriptName, setting.scriptName, rowName);
      }
    }
    AgreeStartValue(&agreed.atBonusSet, setting.atBonusSet, kMessageStartAtBonusMismatch, rowName);
    AgreeStartValue(&agreed.bgmSet, setting.bgmSet, kMessageStartBgmMismatch, rowName);
    if (agreed.flagWord == 0) {
      agreed.flagWord = setting.flagWord;
    } else if (setting.flagWord != 0 && setting.flagWord != agreed.flagWord) {
      VRX_LOG(3, kMessageStartFlagMismatch, agreed.flagWord, setting.flagWord, rowName);
    }
  }
  return agreed;
}

// Empties the output first, so a refusal leaves an empty string when there is room for one. For
// "boss" the result is "battle/boss", 11 characters, which needs a size of at least 12.
bool MakeBattleScriptPath(const char* name, char* out, size_t size) {
  if (size != 0) out[0] = '\0';
  if (name == nullptr || name[0] == '\0') return false;
  // The name comes from the monster data or a script: it names a file below "battle/" only.
  if (std::strlen(name) > sizeof(TurnStartAgreement::scriptName) - 1 || !vrx::CheckDataPath(name)) {
    VRX_LOG(3, kMessageTurnStartScriptName, name);
    return false;
  }
  const int written = std::snprintf(out, size, "battle/%s", name);
  // snprintf returns the length it wanted to write, so a result equal to the size already means a
  // cut path.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    if (size != 0) out[0] = '\0';
    VRX_LOG(3, kMessageTurnStartScriptName, name);
    return false;
  }
  return true;
}

float DrawFirstAtDelay(const TurnStartDelayChara& chara, uint32_t startFlags,
                       const datatable::ConstantValueTable* constants, const std::function<uint32_t()>& draw) {
  // Leaves before the draw, so this chara uses up no random number and starts at exactly 10.
  if ((startFlags & kTurnStartNoContact) != 0 && chara.fieldPlayer) return kStartDelayBase;
  uint32_t row = kStartDelayNormal;
  if ((startFlags & kTurnStartTouch) != 0) {
    row = chara.playerSide ? kStartDelayTouchParty : kStartDelayTouchEnemy;
  } else if ((startFlags & kTurnStartFirstStrike) != 0) {
    row = chara.playerSide ? kStartDelayStrikeParty : kStartDelayStrikeEnemy;
  }
  if (!chara.playerSide && chara.stunned) row = kStartDelayStunned;
  int32_t lo = kStartDelayMinFallback;
  int32_t hi = kStartDelayMaxFallback;
  if (constants == nullptr || !constants->GetValuePair(row, &lo, &hi)) {
    lo = kStartDelayMinFallback;
    hi = kStartDelayMaxFallback;
  }
  const auto min = static_cast<float>(lo);
  const auto max = static_cast<float>(hi);
  // Drawn even when the range turns out empty, so the number of draws does not depend on the
  // table's values. For a range of 10 to 20, a draw of 2147483648 is divided by 429496729.6,
  // giving 5, so the value is 15 and the delay 25.
  const uint32_t r = draw();
  float value = min;
  // Skips the division by a zero width when both ends are equal; the value then stays at the lower
  // end.
  if (std::fabs(max - min) > 1.0f / 8388608.0f) value = min + static_cast<float>(r) / (4294967296.0f / (max - min));
  return value + kStartDelayBase;
}

void ApplyTouchStartDelay(float* const* enemyDelays, uint32_t enemyCount, float* const* partyDelays,
                          uint32_t partyCount, const std::function<uint32_t()>& draw) {
  float sorted[kTurnStartMaxEntries];
  const uint32_t n = std::min(enemyCount, kTurnStartMaxEntries);
  for (uint32_t i = 0; i < n; ++i) sorted[i] = *enemyDelays[i];
  std::stable_sort(sorted, sorted + n, [](float a, float b) { return a > b; });
  // This draw happens without any enemy too, and the reference then stays 0.
  const uint32_t r = draw();
  float reference = 0.0f;
  if (n != 0) {
    // With delays 30, 28, 26, 24 and 22, a remainder of 0 gives k = 1 and index 2, so the
    // reference is 26 and the picked party chara gets 26.1. The cap at n - 1 keeps short lists in
    // bounds: a single enemy is its own reference.
    const uint32_t k = 1 + r % std::min(n, kStartTouchPick);
    reference = sorted[std::min(k + 1, n - 1)];
  }
  // Guards the remainder below against a division by zero.
  if (partyCount == 0) return;
  *partyDelays[draw() % partyCount] = reference + kStartTouchLag;
}

void DrawTurnStartDelays(Manager& manager, uint32_t startFlags) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  const std::function<uint32_t()> draw = [&manager] { return manager.Draw(); };
  constexpr uint32_t kMaxParty = 8;
  float* party[kMaxParty];
  float* enemies[kTurnStartMaxEntries];
  uint32_t partyCount = 0;
  uint32_t enemyCount = 0;
  for (Chara* chara : manager.charas) {
    if (chara == nullptr || chara->GetState() == Chara::kStateReserve) continue;
    const Object* object = chara->GetObject();
    const Status* status = object != nullptr ? object->GetStatus() : nullptr;
    TurnStartDelayChara facts;
    facts.fieldPlayer = chara->actor != nullptr && chara->actor->kind == chara::kCharaKindPlayer;
    facts.playerSide = chara->IsPlayerSide();
    facts.stunned = status != nullptr && status->stunTurns > 0;
    chara->atDelay = DrawFirstAtDelay(facts, startFlags, constants, draw);
    if (facts.playerSide) {
      // A chara beyond the array's size still has its drawn delay; the touch start just cannot
      // pick it.
      if (partyCount < kMaxParty) party[partyCount++] = &chara->atDelay;
    } else if (enemyCount < kTurnStartMaxEntries) {
      enemies[enemyCount++] = &chara->atDelay;
    }
  }
  if ((startFlags & kTurnStartTouch) != 0) ApplyTouchStartDelay(enemies, enemyCount, party, partyCount, draw);
}

// Fills `order` with indices sorted by key and leaves the keys in place. Equal keys keep their
// list order: keys 2, 0, 2, 1 give 1, 3, 0, 2.
void OrderEventBattleCharas(const int32_t* keys, uint32_t count, uint32_t* order) {
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order, order + count, [keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
}

}  // namespace tenvo::battle
