// Enemy waves: picking a wave's rows, loading and joining its monsters with their delays and
// arrangement, and the staging script until the wave manager is idle again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battleflow/turn/battleflow_wave.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "shell/shell_loading_thread.h"

namespace battleflow_wave_test {
namespace {

using tenvo::battle::BattleQueManager;
using tenvo::datatable::MonsterSettingParam;

// Stand-ins: actors are bytes of g_actors, battle charas bytes of g_charas (same index).
char g_actors[8];
char g_charas[8];
char g_area;
std::vector<MonsterSettingParam> g_rows;
std::vector<std::string> g_calls;
std::set<uint16_t> g_held;
bool g_requireHeld = false;
std::vector<std::pair<int, float>> g_delays;
int g_created = 0;
bool g_threadRunning = false;
bool g_startNextBattle = false;
void (*g_job)(void*, bool) = nullptr;
void* g_jobUser = nullptr;
float g_arrangeW = -1.0f;
uint32_t g_arrangeCount = 0;

tenvo::chara::Actor* ActorAt(int i) { return reinterpret_cast<tenvo::chara::Actor*>(&g_actors[i]); }
int ActorIndex(const tenvo::chara::Actor* a) { return static_cast<int>(reinterpret_cast<const char*>(a) - g_actors); }
tenvo::battle::Chara* CharaAt(int i) { return reinterpret_cast<tenvo::battle::Chara*>(&g_charas[i]); }
int CharaIndex(const tenvo::battle::Chara* c) { return static_cast<int>(reinterpret_cast<const char*>(c) - g_charas); }

// A row of `area` for `wave`; chr id 100 + its index; flags that fail when `forbidden` is 1.
const uint16_t kFailFlag = 1;
MonsterSettingParam Row(int32_t wave, const char* area, uint16_t chrId, bool failing = false) {
  MonsterSettingParam row;
  std::memset(&row, 0, sizeof row);
  row.statusName = "mons";
  row.chrId = chrId;
  row.areaName = area;
  row.waveNumber = wave;
  if (failing) {
    row.forbiddenFlags = &kFailFlag;
    row.forbiddenFlagCount = 1;
  }
  return row;
}

tenvo::battle::WaveLink MakeLink() {
  tenvo::battle::WaveLink link;
  link.rowCount = [] { return static_cast<uint32_t>(g_rows.size()); };
  link.row = [](uint32_t i) -> const MonsterSettingParam* { return i < g_rows.size() ? &g_rows[i] : nullptr; };
  link.checkScenarioFlags = [](const uint16_t*, uint32_t, const uint16_t*, uint32_t forbiddenCount) {
    return forbiddenCount == 0;
  };
  link.areaName = [](const tenvo::fieldmap::MonsterAreaActor*) { return "area1"; };
  link.queueJob = [](void (*job)(void*, bool), void* user) {
    g_job = job;
    g_jobUser = user;
    return 7u;
  };
  // The loading thread calls a job it drops, cancelled.
  link.finishJob = [](uint32_t id) {
    g_calls.push_back("finish " + std::to_string(id));
    if (g_job != nullptr) g_job(g_jobUser, true);
    g_job = nullptr;
  };
  // A hold is a heap cell: one never given back shows as a leak.
  link.loadMonsterData = [](const char*, uint16_t chrId) -> void* {
    g_calls.push_back("load " + std::to_string(chrId));
    g_held.insert(chrId);
    return new uint16_t(chrId);
  };
  link.releaseMonsterData = [](void* data) {
    auto* chrId = static_cast<uint16_t*>(data);
    g_held.erase(*chrId);
    delete chrId;
  };
  link.createMonster = [](const char*, uint16_t chrId) -> tenvo::chara::Actor* {
    if (chrId == 999) return nullptr;  // cannot be made
    if (g_requireHeld && g_held.count(chrId) == 0) g_calls.push_back("data not held");
    g_calls.push_back("create " + std::to_string(chrId));
    return ActorAt(g_created++);
  };
  link.joinMonster = [](tenvo::chara::Actor* actor) { return CharaAt(ActorIndex(actor)); };
  link.runReinit = [](tenvo::chara::Actor* actor) { return static_cast<float>(5 + ActorIndex(actor)); };
  link.addSummoned = [](tenvo::battle::Chara* c) { g_calls.push_back("summoned " + std::to_string(CharaIndex(c))); };
  link.requestIdle = [](tenvo::battle::Chara*) {};
  // Chr ids 101 and 102: chara 0 has 101, chara 1 has 102; the forced order lists 7, 8, 102.
  link.chrId = [](const tenvo::battle::Chara* c) { return static_cast<uint16_t>(101 + CharaIndex(c)); };
  link.forcedOrderIndex = [](uint16_t chrId) { return chrId == 102 ? 2 : -1; };
  link.skillDelay = [](tenvo::battle::Chara*) { return 17.0f; };
  link.setDelay = [](tenvo::battle::Chara* c, float d) { g_delays.emplace_back(CharaIndex(c), d); };
  link.showMonster = [](tenvo::chara::Actor* a) { g_calls.push_back("show " + std::to_string(ActorIndex(a))); };
  link.battleAreaCentre = [](vmath::Vector3* out) {
    *out = vmath::Vector3(1.0f, 2.0f, 3.0f);
    return true;
  };
  link.arrange = [](tenvo::battle::Chara* const*, uint32_t count, const vmath::Vector4& centre) {
    g_arrangeCount = count;
    g_arrangeW = centre.w;
  };
  link.setCameraFlag = [] { g_calls.push_back("camera"); };
  link.startNextBattle = [](tenvo::chara::Actor*) { return g_startNextBattle; };
  link.runSystemNextBattle = [](tenvo::chara::Actor* owner) {
    g_calls.push_back("btlsys " + std::to_string(ActorIndex(owner)));
  };
  link.battleThreadRunning = [] { return g_threadRunning; };
  link.hideCharaMarkers = [] { g_calls.push_back("hide"); };
  link.showCharaMarkers = [] { g_calls.push_back("markers shown"); };
  return link;
}

class WaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rows.clear();
    g_calls.clear();
    g_held.clear();
    g_requireHeld = false;
    g_delays.clear();
    g_created = 0;
    g_threadRunning = false;
    g_startNextBattle = false;
    g_job = nullptr;
    g_arrangeW = -1.0f;
    g_arrangeCount = 0;
    link_ = MakeLink();
    tenvo::battle::InstallWaveLink(&link_);
    waves_.Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_area));
  }
  void TearDown() override { tenvo::battle::InstallWaveLink(nullptr); }

  tenvo::battle::WaveLink link_;
  BattleQueManager waves_;
};

