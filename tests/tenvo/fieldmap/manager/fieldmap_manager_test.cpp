// The field map manager's state machine and frame on the field bench: the state stack's refusal of
// a fifth level, a busy field, the world pause, the serial order of the charas and their parallel
// model update, the frame weight, the charas the field waits to load, the player light's level
// and the party-down state; the battle's target cursor locked by what the player's attack reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "core/scene/scene_vfx_actor.h"
#include "core/script/script_value.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_mapjump.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_camp_menu_link.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_npc.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace fieldmap_manager_test {
namespace {

using field_bench::CharaDecl;
using field_bench::kFrame;
using tenvo::chara::Actor;
using tenvo::fieldmap::Manager;

std::vector<int32_t> gEntered;

class FieldManagerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    gEntered.clear();
  }
  // A wind source that fades in over one second; its weight shows whether the wind stepped.
  void AddWind() {
    tenvo::fieldmap::WindSource source;
    source.radius = 1.0f;
    source.fadeInTime = 1.0f;
    source.fullTime = 10.0f;
    field_->wind.AddSource(source);
  }
  float WindWeight() const { return field_->wind.GetSources()[0].weight; }
  // A chara speed tween runs only while the chara's state step runs.
  static void StartSpeedTween(Actor* chara) { chara->speedTween.tween.Start(2.0f, 10.0f, vrx::kEasingLinear); }
  static float SpeedTweenTime(const Actor* chara) { return chara->speedTween.tween.elapsed; }
  // Moves the chara; its model step takes the new position as its last one.
  static void Nudge(Actor* chara) { chara->GetTransform()->position += vmath::Vector3(0.5f, 0.0f, 0.0f); }
  static bool ModelStepped(Actor* chara) {
    return vmath::Length(chara->lastModelPosition - chara->GetTransform()->position) < 1e-6f;
  }
};

TEST_F(FieldManagerTest, AFifthLevelIsRefusedWithTheLogAndTheLevelsBelowRunInOrder) {
  LoadFlatMap();
  EnterField();
  field_->stateMachine.onEnter = [](Manager*, int32_t, int32_t state) { gEntered.push_back(state); };
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  ASSERT_TRUE(field_->PushState(Manager::kStateCancelLoading));
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  ClearLog();
  EXPECT_FALSE(field_->PushState(Manager::kStateCancelLoading));
  EXPECT_EQ(field_->stateMachine.depth, 3);
  EXPECT_TRUE(Logged("fieldmap: state 12 not pushed, the state stack is full"));
  // Each of the three pops when it is done; the field below resumes without entering again.
  Step(4);
  EXPECT_EQ(gEntered, (std::vector<int32_t>{Manager::kStateWaitGrids, Manager::kStateCancelLoading,
                                            Manager::kStateWaitGrids, Manager::kStateField}));
  EXPECT_EQ(field_->stateMachine.depth, 0);
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateField);
  EXPECT_GT(field_->stateMachine.GetFramesInState(), 1);
}

TEST_F(FieldManagerTest, ABusyFieldRunsOnlyTheStateMachineAndThePendingDestructions) {
  LoadFlatMap();
  std::vector<Actor*> charas = MakeCharas({{5}, {6}});
  EnterField();
  AddWind();
  StartSpeedTween(charas[1]);
  const float weight = WindWeight();
  const float tweenTime = SpeedTweenTime(charas[1]);
  const float sceneTime = field_->GetScene()->GetTime();
  Nudge(charas[1]);

  field_->busy = Manager::kBusyMapJump;
  field_->DestroyChara(charas[0], true);  // waits for the next pending destruction
  ASSERT_EQ(field_->pendingDestroys.GetCount(), 1u);
  ASSERT_TRUE(field_->PushState(Manager::kStateWaitGrids));
  Step();
  EXPECT_EQ(field_->stateMachine.depth, 0);  // the wait ran and popped
  EXPECT_TRUE(field_->pendingDestroys.IsEmpty());
  EXPECT_EQ(field_->FindChara(5), nullptr);
  EXPECT_FLOAT_EQ(field_->GetScene()->GetTime(), sceneTime);
  EXPECT_FLOAT_EQ(WindWeight(), weight);
  EXPECT_FLOAT_EQ(SpeedTweenTime(charas[1]), tweenTime);
  EXPECT_FALSE(ModelStepped(charas[1]));

  field_->busy = 0;
  Step();
  EXPECT_GT(SpeedTweenTime(charas[1]), tweenTime);
  EXPECT_TRUE(ModelStepped(charas[1]));
  EXPECT_GT(field_->GetScene()->GetTime(), sceneTime);
}

