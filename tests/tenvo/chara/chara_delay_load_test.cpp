// Delayed loading of placed charas on the field bench: the distance rules of the load and the
// release, the player-near hold, the placement's init and run functions, start requests during a
// release, a model that does not load, and a release that meets a frame being drawn. The machine
// is stepped by hand (UpdateDelayLoad with a focus, then UpdateStates), the loading thread drained
// after each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_npc.h"
#include "tenvo/support/field/field_bench.h"
#include "script/manager/script_manager.h"

namespace chara_delay_load_test {
namespace {

using tenvo::chara::Actor;
using field_bench::kFrame;

// Bit of charaFlags under which a placed chara may be loaded and released by distance. One test
// reads it on an active chara, another clears it by hand to leave only the explicit request.
constexpr uint32_t kReleasable = 0x8000;

// A placement row of the NPC table (offsets of NPCTableData).
struct Placement {
  // Every argument has a default, so a test names only what it cares about: Placement() is chara 5
  // at the origin with load distance 10 and no functions, and a brace list may stop after any
  // argument.
  Placement(uint16_t chrId_ = 5, vmath::Vector3 home_ = vmath::Vector3(0.0f, 0.0f, 0.0f), float loadDistance_ = 10.0f,
            std::string letters_ = "", std::string init_ = "", std::string run_ = "", int32_t argument_ = 0)
      : chrId(chrId_), home(home_), loadDistance(loadDistance_), letters(std::move(letters_)), init(std::move(init_)),
        run(std::move(run_)), argument(argument_) {}
  uint16_t chrId;
  vmath::Vector3 home;
  float loadDistance;
  std::string letters;
  std::string init;
  std::string run;
  // Handed to the run function only when that function declares a parameter.
  int32_t argument;
};

// The row is returned by value, so a test can chain further columns onto it before loading it, as
// the last test does with the yaw, the flags and the talk function.
table_test::Row PlacementRow(const Placement& p) {
  table_test::Row row;
  row.U16(0, p.chrId).F32(44, p.home.x).F32(48, p.home.y).F32(52, p.home.z).F32(64, p.loadDistance).I32(76, p.argument);
  // An empty string leaves its column unwritten instead of storing an empty value, so a default
  // placement has no letters and no functions at all.
  if (!p.letters.empty()) row.Flags(88, p.letters);
  if (!p.init.empty()) row.Str(96, p.init);
  if (!p.run.empty()) row.Str(104, p.run);
  return row;
}

class DelayLoadTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
  }
  void TearDown() override {
    // The test body owns this assignment only for its own length; clearing it before the base
    // teardown keeps that teardown from meeting a player pointer set by a test.
    field_->player.chara = nullptr;
    FieldBench::TearDown();
  }

  // Declares the charas of the rows (and any others), loads the rows and makes each placed chara
  // in delayed-load mode, bound to its row.
  std::vector<Actor*> Place(const std::vector<Placement>& placements, std::vector<uint32_t> others = {}) {
    // The order matters: the charas are declared first, then the rows are loaded, and only then is
    // the table fetched and a chara made. Charas in `others` are declared without a row, and the
    // test has to make them itself.
    std::vector<field_bench::CharaDecl> decls;
    std::vector<table_test::Row> rows;
    for (const Placement& p : placements) {
      decls.push_back({p.chrId});
      rows.push_back(PlacementRow(p));
    }
    for (uint32_t id : others) decls.push_back({id});
    DeclareCharas(decls);
    LoadNpcRows(rows);
    const auto* table = static_cast<const tenvo::datatable::NPCTable*>(tables_.GetTable(tenvo::datatable::kHolderNpc));
    std::vector<Actor*> charas;
    for (uint32_t i = 0; i < placements.size(); ++i) {
      Actor* chara = MakeChara(placements[i].chrId, tenvo::fieldmap::CharaCreateMode::DelayLoad);
      EXPECT_NE(chara, nullptr);
      // ASSERT macros cannot be used in a function that returns a value, so a failure yields an
      // empty list. Each caller checks the size before it indexes the result.
      if (chara == nullptr) return {};
      // Rows and placements share their index, because the loop above pushes exactly one row per
      // placement.
      chara->SetNpcPlacement(&table->GetRow(i), true);
      charas.push_back(chara);
    }
    return charas;
  }

