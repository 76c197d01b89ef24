// The field's frame on the sample world: the field world (tests/tenvo/support/field_world.h) loads
// "sample01" through the loading thread with the sample content as the build writes it, the party
// of three set up by the game's party commands, the villager and the beetle on the map; then the
// leader walks as the field walk test does (north for two seconds, to the villager, to the
// treasure box, south to the exit) while every frame runs the field's update and the scene
// renderer's preparation and drawing of the frame on the Direct3D 11 stand-in. The run fails
// unless the walk reaches the exit (the map changes to "sample02").
//
// The program's own frame (frame_bench's GameProgram) is the figure to set these beside: that one
// is a whole frame of the program on its title map, this one the field's share on a map with
// charas.
//
// Counters, per frame walked on "sample01" (CPU time of the thread that runs the frames):
//   field_update_cpu_ms     the field's update: script threads, field, camera
//   render_prepare_cpu_ms   the scene renderer: the scene gathered and prepared, then drawn
//   cpu_ms_per_frame        both
//   frames                  frames walked
//
// The battle case (BM_SampleTurnBattleFrame) starts a new game, walks the party up to the beetle
// of "sample01", starts the turn battle with the encounter button and times every frame of the
// battle, the player's side played by its AI, until the field is back. Its update counter holds
// the field, the battle manager and both UIs; it fails unless the party wins.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/audio/audio.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "tenvo/support/field_world.h"

namespace {

// The party of a new game, leader first.
const std::vector<uint32_t> kParty = {0, 1, 2};
constexpr float kWalkTilt = 0.5f;
// The villager of sample01.
constexpr uint32_t kVillager = 100;

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

uint8_t NoAction(int32_t) { return 0; }

// The frames of the walk with their CPU time, until the map change starts.
struct Timing {
  double update = 0.0;
  double render = 0.0;
  int frames = 0;
};

// The game's frame with its CPU time, counted unless the field is loading.
void TimeFrames(field_world::World& world, Timing* timing) {
  world.frame = [&world, timing] {
    const bool measured = world.field->busy == 0;
    const double start = ThreadCpuSeconds();
    world.Step();
    const double stepped = ThreadCpuSeconds();
    world.RunLoadingJobs();
    const double drained = ThreadCpuSeconds();
    world.RenderFrame();
    const double rendered = ThreadCpuSeconds();
    // The test audio engine keeps what it is sent: the sounds of a frame go with it.
    for (vrx::audio::AudioCommand* command : world.engine->commands) vrx::audio::Audio::FreeCommand(command);
    world.engine->commands.clear();
    if (!measured) return;
    timing->update += stepped - start;
    timing->render += rendered - drained;
    ++timing->frames;
  };
}

bool RunWalk(field_world::World& world, Timing* timing, std::string* error) {
  TimeFrames(world, timing);
  world.field->MapJump("sample01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 600 && (world.field->busy != 0 || !world.PushedStates().empty()); ++i) world.frame();
  bool monster = false;
  for (const tenvo::chara::Actor* chara : world.field->charas) monster |= chara->kind == tenvo::chara::kCharaKindMonster;
  if (std::string(world.field->currentMapName.CStr()) != "sample01" || world.Leader() == nullptr ||
      world.field->followerCount != kParty.size() - 1 || world.field->FindChara(kVillager) == nullptr || !monster) {
    *error = "sample01 did not load with the party, the villager and the beetle";
    return false;
  }
  *timing = Timing{};
  world.Walk(0.0f, -kWalkTilt, 120);
  const bool walked = world.WalkTo(vmath::Vector3(1.6f, 0.0f, -1.0f), 0.2f, 600, kWalkTilt) &&
                      world.WalkTo(vmath::Vector3(-1.8f, 0.0f, -1.0f), 0.2f, 600, kWalkTilt) &&
                      world.WalkTo(vmath::Vector3(0.0f, 0.0f, -8.0f), 0.3f, 1200, kWalkTilt);
  for (int i = 0; walked && i < 600 && std::string(world.field->currentMapName.CStr()) != "sample02"; ++i) {
    if (world.field->busy != 0) {
      world.frame();
    } else {
      world.WalkTo(vmath::Vector3(0.0f, 0.0f, -12.0f), 0.0f, 1, kWalkTilt);
    }
  }
  world.RunMapChange();
  if (std::string(world.field->currentMapName.CStr()) != "sample02") {
    *error = "the walk did not reach the exit";
    return false;
  }
  return true;
}

void Report(benchmark::State& state, const Timing& timing) {
  const double update = timing.update / timing.frames;
  const double render = timing.render / timing.frames;
  state.SetIterationTime(update + render);
  state.counters["field_update_cpu_ms"] = update * 1e3;
  state.counters["render_prepare_cpu_ms"] = render * 1e3;
  state.counters["cpu_ms_per_frame"] = (update + render) * 1e3;
  state.counters["frames"] = timing.frames;
}

void BM_SampleFieldWalkFrame(benchmark::State& state) {
  for (auto _ : state) {
    field_world::Environment environment;
    field_world::World world;
    tenvo::battle::FlowLink battleFlow;
    battleFlow.update = [](tenvo::battle::Manager&, float) {};
    static const tenvo::fieldmap::CameraInputLink kInput = {&NoAction, &NoAction, nullptr, &NoAction};
    std::string error;
    Timing timing;
    bool ran = environment.Start(true, &error) && world.Start(true, &error) && world.LoadSampleContent(&error) &&
               world.SetUpParty(kParty, &error);
    if (ran) {
      tenvo::battle::InstallFlowLink(&battleFlow);
      tenvo::fieldmap::InstallCameraInputLink(&kInput);
      world.EnterField();
      ran = RunWalk(world, &timing, &error);
      tenvo::fieldmap::InstallCameraInputLink(nullptr);
      tenvo::battle::InstallFlowLink(nullptr);
    }
    world.Stop();
    environment.Stop();
    if (!ran || timing.frames == 0) {
      state.SkipWithError(error.empty() ? "no frame was walked" : error.c_str());
      return;
    }
    Report(state, timing);
  }
}

void BM_SampleTurnBattleFrame(benchmark::State& state) {
  for (auto _ : state) {
    field_world::Environment environment;
    field_world::World world;
    std::string error;
    Timing timing;
    bool ran = environment.Start(true, &error) && world.Start(true, &error) && world.LoadSampleContent(&error) &&
               world.StartBattle(&error);
    if (ran) {
      TimeFrames(world, &timing);
      ran = world.MeetSampleBeetle({}, &error);
    }
    if (ran) {
      timing = Timing{};
      const field_world::World::BattleRun run = world.RunTurnBattle(60 * 60);
      ran = run.states.size() >= 2 && run.states[run.states.size() - 2] == tenvo::battle::Manager::kStateEnd &&
            run.states.back() == tenvo::battle::Manager::kStateField;
      if (!ran) error = "the battle did not end in the party's victory";
    }
    world.Stop();
    environment.Stop();
    if (!ran || timing.frames == 0) {
      state.SkipWithError(error.empty() ? "no battle frame ran" : error.c_str());
      return;
    }
    Report(state, timing);
  }
}

}  // namespace

BENCHMARK(BM_SampleFieldWalkFrame)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleTurnBattleFrame)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