int gMinimapFrames = 0;
int gEventFrames = 0;

TEST_F(FieldManagerTest, AWorldPauseHoldsTheWorldButNotTheStatesMinimapEventsAndRenderer) {
  LoadFlatMap();
  Actor* chara = MakeCharas({{5}})[0];
  EnterField();
  AddWind();
  StartSpeedTween(chara);
  field_->minimapLink.update = [](void*, float) { ++gMinimapFrames; };
  static const tenvo::eventlink::Hooks hooks = {nullptr, nullptr, nullptr, nullptr, [](void*, float) { ++gEventFrames; }};
  int events = 0;
  tenvo::eventlink::Install(&events, &hooks);
  gMinimapFrames = gEventFrames = 0;

  // A tip on screen when the camp menu opens.
  tenvo::battle::Hud hud;
  battles_.hud = &hud;
  hud.ShowTips("Camp", "Rest at camp.", 0, true);
  hud.tips.Request(tenvo::battle::Hud::Tips::kShowing);
  hud.tips.requested = false;
  hud.tips.timer = 3.0f;

  // A camp menu whose pages stay open holds the world, as the field's menus do.
  tenvo::fieldmap::CampMenuLink link;
  link.create = [](int32_t, const char*, int32_t, bool) { return static_cast<tenvo::campmenu::CampMenu*>(nullptr); };
  link.open = [](tenvo::campmenu::CampMenu*) {};
  link.update = [](tenvo::campmenu::CampMenu*, float) {};
  link.isFinished = [](tenvo::campmenu::CampMenu*) { return false; };
  link.destroy = [](tenvo::campmenu::CampMenu*) {};
  tenvo::fieldmap::InstallCampMenuLink(&link);
  int openMenu = 0;
  field_->campMenu = reinterpret_cast<tenvo::campmenu::CampMenu*>(&openMenu);
  ASSERT_TRUE(field_->PushState(Manager::kStateCampMenu));
  field_->worldPaused = true;
  const float weight = WindWeight();
  const float tweenTime = SpeedTweenTime(chara);
  const vmath::Vector4 focus = field_->gridFocus;
  SetCamera(vmath::Vector3(20.0f, 5.0f, 20.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  Nudge(chara);
  Step(3);
  EXPECT_FLOAT_EQ(SpeedTweenTime(chara), tweenTime);
  EXPECT_FALSE(ModelStepped(chara));
  EXPECT_FLOAT_EQ(WindWeight(), weight);
  EXPECT_FLOAT_EQ(field_->gridFocus.x, focus.x);
  EXPECT_FLOAT_EQ(field_->sceneRenderer.GetFrameTime(), 0.0f);
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateCampMenu);
  EXPECT_EQ(field_->stateMachine.GetFramesInState(), 3);
  // Entering it sent the tips back to their idle start.
  EXPECT_TRUE(hud.tips.requested);
  EXPECT_EQ(hud.tips.state, tenvo::battle::Hud::Tips::kIdle);
  EXPECT_FLOAT_EQ(hud.tips.timer, 0.0f);
  EXPECT_FALSE(hud.tips.changed);
  battles_.hud = nullptr;
  EXPECT_EQ(gMinimapFrames, 3);
  EXPECT_EQ(gEventFrames, 3);
  tenvo::eventlink::Uninstall(&events);
  field_->minimapLink = Manager::MinimapLink{};
  field_->DestroyMenus();
  tenvo::fieldmap::InstallCampMenuLink(nullptr);

  field_->worldPaused = false;
  Step();
  EXPECT_TRUE(ModelStepped(chara));
  EXPECT_FLOAT_EQ(field_->sceneRenderer.GetFrameTime(), kFrame);
  EXPECT_FLOAT_EQ(field_->gridFocus.x, 20.0f);  // no leader: the camera's position
}

// Each chara writes its id into global work 1, 2, ... in the order its state step runs (work 0
// counts them).
std::string OrderScript(uint32_t chrId) {
  return "function AniOrder\n  push 0.0\n  command 0 6 1\n  drop_values 1\n"
         "  push 0\n  command 0 12 1\n  drop_values 1\n  push_reg 0\n  pop_reg 1\n"
         "  push " + std::to_string(chrId) + "\n  push_reg 1\n  push 1\n  add\n  command 0 13 2\n  drop_values 2\n"
         "  push_reg 1\n  push 1\n  add\n  push 0\n  command 0 13 2\n  drop_values 2\n  return\n";
}

TEST_F(FieldManagerTest, CharasStepByPriorityThenByCameraDistanceStablyAndPlacedNpcsOffScreenLast) {
  LoadFlatMap();
  SetCamera(vmath::Vector3(0.0f, 2.0f, 10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  std::vector<CharaDecl> decls;
  const struct {
    uint32_t id;
    vmath::Vector3 position;
    float priority;
  } layout[] = {
      {1, vmath::Vector3(0.0f, 2.0f, -30.0f), 5.0f},   // an own priority: first however far
      {2, vmath::Vector3(0.0f, 2.0f, 7.0f), -1.0f},    // 3 from the eye
      {3, vmath::Vector3(0.0f, 2.0f, 9.0f), -1.0f},    // 1 from the eye
      {4, vmath::Vector3(0.0f, 2.0f, 20.0f), -1.0f},   // a placed NPC 10 behind the eye: off screen
      {5, vmath::Vector3(1.0f, 2.0f, 10.0f), -1.0f},   // 1 from the eye, after 3
      {6, vmath::Vector3(0.0f, 2.0f, -40.0f), 5.0f},   // the same priority as 1, after it
      {7, vmath::Vector3(0.0f, 2.0f, 8.0f), -1.0f},    // joins the scene only with the next update
  };
  for (const auto& entry : layout) {
    CharaDecl decl;
    decl.chrId = entry.id;
    decl.position = entry.position;
    decl.aniScript = OrderScript(entry.id);
    decls.push_back(decl);
  }
  DeclareCharas(decls);
  LoadNpcRows({table_test::Row().U16(0, 4)});
  const auto* npcs = static_cast<const tenvo::datatable::NPCTable*>(tables_.GetTable(tenvo::datatable::kHolderNpc));
  ASSERT_NE(npcs, nullptr);
  ASSERT_EQ(npcs->GetCount(), 1u);
  for (const auto& entry : layout) {
    Actor* chara = MakeChara(entry.id, entry.id == 7 ? tenvo::fieldmap::CharaCreateMode::NextUpdate
                                                     : tenvo::fieldmap::CharaCreateMode::Immediate);
    ASSERT_NE(chara, nullptr);
    chara->updatePriority = entry.priority;
    if (entry.id == 4) {
      chara->npcPlacement = &npcs->GetRow(0);
      chara->homePosition = entry.position;
    }
    ASSERT_TRUE(chara->PlayAni(Actor::THREAD_0, "AniOrder", 0.0f, 0.0f, 0));
  }
  scripts_->SetGlobalWork(0, vrx::script::Value::FromInt(0).GetWord());
  EnterField();
  std::vector<int32_t> order;
  const int32_t count = vrx::script::Value(scripts_->GetGlobalWork(0)).GetInt();
  for (int32_t i = 1; i <= count; ++i) order.push_back(vrx::script::Value(scripts_->GetGlobalWork(i)).GetInt());
  EXPECT_EQ(order, (std::vector<int32_t>{1, 6, 3, 5, 2, 4, 7}));
  EXPECT_FLOAT_EQ(field_->FindChara(3)->updateSortKey, -10001.0f);
  EXPECT_FLOAT_EQ(field_->FindChara(4)->updateSortKey, -10000.0f - 10.0f - 1000000.0f);
  EXPECT_FALSE(field_->parallelUpdateRunning.load());
  EXPECT_TRUE(field_->updateSnapshot.IsEmpty());
}

TEST_F(FieldManagerTest, AboveThirtyTwoCharasTheOrderStaysStable) {
  LoadFlatMap();
  SetCamera(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 0.0f, -1.0f));
  // Forty charas at five distances, each distance shared by eight of them in creation order.
  std::vector<CharaDecl> decls;
  std::vector<std::pair<float, int32_t>> expected;
  for (uint32_t id = 1; id <= 40; ++id) {
    CharaDecl decl;
    decl.chrId = id;
    const float distance = static_cast<float>((id * 7) % 5 + 1);
    decl.position = vmath::Vector3(0.0f, 0.0f, -distance);
    decl.aniScript = OrderScript(id);
    decls.push_back(decl);
    expected.emplace_back(distance, static_cast<int32_t>(id));
  }
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (Actor* chara : MakeCharas(decls)) ASSERT_TRUE(chara->PlayAni(Actor::THREAD_0, "AniOrder", 0.0f, 0.0f, 0));
  scripts_->SetGlobalWork(0, vrx::script::Value::FromInt(0).GetWord());
  EnterField();
  std::vector<int32_t> order;
  for (int32_t i = 1; i <= 40; ++i) order.push_back(vrx::script::Value(scripts_->GetGlobalWork(i)).GetInt());
  std::vector<int32_t> ids;
  for (const auto& entry : expected) ids.push_back(entry.second);
  EXPECT_EQ(order, ids);
}

TEST_F(FieldManagerTest, ModelsStepAsOneJobGroupAndAnEmptyListDispatchesNone) {
  LoadFlatMap();
  EnterField();
  const auto probe = [this] { return jobs_.Dispatch([](void*, uint32_t) {}, 1); };
  uint32_t before = probe();
  Step();
  EXPECT_EQ(probe(), vrx::JobManager::NextGroupId(before));

  std::vector<Actor*> charas = MakeCharas({{5}, {6}, {7}});
  for (Actor* chara : charas) Nudge(chara);
  before = probe();
  Step();
  EXPECT_EQ(probe(), vrx::JobManager::NextGroupId(vrx::JobManager::NextGroupId(before)));
  for (Actor* chara : charas) EXPECT_TRUE(ModelStepped(chara)) << chara->chrId;
  // A chara attached to another model is stepped by it, not by the field.
  charas[0]->attachedToChara = true;
  Nudge(charas[0]);
  Step();
  EXPECT_FALSE(ModelStepped(charas[0]));
  charas[0]->attachedToChara = false;
}

TEST_F(FieldManagerTest, TheFrameWeightFollowsTheRealFrameTime) {
  const struct {
    float real;
    float weight;
  } cases[] = {{1.0f / 60.0f, 0.05f}, {1.0f / 120.0f, 0.025f}, {1.0f / 10.0f, 0.05f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    tenvo::UpdateContext context;
    context.steps[tenvo::UpdateContext::kRealStep] = c.real;
    field_->Update(context);
    EXPECT_FLOAT_EQ(field_->frameWeight, c.weight) << c.real;
  }
}

TEST_F(FieldManagerTest, ACharaTheFieldWaitsForLeavesTheListInTheFirstPlayedFrameAfterItsLoad) {
  LoadFlatMap();
  DeclareCharas({{5}});
  Actor* chara = MakeChara(5, tenvo::fieldmap::CharaCreateMode::DelayLoad);
  ASSERT_NE(chara, nullptr);
  ASSERT_FALSE(chara->loaded.load());
  // Waiting starts the chara's delayed load; its job is held back on the loading thread.
  HoldLoading();
  field_->WaitCharaLoad(chara);
  ASSERT_EQ(field_->loadWaitCharas.GetCount(), 1u);
  EnterField();
  EXPECT_EQ(field_->loadWaitCharas.GetCount(), 1u);
  EXPECT_TRUE(chara->loadJobPending.load());
  // Loaded during a busy frame: still waited for until a frame is played.
  field_->busy = Manager::kBusyMapJump;
  ReleaseLoading();
  RunLoadingJobs();
  ASSERT_TRUE(chara->loaded.load());
  Step();
  EXPECT_EQ(field_->loadWaitCharas.GetCount(), 1u);
  field_->busy = 0;
  Step();
  EXPECT_TRUE(field_->loadWaitCharas.IsEmpty());
  // A loaded chara or one not delay-loaded is never waited for.
  field_->WaitCharaLoad(chara);
  EXPECT_TRUE(field_->loadWaitCharas.IsEmpty());
}

TEST_F(FieldManagerTest, ThePlayerLightGivesThePlacedEffectsItsLevel) {
  LoadFlatMap();
  auto* effect = new vrx::VFXActor();
  field_->GetScene()->AddActor(effect, vrx::kSceneAddNoNode);
  field_->RegisterObjectActor(effect);
  EnterField();
  const float luminance = 0.2126f * 1.0f + 0.7152f * 0.5f;
  struct Case {
    const char* what;
    vmath::Vector3 color;
    float intensity;
    bool on;
    bool scraft;
    uint32_t driveFlags;
    bool battle;
    float level;
    float effect;
  };
  const Case cases[] = {
      {"lit", vmath::Vector3(1.0f, 0.5f, 0.0f), 0.8f, true, false, 0, false, luminance * 0.8f, luminance * 0.8f},
      {"off", vmath::Vector3(1.0f, 0.5f, 0.0f), 0.8f, false, false, 0, false, 0.0f, 0.0f},
      {"bright", vmath::Vector3(2.0f, 2.0f, 2.0f), 0.5f, true, false, 0, false, 0.5f, 0.5f},
      {"dark colour", vmath::Vector3(-1.0f, -1.0f, -1.0f), 1.0f, true, false, 0, false, 0.0f, 0.0f},
      {"S-craft space", vmath::Vector3(1.0f, 1.0f, 1.0f), 1.0f, true, true, 0, false, 0.0f, 0.0f},
      {"dark in battle", vmath::Vector3(1.0f, 1.0f, 1.0f), 1.0f, true, false, 0x1, true, 1.0f, 0.0f},
      {"lit out of battle", vmath::Vector3(1.0f, 1.0f, 1.0f), 1.0f, true, false, 0x1, false, 1.0f, 1.0f},
      {"left alone", vmath::Vector3(1.0f, 1.0f, 1.0f), 0.25f, true, false, 0x2, false, 0.25f, 0.75f},
  };
  tenvo::fieldmap::Scene scraft;
  scraft.Setup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field_->sceneRenderer.playerLightColor = c.color;
    field_->sceneRenderer.playerLightIntensity = c.intensity;
    field_->sceneRenderer.playerLightEnabled = c.on;
    field_->scraftScene = c.scraft ? &scraft : nullptr;
    field_->playerLightEffects[0].driveFlags = c.driveFlags;
    battles_.running = c.battle ? 1 : 0;
    effect->color = vmath::Vector4(0.75f, 0.75f, 0.75f, 1.0f);
    Step();
    EXPECT_FLOAT_EQ(field_->playerLightLevel, c.level);
    EXPECT_FLOAT_EQ(effect->color.x, c.effect);
    EXPECT_FLOAT_EQ(effect->color.z, c.effect);
    EXPECT_FLOAT_EQ(effect->color.w, 1.0f);
  }
  field_->scraftScene = nullptr;
  battles_.running = 0;
}

int gBattleFrames = 0;

TEST_F(FieldManagerTest, PartyDownTakesControlAwayAndEndsInTheGameOverAfterTwoSeconds) {
  // The battle's own frame is handed to the battle flow from the field's frame.
  tenvo::battle::FlowLink flow;
  flow.update = [](tenvo::battle::Manager&, float) { ++gBattleFrames; };
  tenvo::battle::InstallFlowLink(&flow);
  LoadFlatMap();
  Actor* leader = MakeCharas({{5, tenvo::chara::kCharaKindPlayer}})[0];
  field_->player.chara = leader;
  EnterField();
  field_->player.SetControlEnabled(true);
  field_->stateMachine.ChangeState(Manager::kStatePartyDown);
  // The battle's field clocks run on while the party falls.
  const int32_t tick = battles_.fieldTick;
  float& interval = tenvo::savedata::Manager::GetInstance()->gameState.attackIntervals[0];
  interval = 0.0f;
  gBattleFrames = 0;
  Step();
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStatePartyDown);
  EXPECT_FALSE(field_->player.controlEnabled);
  EXPECT_EQ(battles_.fieldTick, tick + 1);
  EXPECT_FLOAT_EQ(interval, field_bench::kFrame);
  EXPECT_EQ(gBattleFrames, 1);
  Step(114);  // 1.9 s in the state
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStatePartyDown);
  Step(12);  // 2.1 s
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateGameOver);
  // The battle's game-over sequence takes over: its frames go on, the field's clocks stop.
  const int32_t framesBefore = gBattleFrames;
  const int32_t tickBefore = battles_.fieldTick;
  Step(3);
  EXPECT_EQ(battles_.stateMachine.GetCurrentState(), tenvo::battle::Manager::kStateGameOver);
  EXPECT_EQ(gBattleFrames, framesBefore + 3);
  EXPECT_EQ(battles_.fieldTick, tickBefore);
  tenvo::battle::InstallFlowLink(nullptr);
}