  // One frame of the chara with the field's focus at `focus`.
  void Frame(Actor* chara, const vmath::Vector3& focus, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // The distance decision comes first, then the state step, then the queue is drained. A job
      // queued in this frame is thus finished when the frame returns, but the machine reacts to it
      // only in the next one: a released chara still reads Release here and Idle a frame later.
      chara->UpdateDelayLoad(focus);
      chara->UpdateStates(kFrame);
      RunLoadingJobs();
    }
  }
  static int32_t State(const Actor* chara) { return chara->delayLoadStates.GetCurrentState(); }
  // Frames until the chara is in the state (at most 10).
  bool RunUntil(Actor* chara, const vmath::Vector3& focus, int32_t state) {
    // The state is tested before each step, so a chara already there is not stepped at all, and
    // the loop stops on the first frame that reaches it. After ten frames without success the
    // result is false.
    for (int i = 0; i < 10 && State(chara) != state; ++i) Frame(chara, focus);
    return State(chara) == state;
  }
  int Count(const std::string& line) const {
    const std::vector<std::string> lines = LogLines();
    // Compares whole lines, not substrings, and counts from everything logged so far, so a second
    // report of the same failure raises the count from 1 to 2.
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(DelayLoadTest, AFarCharaIsReleasedOnlyBeyondTheMarginAndOnceFadedOut) {
  const std::vector<Actor*> charas = Place({Placement()});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  const vmath::Vector3 home(0.0f, 0.0f, 0.0f);
  Frame(chara, vmath::Vector3(20.0f, 0.0f, 0.0f), 3);
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_FALSE(chara->loaded.load());
  EXPECT_EQ(chara->GetFlags() & vrx::kActorVisible, 0u);

  // 9.9 squared is 98.01, just inside the load distance of 10 (100 squared units).
  ASSERT_TRUE(RunUntil(chara, vmath::Vector3(9.9f, 0.0f, 0.0f), Actor::kDelayLoadStateActive));
  EXPECT_TRUE(chara->loaded.load());
  EXPECT_EQ(chara->GetFlags() & vrx::kActorVisible, vrx::kActorVisible);
  EXPECT_EQ(chara->charaFlags & kReleasable, kReleasable);

  // d² = 104.04 lies within 100 + 6.25; 108.16 does not, but only a faded-out chara goes.
  const struct {
    // The cases build on each other, since the chara keeps its state between them; the one that
    // releases must stay last. The margin is added to the square, so the release begins at about
    // 10.31 (the root of 106.25), not at 12.5.
    float distance;
    float fade;
    int32_t state;
  } cases[] = {{10.2f, 0.0f, Actor::kDelayLoadStateActive},
               {10.4f, 1.0f, Actor::kDelayLoadStateActive},
               {10.4f, 0.0f, Actor::kDelayLoadStateRelease}};
  for (const auto& c : cases) {
    // Set by hand before each frame: 0 is fully faded out, 1 fully shown.
    chara->distanceFade = c.fade;
    Frame(chara, home + vmath::Vector3(c.distance, 0.0f, 0.0f));
    EXPECT_EQ(State(chara), c.state) << c.distance << " " << c.fade;
  }
  // The job has already unloaded the chara although the state is still Release; the next frame
  // brings it to Idle.
  EXPECT_FALSE(chara->loaded.load());
  Frame(chara, vmath::Vector3(30.0f, 0.0f, 0.0f));
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_EQ(chara->modelInstance, nullptr);
  EXPECT_EQ(chara->GetFlags() & vrx::kActorVisible, 0u);
}

TEST_F(DelayLoadTest, WithoutLoadDistanceOrReleasableFlagOnlyARequestLoads) {
  const std::vector<Actor*> charas = Place({{5, {0.0f, 0.0f, 0.0f}, 0.0f}});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  chara->charaFlags &= ~kReleasable;
  // The focus stands exactly on the home position, so even a distance of 0 does not start a load
  // here.
  Frame(chara, vmath::Vector3(0.0f, 0.0f, 0.0f), 5);
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_FALSE(chara->loaded.load());

  EXPECT_TRUE(chara->StartDelayLoad());
  EXPECT_EQ(chara->loadPriorityOverride, 99999.0f);
  // The focus is 500 away, which shows that a request does not look at distance. The raised
  // priority lasts only for this load and is back at -1 once the chara is active.
  ASSERT_TRUE(RunUntil(chara, vmath::Vector3(500.0f, 0.0f, 0.0f), Actor::kDelayLoadStateActive));
  EXPECT_TRUE(chara->loaded.load());
  EXPECT_EQ(chara->loadPriorityOverride, -1.0f);
  // Never released by distance either.
  chara->distanceFade = 0.0f;
  Frame(chara, vmath::Vector3(500.0f, 0.0f, 0.0f), 3);
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateActive);
}