TEST_F(WaveTest, WavesComeInNumberOrderAndAGapEndsTheBattle) {
  g_rows = {Row(1, "area1", 101), Row(1, "area2", 150), Row(1, "area1", 151, true), Row(3, "area1", 103),
            Row(0, "area1", 160)};
  ASSERT_TRUE(waves_.CheckNextWave());
  // Another area's row and the row whose flags fail are left out.
  ASSERT_EQ(waves_.waveRows.GetCount(), 1u);
  EXPECT_EQ(waves_.waveRows[0]->chrId, 101);
  EXPECT_TRUE(waves_.IsBusy());
  // The check for wave 2 finds nothing: the battle is won and wave 3 never comes.
  EXPECT_FALSE(waves_.CheckNextWave());
  EXPECT_EQ(waves_.waveRows.GetCount(), 0u);
  EXPECT_EQ(waves_.waveCounter, 2);

  waves_.Reset(nullptr);
  EXPECT_EQ(waves_.waveCounter, 0);
  EXPECT_FALSE(waves_.CheckNextWave());
  EXPECT_EQ(waves_.waveCounter, 0);
}

TEST_F(WaveTest, LoadedWaveJoinsWithDelaysArrangesAndStagesUntilTheScriptEnds) {
  g_rows = {Row(1, "area1", 101), Row(1, "area1", 999), Row(1, "area1", 102)};
  g_requireHeld = true;
  ASSERT_TRUE(waves_.CheckNextWave());
  waves_.Update(0.0f);
  ASSERT_NE(g_job, nullptr);
  // Nothing is made until the loading job has handed the wave over.
  waves_.Update(0.0f);
  EXPECT_EQ(g_created, 0);
  g_job(g_jobUser, false);
  EXPECT_EQ(waves_.waveLoaded.load(), 1);
  waves_.Update(0.0f);
  // The row whose monster cannot be made is skipped.
  ASSERT_EQ(waves_.newMonsters.GetCount(), 2u);
  // Chara 0 is not in the forced order: its skill's delay; chara 1 stands third: 30.
  const std::vector<std::pair<int, float>> delays = {{0, 17.0f}, {1, 30.0f}};
  EXPECT_EQ(g_delays, delays);
  EXPECT_EQ(g_arrangeCount, 2u);
  EXPECT_FLOAT_EQ(g_arrangeW, 6.0f);  // the last monster's arrangement value

  g_threadRunning = true;
  waves_.Update(0.0f);
  waves_.Update(0.0f);
  EXPECT_EQ(waves_.stateMachine.GetCurrentState(), BattleQueManager::kStateNextBattle);
  g_threadRunning = false;
  waves_.Update(0.0f);
  EXPECT_FALSE(waves_.IsBusy());
  const std::vector<std::string> calls = {"load 101", "load 999", "load 102", "create 101", "create 102",
                                          "summoned 0", "show 0",   "summoned 1", "show 1",     "camera",
                                          "btlsys 0",   "hide",     "markers shown"};
  EXPECT_EQ(g_calls, calls);
  // The monsters hold their data: the wave's holds went once they were made.
  EXPECT_TRUE(g_held.empty());
}