// The charas' combat hooks read the script manager's flag bytes through the field's link: bit n of
// byte k is scenario flag 8k + n, and no manager leaves every byte clear.
TEST_F(FieldManagerTest, TheCombatLinkReadsTheScenarioFlagBytes) {
  const auto flags = tenvo::chara::GetCombatLink().scriptFlags;
  ASSERT_NE(flags, nullptr);
  tenvo::script::Manager scripts;
  tenvo::script::Manager::SetInstance(&scripts);
  EXPECT_EQ(flags(1), 0);
  scripts.SetScenarioFlag(1 * 8 + 5);  // the field-attack lock
  scripts.SetScenarioFlag(5 * 8 + 0);
  scripts.SetScenarioFlag(5 * 8 + 7);
  EXPECT_EQ(flags(1), 0x20);
  EXPECT_EQ(flags(5), 0x81);
  EXPECT_EQ(flags(0), 0);
  tenvo::script::Manager::SetInstance(nullptr);
  EXPECT_EQ(flags(1), 0);
}

// The player's attack reaching a chara locks the battle's target cursor on it only under the target
// lock's automatic choice, when the chara lives and no target is held yet.
TEST_F(FieldManagerTest, ThePlayersAttackLocksTheCursorOnWhatItReachesUnderTheAutomaticTargetLock) {
  const auto reached = tenvo::chara::GetCombatLink().playerAttackReached;
  ASSERT_NE(reached, nullptr);
  uint8_t& lockType = tenvo::savedata::Manager::GetInstance()
                          ->GetSystemData()
                          .GetSettings()[offsetof(tenvo::savedata::ConfigData, target_lock_type)];
  tenvo::battle::TargetCursor& cursor = battles_.targetCursor;
  Actor first;
  Actor second;
  lockType = 0;
  EXPECT_FALSE(reached(&first, true));
  EXPECT_EQ(cursor.GetTarget(), nullptr);
  EXPECT_TRUE(field_->player.attackLanded);
  lockType = 1;
  EXPECT_FALSE(reached(&first, false));
  EXPECT_EQ(cursor.GetTarget(), nullptr);
  EXPECT_TRUE(reached(&first, true));
  EXPECT_EQ(cursor.GetTarget(), &first);
  EXPECT_FALSE(reached(&second, true));
  EXPECT_EQ(cursor.GetTarget(), &first);
  EXPECT_EQ(field_->player.fieldHitChara, &second);
  cursor.SetTarget(nullptr);
  field_->player.fieldHitChara = nullptr;
  lockType = 0;
}