TEST_F(DelayLoadTest, APlayerNearHomeHoldsTheLoadBack) {
  // The letter "F" turns on the hold by a near player. Chara 6 is declared without a row because
  // it only serves as that player.
  const std::vector<Actor*> charas = Place({{5, {0.0f, 0.0f, 0.0f}, 10.0f, "F"}}, {6});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  Actor* player = MakeChara(6);
  ASSERT_NE(player, nullptr);
  field_->player.chara = player;
  // One unit from home, well inside the load distance, so only the player can be what holds the
  // load back: at 9.9 from home he does, at 10.1 he no longer does.
  const vmath::Vector3 focus(1.0f, 0.0f, 0.0f);
  player->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 9.9f);
  Frame(chara, focus, 5);
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_FALSE(chara->loaded.load());
  player->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 10.1f);
  EXPECT_TRUE(RunUntil(chara, focus, Actor::kDelayLoadStateActive));
  EXPECT_TRUE(chara->loaded.load());
}

TEST_F(DelayLoadTest, AWaitingInitFunctionHoldsSetupAndTheRunArgumentGoesOnlyToADeclaredParameter) {
  // InitWait loops until the kAniEndFlag flag reads true, RunNone raises flag 701 by itself, and
  // RunArg raises whichever flag its parameter names. The flags therefore tell afterwards which
  // function ran and with what argument.
  WriteScript("npc_place",
              "function InitWait\nloop:\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  push " +
                  std::to_string(field_bench::kAniEndFlag) +
                  "\n  command 0 0 1\n  drop_values 1\n  push_reg 0\n  jump_if_false loop\n  return\n"
                  "function RunNone\n  push 701\n  command 0 1 1\n  drop_values 1\n  return\n"
                  "function RunArg\n  param value\n  push_local -4\n  command 0 1 1\n  drop_values 1\n  return\n");
  ASSERT_NE(scripts_->LoadScript("npc_place", tenvo::script::kOwnerKeyAny, 3, false), nullptr);
  const std::vector<Actor*> charas =
      Place({{5, {0.0f, 0.0f, 0.0f}, 10.0f, "", "npc_place.InitWait", "npc_place.RunNone", 700},
             {6, {2.0f, 0.0f, 0.0f}, 10.0f, "", "", "npc_place.RunArg", 702}});
  ASSERT_EQ(charas.size(), 2u);
  const vmath::Vector3 focus(1.0f, 0.0f, 0.0f);

  ASSERT_TRUE(RunUntil(charas[0], focus, Actor::kDelayLoadStateSetup));
  // Five more frames show that Setup is held by the script and not merely passed through slowly.
  Frame(charas[0], focus, 5);
  EXPECT_EQ(State(charas[0]), Actor::kDelayLoadStateSetup);
  EXPECT_TRUE(charas[0]->npcInitScriptStarted);
  EndAniFunctions(true);
  ASSERT_TRUE(RunUntil(charas[0], focus, Actor::kDelayLoadStateActive));
  // One frame beyond Active gives the run function its turn before the flags are read.
  Frame(charas[0], focus);
  EXPECT_TRUE(scripts_->GetScenarioFlag(701));
  EXPECT_FALSE(scripts_->GetScenarioFlag(700));

  ASSERT_TRUE(RunUntil(charas[1], focus, Actor::kDelayLoadStateActive));
  Frame(charas[1], focus);
  EXPECT_TRUE(scripts_->GetScenarioFlag(702));
}

