// The game's side of the wave link: the map's monster settings, the loading thread, the field's
// monster creation, the battle's chara list and AT bar, and the battle scripts.
#include "battleflow/turn/battleflow_wave.h"

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_loading_job.h"
#include "battleflow/script/battleflow_script_command.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model.h"
#include "core/resource/resource_cache.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {

namespace {

constexpr float kWaveJobPriority = 10000.0f;
constexpr uint32_t kWaveFieldCameraFlag = 0x8;
// The flags a wave's monster waits under until the wave is arranged: hidden and not colliding.
constexpr uint32_t kWaveWaitFlags = chara::CharaFlags::kNoDraw | chara::CharaFlags::kNoCollision;
// SetupMonsterLevel: the row's own level, the stored level offset kept, the wave's adjust type.
constexpr int32_t kWaveMonsterLevel = -1;
constexpr int32_t kWaveAdjustType = 3;
constexpr int32_t kWaveFormation = 2;

// Looked up on each call; without the manager or its table the row count is 0 and CheckNextWave
// finds no wave.
const datatable::MonsterSettingTable* WaveTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
}

uint32_t WaveRowCount() {
  const datatable::MonsterSettingTable* table = WaveTable();
  return table != nullptr ? table->GetParamCount() : 0;
}

const datatable::MonsterSettingParam* WaveRow(uint32_t index) {
  const datatable::MonsterSettingTable* table = WaveTable();
  return table != nullptr ? table->GetParam(index) : nullptr;
}

// Without a script manager the answer is false, so no row passes, not even one with empty flag
// lists; an entry left null in the link would skip the test instead.
bool WaveFlags(const uint16_t* required, uint32_t requiredCount, const uint16_t* forbidden, uint32_t forbiddenCount) {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->CheckScenarioFlags(required, requiredCount, forbidden, forbiddenCount);
}

// A null name makes WaveRowMatches refuse every row, and CheckNextWave then reports that no wave
// is left.
const char* WaveAreaName(const fieldmap::MonsterAreaActor* area) {
  const MonsterAreaLink* link = GetMonsterAreaLink();
  return link != nullptr && link->areaName != nullptr ? link->areaName(area) : nullptr;
}

// The id returned is kept as loadJobId and comes back through WaveFinishJob; 0 means that no job
// is out to wait for.
uint32_t WaveQueueJob(void (*job)(void* user, bool cancelled), void* user) {
  return QueueBattleJob(job, user, kWaveJobPriority);
}

void WaveFinishJob(uint32_t id) { FinishBattleJob(id); }

// The flags a field chara's model loads with: the hold must be the cache entry the chara's own
// load finds.
constexpr uint32_t kWaveModelFlags = 0x400;

// The monster's model, read on the loading thread; the chara made later takes the same entry
// with one more reference instead of reading the file on the update thread.
void* WaveLoadMonsterData(const char* statusName, uint16_t) {
  // The chr id plays no part in the choice of model, which comes from the asset name in the status
  // row found by statusName.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  const datatable::StatusParam* row =
      statuses != nullptr && statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // Null here does not stop the wave: the slot in preloads stays empty, ReleasePreloads passes
  // over it and creating the monster is still tried later.
  if (row == nullptr || row->assetName == nullptr || row->assetName[0] == '\0' || cache == nullptr) return nullptr;
  // Held as its cache base, the type the release takes.
  vrx::ResourceBase* model = cache->LoadModel(row->assetName, kWaveModelFlags);
  return model;
}

void WaveReleaseMonsterData(void* data) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  // The void pointer was made from a ResourceBase pointer, so it has to be cast back to just that
  // type; going through the model type could give another address.
  if (cache != nullptr) cache->Release(static_cast<vrx::ResourceBase*>(data));
}