TEST_F(FieldManagerTest, TheBenchLoadsTheTablesTheFieldReads) {
  LoadPlaces({table_test::Row().U32(0, 3)});
  LoadConstantValues({{62, 7}});
  LoadMonsterSettings({table_test::Row().Str(0, "wolf").U16(8, 300)});
  ASSERT_NE(tables_.GetPlaceTable(), nullptr);
  EXPECT_EQ(tables_.GetPlaceTable()->GetCount(), 1u);
  ASSERT_NE(tables_.GetConstantValueTable(), nullptr);
  EXPECT_EQ(tables_.GetConstantValueTable()->GetValue(62, 0), 7);
  const tenvo::datatable::MonsterSettingTable* settings = tables_.GetMonsterSettingTable();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetRowCount(settings->FindSection("MonsterSettingParam")), 1u);
}

int gHudCreated = 0;
int gHudReleased = 0;

TEST_F(FieldManagerTest, TheFieldHudIsMadeAndReleasedByTheApplicationWithTheLanguage) {
  field_->hudLink.create = [] { ++gHudCreated; };
  field_->hudLink.release = [] { ++gHudReleased; };
  gHudCreated = gHudReleased = 0;
  field_->CreateFieldHud();
  EXPECT_EQ(gHudCreated, 1);
  WriteScript("scena/t0100", "function Init\n  return\n");
  vrx::script::Script* script = scripts_->LoadScript("scena/t0100", 0xFFFF, tenvo::script::ScriptKind::kMap, false);
  ASSERT_NE(script, nullptr);
  field_->mapScripts[0] = script;
  field_->mapScriptCount = 1;
  // The language switch: released with the map scripts forgotten, then made again.
  field_->ReloadLocalizedResources(true);
  EXPECT_EQ(gHudReleased, 1);
  EXPECT_EQ(field_->mapScriptCount, 0u);
  EXPECT_EQ(field_->mapScripts[0], nullptr);
  field_->ReloadLocalizedResources(false);
  EXPECT_EQ(gHudCreated, 2);
  EXPECT_EQ(gHudReleased, 1);
  field_->hudLink = Manager::HudLink{};
}