TEST_F(DelayLoadTest, MissingPlacementFunctionsAreReportedAndTheCharaGoesOn) {
  const std::vector<Actor*> charas = Place({{5, {0.0f, 0.0f, 0.0f}, 10.0f, "", "nowhere.Init", "nowhere.Run"}});
  ASSERT_EQ(charas.size(), 1u);
  EXPECT_TRUE(RunUntil(charas[0], vmath::Vector3(0.0f, 0.0f, 0.0f), Actor::kDelayLoadStateActive));
  // Several frames pass on the way to Active, so a count of 1 also shows that the report is not
  // repeated each frame.
  EXPECT_EQ(Count("NPC配置初期化スクリプトが見つかりません(nowhere.Init)"), 1);
  EXPECT_EQ(Count("NPC配置実行スクリプトが見つかりません(nowhere.Run)"), 1);
  EXPECT_EQ(charas[0]->GetFlags() & vrx::kActorVisible, vrx::kActorVisible);
}

TEST_F(DelayLoadTest, AStartDuringAReleaseOnlyRaisesTheReleaseJobsPriority) {
  const std::vector<Actor*> charas = Place({Placement()});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  ASSERT_TRUE(RunUntil(chara, vmath::Vector3(0.0f, 0.0f, 0.0f), Actor::kDelayLoadStateActive));
  chara->distanceFade = 0.0f;
  // Loading is held before the release is queued, and the machine is stepped by hand because Frame
  // would drain the queue. The release job is then still waiting when the start request arrives.
  HoldLoading();
  chara->UpdateDelayLoad(vmath::Vector3(50.0f, 0.0f, 0.0f));
  chara->UpdateStates(kFrame);
  ASSERT_EQ(State(chara), Actor::kDelayLoadStateRelease);
  ASSERT_TRUE(chara->loadJobPending.load());
  // A job of priority 50000 queued first runs after the release once that is raised to 99999.
  bool releasedFirst = false;
  // The job notes whether the release was already done when it ran. It captures locals by
  // reference, so it has to run before the test returns, which RunLoadingJobs sees to.
  loading_.AddJob([&](bool) { releasedFirst = !chara->loadJobPending.load(); }, 0, 50000.0f);
  EXPECT_FALSE(chara->StartDelayLoad());
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateRelease);
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_TRUE(releasedFirst);
  // At 50 the distance rule cannot load the chara, so ending in Idle and unloaded shows that the
  // refused request was not kept for later.
  Frame(chara, vmath::Vector3(50.0f, 0.0f, 0.0f));
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_FALSE(chara->loaded.load());
}

TEST_F(DelayLoadTest, AModelThatDoesNotLoadEndsTheWaitAndIsNotQueuedAgainByDistance) {
  const std::vector<Actor*> charas = Place({Placement()});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  // Without rows the chara has no asset to load.
  chara->nameRow = nullptr;
  chara->statusParam = nullptr;
  const std::string failed = "chara: the delayed load of chara 5 did not load it";

  HoldLoading();
  ASSERT_TRUE(chara->StartDelayLoad());
  chara->UpdateStates(kFrame);
  ASSERT_TRUE(chara->loadJobPending.load());
  // Starts as true so that the false checked below can only come from FinishDelayLoad. The call
  // waits for a job that is held, hence the second thread while this one lets the loading go; the
  // join must come before the result is read.
  bool finished = true;
  std::thread waiter([&] { finished = chara->FinishDelayLoad(); });
  ReleaseLoading();
  waiter.join();
  EXPECT_FALSE(finished);
  EXPECT_EQ(Count(failed), 1);

  const vmath::Vector3 focus(0.0f, 0.0f, 0.0f);
  // The focus is on the home position and would normally load the chara, but delayLoadFailed
  // blocks it: the log count stays at 1 over five frames.
  Frame(chara, focus, 5);
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateIdle);
  EXPECT_TRUE(chara->delayLoadFailed);
  EXPECT_FALSE(chara->loadJobPending.load());
  EXPECT_EQ(Count(failed), 1);
  // Nothing pending: the synchronous load fails at once and says so.
  EXPECT_FALSE(chara->FinishDelayLoad());
  EXPECT_EQ(Count(failed), 2);
  // A placement set anew may load again.
  chara->SetNpcPlacement(chara->npcPlacement, false);
  EXPECT_FALSE(chara->delayLoadFailed);
}