chara::Actor* WaveCreateMonster(const char* statusName, uint16_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  // Held until the function returns, so both wait flags are set before another holder of this lock
  // can reach the new actor.
  plat::ScopedLock lock(field->charaListLock);
  chara::Actor* actor = field->CreateMonster(statusName, fieldmap::CharaCreateMode::NextUpdate, chrId);
  if (actor == nullptr) return nullptr;
  actor->SetCharaFlags(actor->charaFlags | chara::CharaFlags::kNoDraw);
  actor->SetCharaFlags(actor->charaFlags | chara::CharaFlags::kNoCollision);
  return actor;
}

Chara* WaveJoinMonster(chara::Actor* actor) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr || actor == nullptr) return nullptr;
  // An actor that already has its battle object keeps it; only a missing one is made.
  if (actor->battleObject == nullptr) actor->CreateBattleObject(nullptr);
  Status* status = actor->battleObject != nullptr ? actor->battleObject->GetStatus() : nullptr;
  if (status != nullptr) {
    // The level is set up before AddChara, so the chara enters the battle with its status ready;
    // an actor without a status skips this step and is still handed to AddChara.
    status->SetupMonsterLevel(actor->statusParam, kWaveMonsterLevel, Status::kKeepLevel, kWaveAdjustType, 0, true);
  }
  return manager->AddChara(actor, 0);
}

void WaveRequestIdle(Chara* chara) { chara->stateMachine.ChangeState(Chara::kStateIdle); }

int32_t WaveForcedOrderIndex(uint16_t chrId) {
  const Manager* manager = Manager::GetInstance();
  // The -1 covers a missing manager or bar too, and makes JoinNewMonsters take the skill delay
  // instead of a forced one.
  return manager != nullptr && manager->atBar != nullptr ? manager->atBar->FindFixedOrder(chrId) : -1;
}

float WaveSkillDelay(Chara* chara) {
  const datatable::SkillParam* skill = chara->FindSkill(BattleQueManager::kDelaySkillId);
  // A chara that lacks the skill joins with a delay of 0.0.
  return skill != nullptr ? chara->ComputeDelay(skill, false, false, nullptr) : 0.0f;
}

void WaveSetDelay(Chara* chara, float delay) { chara->atDelay = delay; }

uint16_t WaveChrId(const Chara* chara) { return static_cast<uint16_t>(chara->chrId); }

// Both wait bits go in one call and the other flags stay: with wait bits 0x2 and 0x4, flags of 0x7
// become 0x1.
void WaveShowMonster(chara::Actor* actor) { actor->SetCharaFlags(actor->charaFlags & ~kWaveWaitFlags); }

bool WaveAreaCentre(vmath::Vector3* out) {
  const Manager* manager = Manager::GetInstance();
  // On false `out` is left as it was, and JoinNewMonsters skips the arranging.
  if (manager == nullptr || manager->battleMonsterArea == nullptr) return false;
  *out = manager->turnAreaCenter;
  return true;
}

// Formation 2: a ring whose spots move to reachable places, without flags.
void WaveArrange(Chara* const* charas, uint32_t count, const vmath::Vector4& centre) {
  // The Vector4 carries two things: xyz is the centre, and w is the value from the last joined
  // monster's AniBtlReinit, passed on separately.
  ScriptCommand::ArrangeCharas(charas, count, kWaveFormation, centre.GetXYZ(), BattleQueManager::kArrangeSpacing, 0,
                               centre.w);
}

// The result word of the monster's "AniBtlReinit" run to its end; 0 without the function.
float WaveRunReinit(chara::Actor* actor) {
  if (actor == nullptr || actor->aniScript == nullptr) return 0.0f;
  uint32_t index = 0;
  vrx::script::Script* script = actor->FindAniFunction(kFunctionBattleReinit, &index);
  script::Manager* scripts = script::Manager::GetInstance();
  if (script == nullptr || scripts == nullptr) return 0.0f;
  uint32_t result = 0;
  // The call is synchronous, so the result word can be read right after it; a failed call gives
  // 0.0 whatever the word holds.
  if (!scripts->CallFunctionSync(actor, &result, script, index, nullptr, 0)) return 0.0f;
  return vrx::script::Value(result).AsFloat();
}