std::vector<std::pair<uint32_t, uint32_t>> gPauses;

TEST_F(FieldManagerTest, TheMapMenuTravelsToItsSpotOrClosesWithThePauseLifted) {
  LoadRows(tenvo::datatable::kHolderMapJump, "MapJumpSpotData", sizeof(tenvo::datatable::MapJumpSpotData),
           {table_test::Row().U32(0, 3).Str(56, "t0300").F32(68, 1.0f).F32(80, 90.0f)});
  tenvo::minimap::Manager minimap;
  field_->setPause = [](uint32_t flags, uint32_t groups) { gPauses.emplace_back(flags, groups); };
  EnterField();
  const auto closesWithThePauseLifted = [this] {
    gPauses.clear();
    Step();
    EXPECT_EQ(field_->GetCurrentState(), Manager::kStateField);
    EXPECT_EQ(gPauses, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    EXPECT_EQ(field_->busy, 0u);
  };
  // Without its layout file the menu's layout does not load: the menu opens, closes by itself without a
  // jump, and the state closes with it.
  ASSERT_TRUE(field_->PushState(Manager::kStateMapMenu));
  ClearLog();
  // The layout's job (which the worker may finish before the menu's first look or after it),
  // then the close and the finish; a frame after that lets the menu go.
  Step();
  ASSERT_NE(minimap.mapMenu, nullptr);
  RunLoadingJobs();
  for (int i = 0; i < 8 && minimap.mapMenu != nullptr; ++i) Step();
  ASSERT_EQ(minimap.mapMenu, nullptr);
  EXPECT_TRUE(Logged("minimap: the map menu's layout 64 did not load; the menu closes"));
  closesWithThePauseLifted();
  EXPECT_TRUE(battles_.hud == nullptr || battles_.hud->commandPartHidden);

  // A menu that finishes with a jump to a spot of the table travels there; the map change
  // replaces the stack.
  const auto travel = [&](int32_t jumped, int32_t spot) {
    EXPECT_TRUE(field_->PushState(Manager::kStateMapMenu));
    Step();
    ASSERT_NE(minimap.mapMenu, nullptr);
    EXPECT_EQ(field_->GetCurrentState(), Manager::kStateMapMenu);
    minimap.mapMenu->jumped = jumped;
    minimap.mapMenu->jumpSpotId = spot;
    minimap.mapMenu->ResetState(tenvo::minimap::Menu::kStateClosed);
    // The minimap copies the finished menu's result, and lets the menu go before the next update.
    Step(2);
    EXPECT_EQ(minimap.mapMenu, nullptr);
  };
  travel(0, 3);
  closesWithThePauseLifted();
  // A spot without a row closes the menu as a cancel does, rather than keep the world paused.
  travel(1, 7);
  closesWithThePauseLifted();
  travel(1, 3);
  Step();
  EXPECT_EQ(field_->busy, Manager::kBusyMapJump);
  EXPECT_STREQ(field_->nextMapName.CStr(), "t0300");
  // The map change replaced the stack: its fade-out runs next.
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), Manager::kStateFadeOut);
  field_->setPause = nullptr;
}