TEST_F(DelayLoadTest, AReleaseWaitsForTheFrameBeingDrawn) {
  const std::vector<Actor*> charas = Place({Placement()});
  ASSERT_EQ(charas.size(), 1u);
  Actor* chara = charas[0];
  ASSERT_TRUE(RunUntil(chara, vmath::Vector3(0.0f, 0.0f, 0.0f), Actor::kDelayLoadStateActive));
  ASSERT_NE(chara->modelInstance, nullptr);
  chara->distanceFade = 0.0f;
  // A frame is being drawn: the release job must not free the model under it.
  field_->sceneRenderBusy.Lock();
  // Stepped without Frame, because draining the queue while this thread holds the lock would wait
  // for a job that is itself waiting for the lock.
  chara->UpdateDelayLoad(vmath::Vector3(50.0f, 0.0f, 0.0f));
  chara->UpdateStates(kFrame);
  ASSERT_EQ(State(chara), Actor::kDelayLoadStateRelease);
  EXPECT_NE(chara->modelInstance, nullptr);
  EXPECT_TRUE(chara->loadJobPending.load());
  field_->sceneRenderBusy.Unlock();
  RunLoadingJobs();
  EXPECT_FALSE(chara->loadJobPending.load());
  EXPECT_EQ(chara->modelInstance, nullptr);
}

TEST_F(DelayLoadTest, APlacementSetsHomeFlagsAndTalkFunction) {
  DeclareCharas({{5}});
  // The yaw is stored in degrees: 90 becomes a homeYaw of 1.5707964, and the quaternion's y is the
  // sine of half of that, 0.7853982.
  LoadNpcRows({PlacementRow({5, {3.0f, 0.0f, 4.0f}, 10.0f, "L"}).F32(56, 90.0f).U32(72, 0x40000).Str(120, "Talk")});
  const auto* table = static_cast<const tenvo::datatable::NPCTable*>(tables_.GetTable(tenvo::datatable::kHolderNpc));
  Actor* chara = MakeChara(5, tenvo::fieldmap::CharaCreateMode::DelayLoad);
  ASSERT_NE(chara, nullptr);
  chara->SetNpcPlacement(&table->GetRow(0), true);
  EXPECT_FLOAT_EQ(chara->homeYaw, 1.5707964f);
  EXPECT_FLOAT_EQ(chara->GetTransform()->position.x, 3.0f);
  EXPECT_FLOAT_EQ(chara->GetTransform()->rotation.y, std::sin(0.7853982f));
  // Compares the whole word: 0x40000 comes from the row's flags column, the other bits are added
  // by the placement, the releasable bit among them.
  EXPECT_EQ(chara->charaFlags, 0x40000u | 0x8008u);
  EXPECT_EQ(chara->modelUpdateRequests & 0x4u, 0x4u);
  EXPECT_STREQ(chara->talkFunction.CStr(), "Talk");
  // Once loaded and shown, a placement adds the set-up bits.
  ASSERT_TRUE(chara->FinishDelayLoad());
  EXPECT_EQ(State(chara), Actor::kDelayLoadStateActive);
  chara->SetNpcPlacement(&table->GetRow(0), false);
  EXPECT_EQ(chara->charaFlags, 0x40000u | 0x8008u | 0xC000000u);
}

}  // namespace
}  // namespace chara_delay_load_test