TEST_F(WaveTest, CancelledJobStillHandsOverAndTheBattleScriptStagesWhenItCan) {
  g_rows = {Row(1, "area1", 101)};
  g_startNextBattle = true;
  ASSERT_TRUE(waves_.CheckNextWave());
  waves_.Update(0.0f);
  g_job(g_jobUser, true);
  waves_.Update(0.0f);
  waves_.Update(0.0f);
  const std::vector<std::string> calls = {"create 101", "summoned 0", "show 0", "camera", "hide", "markers shown"};
  EXPECT_EQ(g_calls, calls);
  EXPECT_FALSE(waves_.IsBusy());
}

// The job reads the wave manager: a reset or the manager's end waits for a job still out, and
// leaves alone one that has handed over.
TEST_F(WaveTest, AJobStillOutIsFinishedBeforeTheRowsOrTheManagerGo) {
  g_rows = {Row(1, "area1", 101)};
  {
    BattleQueManager waves;
    waves.Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_area));
    ASSERT_TRUE(waves.CheckNextWave());
    waves.Update(0.0f);
    ASSERT_NE(g_job, nullptr);
  }
  EXPECT_EQ(g_job, nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"finish 7"});

  g_calls.clear();
  ASSERT_TRUE(waves_.CheckNextWave());
  waves_.Update(0.0f);
  waves_.Reset(nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"finish 7"});
  EXPECT_FALSE(waves_.IsBusy());

  g_calls.clear();
  waves_.Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_area));
  ASSERT_TRUE(waves_.CheckNextWave());
  waves_.Update(0.0f);
  g_job(g_jobUser, false);
  g_job = nullptr;
  waves_.Reset(nullptr);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "finish 7"), 0);
}

// A wave loaded but not yet made gives its holds back when it is dropped, by a reset or by the
// manager's end.
TEST_F(WaveTest, APreloadStillOutIsGivenBackWhenTheWaveIsDropped) {
  g_rows = {Row(1, "area1", 101), Row(1, "area1", 102)};
  for (const bool byReset : {true, false}) {
    SCOPED_TRACE(byReset ? "reset" : "end");
    g_job = nullptr;
    {
      BattleQueManager waves;
      waves.Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_area));
      ASSERT_TRUE(waves.CheckNextWave());
      waves.Update(0.0f);
      ASSERT_NE(g_job, nullptr);
      g_job(g_jobUser, false);
      EXPECT_EQ(g_held, (std::set<uint16_t>{101, 102}));
      if (byReset) {
        waves.Reset(nullptr);
        EXPECT_TRUE(g_held.empty());
      }
    }
    EXPECT_TRUE(g_held.empty());
  }
}

// The game's loading-thread entries: without a running loading thread the job runs on the spot;
// with one, the manager's end waits until its job has been called.
TEST_F(WaveTest, TheGameLinkNeverLeavesAJobBehindTheManager) {
  g_rows = {Row(1, "area1", 101)};
  link_.queueJob = tenvo::battle::GetWaveLink().queueJob;
  link_.finishJob = tenvo::battle::GetWaveLink().finishJob;
  ASSERT_TRUE(waves_.CheckNextWave());
  waves_.Update(0.0f);
  EXPECT_EQ(waves_.loadJobId, 0u);
  EXPECT_EQ(waves_.waveLoaded.load(), 1);

  tenvo::LoadingThread loading;
  ASSERT_TRUE(loading.Start());
  for (int round = 0; round < 4; ++round) {
    auto waves = std::make_unique<BattleQueManager>();
    waves->Reset(reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&g_area));
    ASSERT_TRUE(waves->CheckNextWave());
    waves->Update(0.0f);
    const uint32_t id = waves->loadJobId;
    waves.reset();
    EXPECT_TRUE(loading.IsJobDone(id)) << round;
  }
}

TEST(WaveDelay, ForcedOrderPlaces) {
  const float expected[] = {10.0f, 20.0f, 30.0f};
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(tenvo::battle::ForcedOrderDelay(k), expected[k]) << k;
}

}  // namespace
}  // namespace battleflow_wave_test