TEST_F(FieldManagerTest, TheMessageLogLiftsItsPauseUnlessTheEventHoldsTheSoundPausedItself) {
  field_->setPause = [](uint32_t flags, uint32_t groups) { gPauses.emplace_back(flags, groups); };
  EnterField();
  test::FakeEventLink event;
  using Pauses = std::vector<std::pair<uint32_t, uint32_t>>;
  // Opened on the field, by an event's log input, and while the event's skip menu holds the
  // sound paused (its own flow lifts the pause then).
  const struct {
    const char* what;
    uint32_t kind;
    bool soundPaused;
    Pauses pauses;
  } cases[] = {{"field", 0, false, {{119, 256}, {0, 256}}},
               {"event", 1, false, {{119, 256}, {0, 256}}},
               {"event's sound paused", 1, true, {{119, 256}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    event.kind = c.kind;
    event.logSoundPaused = c.soundPaused;
    gPauses.clear();
    ASSERT_TRUE(field_->OpenMessageLogMenu());
    // The log menu's pages are not linked on the bench: the log closes at once.
    Step(2);
    EXPECT_EQ(field_->GetCurrentState(), Manager::kStateField);
    EXPECT_EQ(gPauses, c.pauses);
  }
  field_->setPause = nullptr;
}

}  // namespace
}  // namespace fieldmap_manager_test
