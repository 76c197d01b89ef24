/*
 * Brings the next group of monsters into a running battle through two states driven by Update.
 * CheckNextWave collects the matching rows and requests the load state, which queues LoadJob,
 * waits for waveLoaded, creates and joins the monsters and requests the staging state; that one
 * returns to idle once the battle thread has stopped. Until waveLoaded is set, the job reads
 * waveRows and writes preloads from its own thread, so it has to be finished before these are
 * cleared or the manager goes.
 */
#include "battleflow/turn/battleflow_wave.h"

#include <cstring>

#include "datatable/chara/datatable_monster_setting.h"

namespace tenvo::battle {

namespace {

const WaveLink* g_waveLink = nullptr;
const WaveLink kWaveNoLink{};

const WaveLink& WavesLink() { return g_waveLink != nullptr ? *g_waveLink : kWaveNoLink; }

// A null area name on either side matches no row, so no wave is found without the area's name.
bool WaveRowMatches(const WaveLink& link, const datatable::MonsterSettingParam& row, int32_t wave,
                    const char* areaName) {
  if (row.waveNumber != wave) return false;
  if (link.checkScenarioFlags != nullptr &&
      !link.checkScenarioFlags(row.requiredFlags, row.requiredFlagCount, row.forbiddenFlags, row.forbiddenFlagCount)) {
    return false;
  }
  return row.areaName != nullptr && areaName != nullptr && std::strcmp(row.areaName, areaName) == 0;
}

}  // namespace

void InstallWaveLink(const WaveLink* link) { g_waveLink = link; }

BattleQueManager::BattleQueManager() {
  stateMachine.user = this;
  stateMachine.states[kStateLoadEnemy] = &StateLoadEnemy;
  stateMachine.states[kStateNextBattle] = &StateNextBattle;
  stateMachine.Reset(kStateIdle);
}

// The job is finished first because it writes preloads; releasing earlier could miss a hold it
// takes afterwards.
BattleQueManager::~BattleQueManager() {
  FinishLoadJob();
  ReleasePreloads();
}

void BattleQueManager::ReleasePreloads() {
  const WaveLink& link = WavesLink();
  for (void*& data : preloads) {
    if (data != nullptr && link.releaseMonsterData != nullptr) link.releaseMonsterData(data);
    data = nullptr;
  }
}

// A job that has set waveLoaded no longer touches the manager, so only one still out is waited
// for.
void BattleQueManager::FinishLoadJob() {
  const uint32_t id = loadJobId;
  loadJobId = 0;
  if (id == 0 || waveLoaded.load() != 0) return;
  const WaveLink& link = WavesLink();
  if (link.finishJob != nullptr) link.finishJob(id);
}

void BattleQueManager::Reset(fieldmap::MonsterAreaActor* area) {
  // The job reads the wave rows: it is done before they change.
  FinishLoadJob();
  ReleasePreloads();
  waveCounter = 0;
  waveRows.Clear();
  newMonsters.Clear();
  // Cleared after the job is finished, since even a dropped job sets this to 1.
  waveLoaded.exchange(0);
  monsterArea = area;
  stateMachine.Reset(kStateIdle);
}

bool BattleQueManager::IsBusy() const {
  // The requested state counts: a wave just asked for is busy before its first frame, and one
  // whose staging has ended is idle before the next update.
  const int32_t requested = stateMachine.stack[stateMachine.depth].requested;
  return requested != kStateIdle && requested >= 0;
}

// The counter goes up before the search: the first call after Reset looks for rows of wave 1, the
// second for wave 2. Call it only while idle, since waveRows is emptied at once and a job still
// out would be reading it.
bool BattleQueManager::CheckNextWave() {
  if (monsterArea == nullptr) return false;
  ++waveCounter;
  waveRows.Clear();
  const WaveLink& link = WavesLink();
  if (link.rowCount == nullptr || link.row == nullptr) return false;
  const char* areaName = link.areaName != nullptr ? link.areaName(monsterArea) : nullptr;
  const uint32_t count = link.rowCount();
  // Rows are taken in table order; of 40 matches the first 32 are kept, one for each preloads
  // slot.
  for (uint32_t i = 0; i < count && waveRows.GetCount() < kMaxWaveRows; ++i) {
    const datatable::MonsterSettingParam* row = link.row(i);
    if (row != nullptr && WaveRowMatches(link, *row, waveCounter, areaName)) waveRows.Add(row);
  }
  if (waveRows.GetCount() == 0) return false;
  stateMachine.ChangeState(kStateLoadEnemy);
  return true;
}

void BattleQueManager::LoadJob(void* user, bool cancelled) {
  auto* self = static_cast<BattleQueManager*>(user);
  const WaveLink& link = WavesLink();
  if (!cancelled && link.loadMonsterData != nullptr) {
    for (uint32_t i = 0; i < self->waveRows.GetCount(); ++i) {
      const datatable::MonsterSettingParam* row = self->waveRows[i];
      self->preloads[i] = link.loadMonsterData(row->statusName, row->chrId);
    }
  }
  // Set last, and also when cancelled, because the update thread may release the holds or end the
  // manager as soon as it reads 1.
  self->waveLoaded.exchange(1);
}

void BattleQueManager::StateLoadEnemy(BattleQueManager* self, float) {
  const WaveLink& link = WavesLink();
  if (self->stateMachine.GetFramesInState() == 0) {
    self->newMonsters.Clear();
    self->ReleasePreloads();
    self->waveLoaded.exchange(0);
    // Without a loading thread the data is read on the spot.
    if (link.queueJob != nullptr) {
      self->loadJobId = link.queueJob(&LoadJob, self);
    } else {
      LoadJob(self, false);
    }
  }
  // A job run on the spot has already set the flag, so loading and creating then happen in one
  // frame.
  if (self->waveLoaded.load() == 0) return;
  self->loadJobId = 0;
  // The monsters are made here, on the update thread, once their data is in.
  if (link.createMonster != nullptr) {
    for (const datatable::MonsterSettingParam* row : self->waveRows) {
      if (self->newMonsters.GetCount() >= kMaxNewMonsters) break;
      chara::Actor* actor = link.createMonster(row->statusName, row->chrId);
      if (actor != nullptr) self->newMonsters.Add(actor);
    }
  }
  // The monsters hold their data now.
  self->ReleasePreloads();
  self->JoinNewMonsters();
  self->stateMachine.ChangeState(kStateNextBattle);
}

void BattleQueManager::JoinNewMonsters() {
  const WaveLink& link = WavesLink();
  float arrangement = 0.0f;
  Chara* joined[kMaxCollected];
  uint32_t joinedCount = 0;
  for (chara::Actor* actor : newMonsters) {
    Chara* chara = link.joinMonster != nullptr ? link.joinMonster(actor) : nullptr;
    if (chara == nullptr) continue;
    // Each joined monster overwrites this, so the last one's result becomes the w of the
    // arrangement: results 1.0 and then 0.5 pass on 0.5.
    arrangement = link.runReinit != nullptr ? link.runReinit(actor) : 0.0f;
    if (link.addSummoned != nullptr) link.addSummoned(chara);
    if (link.requestIdle != nullptr) link.requestIdle(chara);
    const uint16_t chrId = link.chrId != nullptr ? link.chrId(chara) : 0xFFFF;
    const int32_t forced = link.forcedOrderIndex != nullptr ? link.forcedOrderIndex(chrId) : -1;
    float delay = 0.0f;
    if (forced >= 0) {
      // Place 0 gives 10.0 and place 2 gives 30.0; the skill delay is not asked for.
      delay = ForcedOrderDelay(forced);
    } else if (link.skillDelay != nullptr) {
      delay = link.skillDelay(chara);
    }
    if (link.setDelay != nullptr) link.setDelay(chara, delay);
    if (joinedCount < kMaxCollected) joined[joinedCount++] = chara;
    if (link.showMonster != nullptr) link.showMonster(actor);
  }
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  if (joinedCount == 0 || link.arrange == nullptr) return;
  // An installed entry that answers false leaves the monsters unarranged; without the entry they
  // are arranged around the origin.
  if (link.battleAreaCentre != nullptr && !link.battleAreaCentre(&centre)) return;
  link.arrange(joined, joinedCount, vmath::Vector4(centre, arrangement));
}

void BattleQueManager::StateNextBattle(BattleQueManager* self, float) {
  const WaveLink& link = WavesLink();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (link.setCameraFlag != nullptr) link.setCameraFlag();
    // The first monster made, which need not be the first that joined; null when none was made.
    chara::Actor* owner = self->newMonsters.GetCount() > 0 ? self->newMonsters[0] : nullptr;
    const bool started = link.startNextBattle != nullptr && link.startNextBattle(owner);
    if (!started && link.runSystemNextBattle != nullptr) link.runSystemNextBattle(owner);
    if (link.hideCharaMarkers != nullptr) link.hideCharaMarkers();
  }
  // Tested from the first frame on, so with no battle thread running the markers return and the
  // state ends at once.
  if (link.battleThreadRunning != nullptr && link.battleThreadRunning()) return;
  if (link.showCharaMarkers != nullptr) link.showCharaMarkers();
  self->stateMachine.ChangeState(kStateIdle);
}

}  // namespace tenvo::battle