void WaveSetCameraFlag() {
  // The or keeps the controller's other flags, and setting the flag again for a later wave changes
  // nothing.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->fieldCamera.controlFlags |= kWaveFieldCameraFlag;
}

// Thread ids count from 0xF0: an enum value of 8 gives 0xF8, which is 248.
constexpr uint32_t WaveThreadId(script::ThreadId id) { return 0xF0 + static_cast<uint32_t>(id); }

bool WaveBattleThreadRunning() {
  const script::Manager* scripts = script::Manager::GetInstance();
  // A thread that is not found counts as stopped, so StateNextBattle does not wait for it and goes
  // idle.
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(WaveThreadId(script::ThreadId::kBtl0))
                                                    : nullptr;
  return thread != nullptr && thread->GetRunState() != 0;
}

bool WaveStartNextBattle(chara::Actor* owner) {
  script::Manager* scripts = script::Manager::GetInstance();
  const Manager* manager = Manager::GetInstance();
  // A false from here sends StateNextBattle to the system function instead; a battle thread that
  // is already running is one such case.
  if (scripts == nullptr || manager == nullptr || manager->battleScript == nullptr || WaveBattleThreadRunning()) {
    return false;
  }
  return scripts->RunOnThread(WaveThreadId(script::ThreadId::kBtl0), manager->battleScript, kFunctionNextBattle, owner,
                              nullptr, nullptr, 0);
}

// No result is passed back: StateNextBattle goes on the same way whether or not the function ran.
void WaveRunSystemNextBattle(chara::Actor* owner) {
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    scripts->RunFunctionOnThread(WaveThreadId(script::ThreadId::kBtlSys), kFunctionSystemNextBattle, owner, nullptr,
                                 nullptr, 0);
  }
}

void WaveAddSummoned(Chara* chara) {
  if (Manager* manager = Manager::GetInstance()) manager->AddSummonedChara(chara);
}

void WaveHideCharaMarkers() {
  if (Manager* manager = Manager::GetInstance()) manager->HideCharaMarkers();
}

void WaveShowCharaMarkers() {
  if (Manager* manager = Manager::GetInstance()) manager->ShowCharaMarkers();
}

// Only function addresses are stored; the functions that need a manager fetch it when called, so
// the link can be built before the managers exist.
WaveLink MakeWaveLink() {
  WaveLink link;
  link.rowCount = &WaveRowCount;
  link.row = &WaveRow;
  link.checkScenarioFlags = &WaveFlags;
  link.areaName = &WaveAreaName;
  link.queueJob = &WaveQueueJob;
  link.finishJob = &WaveFinishJob;
  link.loadMonsterData = &WaveLoadMonsterData;
  link.releaseMonsterData = &WaveReleaseMonsterData;
  link.createMonster = &WaveCreateMonster;
  link.joinMonster = &WaveJoinMonster;
  link.runReinit = &WaveRunReinit;
  link.addSummoned = &WaveAddSummoned;
  link.requestIdle = &WaveRequestIdle;
  link.forcedOrderIndex = &WaveForcedOrderIndex;
  link.skillDelay = &WaveSkillDelay;
  link.setDelay = &WaveSetDelay;
  link.chrId = &WaveChrId;
  link.showMonster = &WaveShowMonster;
  link.battleAreaCentre = &WaveAreaCentre;
  link.arrange = &WaveArrange;
  link.setCameraFlag = &WaveSetCameraFlag;
  link.startNextBattle = &WaveStartNextBattle;
  link.runSystemNextBattle = &WaveRunSystemNextBattle;
  link.battleThreadRunning = &WaveBattleThreadRunning;
  link.hideCharaMarkers = &WaveHideCharaMarkers;
  link.showCharaMarkers = &WaveShowCharaMarkers;
  return link;
}

// Lives as long as the program, which InstallWaveLink needs: it keeps the pointer, and the loading
// job reads the link from its own thread.
const WaveLink kGameWaveLink = MakeWaveLink();

}  // namespace

const WaveLink& GetWaveLink() { return kGameWaveLink; }

}  // namespace tenvo::battle
