// Enemy waves: further groups of monsters that join a running turn battle once the enemies on
// the field are gone. The turn loop asks for the next wave; the wave manager picks its rows from
// the map's monster settings, has their data loaded on the loading thread, creates and joins the
// monsters on the update thread, arranges them and lets the battle script stage their arrival.
// What it asks of the field, the scripts and the battle charas goes through WaveLink, which the
// application installs; an entry that is not installed answers "nothing there".
#pragma once

#include <atomic>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct MonsterSettingParam;
}
namespace tenvo::fieldmap {
class MonsterAreaActor;
}

namespace tenvo::battle {

class Chara;

struct WaveLink {
  // ---- Picking the rows ----
  // The rows of the map's monster setting table; null past the end.
  uint32_t (*rowCount)() = nullptr;
  const datatable::MonsterSettingParam* (*row)(uint32_t index) = nullptr;
  // The script manager's test of a row's two flag lists.
  bool (*checkScenarioFlags)(const uint16_t* required, uint32_t requiredCount, const uint16_t* forbidden,
                             uint32_t forbiddenCount) = nullptr;
  const char* (*areaName)(const fieldmap::MonsterAreaActor* area) = nullptr;

  // ---- Loading ----
  // Queues `job` on the loading thread (group 4, priority 10000) and answers its id; `job` gets
  // `cancelled` set when the queue drops it and must still be called. A job run on the spot
  // answers 0.
  uint32_t (*queueJob)(void (*job)(void* user, bool cancelled), void* user) = nullptr;
  // Cancels the job of that id and returns once it has been called (run or dropped): the job
  // reads the wave manager, which may go right after.
  void (*finishJob)(uint32_t id) = nullptr;
  // On the loading thread: reads what the monster of a row needs (status, model, animations)
  // and answers a hold on it, so that the cache keeps it until the monster exists; null when
  // nothing was read. Each hold goes back through releaseMonsterData, on the update thread.
  void* (*loadMonsterData)(const char* statusName, uint16_t chrId) = nullptr;
  void (*releaseMonsterData)(void* data) = nullptr;
  // On the update thread under the chara-list lock: the field map's monster (create mode 2) with
  // chara flags 0x2 and then 0x4 applied; null when it cannot be made.
  chara::Actor* (*createMonster)(const char* statusName, uint16_t chrId) = nullptr;

  // ---- Joining ----
  // The monster's battle object with its level set up (level -1, cap 255, mode 3) and the
  // monster joined to the battle; null when the battle does not take it.
  Chara* (*joinMonster)(chara::Actor* actor) = nullptr;
  // Runs the actor's "AniBtlReinit" to its end; its result as a number, 0 without the function.
  float (*runReinit)(chara::Actor* actor) = nullptr;
  // Adds the chara to the battle's summoned list unless it is there (at most 70).
  void (*addSummoned)(Chara* chara) = nullptr;
  // The battle idle state requested on the chara's state machine.
  void (*requestIdle)(Chara* chara) = nullptr;
  // The chr id's place in the AT bar's forced order, -1 when it is not there.
  int32_t (*forcedOrderIndex)(uint16_t chrId) = nullptr;
  // The delay that the chara's skill 60 gives, and the chara's AT delay set.
  float (*skillDelay)(Chara* chara) = nullptr;
  void (*setDelay)(Chara* chara, float delay) = nullptr;
  uint16_t (*chrId)(const Chara* chara) = nullptr;
  // Chara flag 0x4 cleared: the monster becomes visible.
  void (*showMonster)(chara::Actor* actor) = nullptr;
  // The centre of the battle area (its placement); false without one.
  bool (*battleAreaCentre)(vmath::Vector3* out) = nullptr;
  // Arranges the charas in formation 2 around `centre` (w: the arrangement value), spacing 2.0.
  void (*arrange)(Chara* const* charas, uint32_t count, const vmath::Vector4& centre) = nullptr;

  // ---- Staging ----
  // Flag 0x8 on the field camera controller that the battle camera drives.
  void (*setCameraFlag)() = nullptr;
  // Starts the battle script's "NextBattle" on the battle thread with `owner`; false when the
  // script lacks it or the thread is busy or does not start it.
  bool (*startNextBattle)(chara::Actor* owner) = nullptr;
  // Runs "btlsys.NextBattle" on the battle thread (248) with `owner`.
  void (*runSystemNextBattle)(chara::Actor* owner) = nullptr;
  bool (*battleThreadRunning)() = nullptr;
  void (*hideCharaMarkers)() = nullptr;
  void (*showCharaMarkers)() = nullptr;
};

// Installs the link (static storage); null removes it.
void InstallWaveLink(const WaveLink* link);
// The game's link over the map's monster settings, the loading thread, the field map, the scripts
// and the battle charas, for the application to install.
const WaveLink& GetWaveLink();

class BattleQueManager {
 public:
  static constexpr int32_t kStateCount = 3;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateLoadEnemy = 1;
  static constexpr int32_t kStateNextBattle = 2;
  static constexpr uint32_t kMaxWaveRows = 32;
  static constexpr uint32_t kMaxNewMonsters = 32;
  static constexpr uint32_t kMaxCollected = 70;
  static constexpr uint16_t kDelaySkillId = 60;
  static constexpr float kForcedOrderDelayStep = 10.0f;
  static constexpr float kArrangeSpacing = 2.0f;

  BattleQueManager();
  // Waits for a loading job still queued.
  ~BattleQueManager();
  BattleQueManager(const BattleQueManager&) = delete;
  BattleQueManager& operator=(const BattleQueManager&) = delete;

  // Back to the start of a battle: wave 0, the lists empty, idle; `area` is the battle's monster
  // area (null at the battle's end).
  void Reset(fieldmap::MonsterAreaActor* area);
  // Picks the rows of the next wave; true when they start loading, false when the battle is won.
  bool CheckNextWave();
  void Update(float dt) { stateMachine.Update(dt); }
  // Loading or staging a wave.
  bool IsBusy() const;

  static void StateLoadEnemy(BattleQueManager* self, float dt);
  static void StateNextBattle(BattleQueManager* self, float dt);

  vrx::StateMachine<BattleQueManager, kStateCount> stateMachine;
  fieldmap::MonsterAreaActor* monsterArea = nullptr;
  vrx::FixedArray<const datatable::MonsterSettingParam*, kMaxWaveRows> waveRows;
  vrx::FixedArray<chara::Actor*, kMaxNewMonsters> newMonsters;
  int32_t waveCounter = 0;
  // Set by the loading job once the wave's data is in; the only hand-over from that thread.
  std::atomic<uint8_t> waveLoaded{0};
  // The queued loading job; 0 when none is out.
  uint32_t loadJobId = 0;
  // The holds the loading job took on the wave's monster data, written before waveLoaded is set
  // and given back once the monsters exist or the wave is dropped.
  void* preloads[kMaxWaveRows] = {};

 private:
  // Cancels a loading job still out and waits until it has been called.
  void FinishLoadJob();
  void ReleasePreloads();
  static void LoadJob(void* user, bool cancelled);
  void JoinNewMonsters();
};

// AT delay of a joining monster whose chr id stands at `forcedIndex` of the forced order.
inline float ForcedOrderDelay(int32_t forcedIndex) {
  return BattleQueManager::kForcedOrderDelayStep * static_cast<float>(forcedIndex + 1);
}

inline constexpr char kFunctionNextBattle[] = "NextBattle";
inline constexpr char kFunctionSystemNextBattle[] = "btlsys.NextBattle";
inline constexpr char kFunctionBattleReinit[] = "AniBtlReinit";

}  // namespace tenvo::battle
