// The field's frame on the sample world: the field world (tests/tenvo/support/field/field_world.h) loads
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
// The crowd cases (BM_SampleCrowdFrame/<n>) load "sample03", the market square, with the party of
// three, n of its townsfolk (10, 50 or 100: the scenario flags their rows ask for are set first;
// 1000: the map's NPC table written over with a grid of 32 a row, 0.85 metres apart, in the middle
// of the square) and the twenty beetles of its four corner areas. Once every chara has loaded,
// each townsperson walks a square of 1.2 metres (0.4 in the grid) round its home, one corner after
// the other, as a script's point
// moves would drive it, while the leader walks laps of the open ring between the townsfolk and the
// corners and the beetles stroll. Besides the counters above they report the charas on the field
// and the CPU time per frame and chara (us_per_chara); the run fails unless every chara loaded,
// the leader walked a lap and the townsfolk reached their corners.
//
// The battle case (BM_SampleTurnBattleFrame) starts a new game, walks the party up to the beetle
// of "sample01", starts the turn battle with the encounter button and times every frame of the
// battle until the field is back, the player's side commanded through the HUD by a player at the
// stand-in pad and keyboard (tests/tenvo/support/field/field_world_player.h: a craft, a salve, attacks).
// Its update counter holds the field, the battle manager with its HUD and both UIs, its render
// counter the scene and the UI's layers; it fails unless the party wins.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/audio/engine/audio.h"
#include "chara/motion/chara_move_controller.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "scenario/scenario_flags.h"
#include "tenvo/support/field/field_world.h"
#include "tenvo/support/field/field_world_player.h"
#include "tools/table_writer/table_writer.h"

namespace {

// The party of a new game, leader first.
const std::vector<uint32_t> kParty = {0, 1, 2};
constexpr float kWalkTilt = 0.5f;
// The villager and the beetle of sample01.
constexpr uint32_t kVillager = 100;
constexpr uint32_t kBeetle = 300;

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

// The game's frame with its CPU time, counted unless the field is loading; `script` runs first,
// untimed, in place of the scripts that drive charas.
void TimeFrames(field_world::World& world, Timing* timing, std::function<void()> script = nullptr) {
  world.frame = [&world, timing, script] {
    if (script) script();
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

// A field with the party set up, entered, and `walk` run on it, with a battle flow that does
// nothing and no camera input; false with the reason when a step fails or nothing was timed.
bool RunWithParty(const std::function<bool(field_world::World&, std::string*)>& walk, const Timing& timing,
                  std::string* error) {
  field_world::Environment environment;
  field_world::World world;
  tenvo::battle::FlowLink battleFlow;
  battleFlow.update = [](tenvo::battle::Manager&, float) {};
  static const tenvo::fieldmap::CameraInputLink kInput = {&NoAction, &NoAction, nullptr, &NoAction};
  bool ran = environment.Start(true, error) && world.Start(true, error) && world.LoadSampleContent(error) &&
             world.SetUpParty(kParty, error);
  if (ran) {
    tenvo::battle::InstallFlowLink(&battleFlow);
    tenvo::fieldmap::InstallCameraInputLink(&kInput);
    world.EnterField();
    ran = walk(world, error);
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    tenvo::battle::InstallFlowLink(nullptr);
  }
  world.Stop();
  environment.Stop();
  if (ran && timing.frames == 0) *error = "no frame was walked";
  return ran && timing.frames != 0;
}

void BM_SampleFieldWalkFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    Timing timing;
    if (!RunWithParty([&timing](field_world::World& world, std::string* failed) { return RunWalk(world, &timing, failed); },
                      timing, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Report(state, timing);
  }
}

// ---- The market square's crowd ----

// sample03's townsfolk: ids from 101 in table order, the first ten always there, the next forty
// while flag 4000 is set, the last fifty while flag 4001 is.
constexpr uint32_t kFirstTownsperson = 101;
constexpr uint32_t kCrowdFlagFifty = 4000;
constexpr uint32_t kCrowdFlagHundred = 4001;
constexpr size_t kCrowdMonsters = 20;
// Each townsperson's square round its home, its walking speed (metres per second) and turn rate.
constexpr float kStrollSide = 1.2f;
constexpr float kStrollSpeed = 1.2f;
constexpr float kStrollTurn = 10.0f;
// The leader's laps run round the corners (+-kRing, +-kRing), between the townsfolk and the
// beetles' areas, with the stick fully tilted.
constexpr float kRing = 16.0f;
constexpr float kRunTilt = 1.0f;

struct Townsperson {
  tenvo::chara::Actor* chara = nullptr;
  int corner = 0;
  int arrivals = 0;
  bool started = false;
};

// Beyond the hundred of the content, a crowd of more townsfolk stands closer: a grid of 32 a row,
// kDenseSpacing apart, round the middle of the square, each strolling a smaller square. The map's
// NPC table is written over for it, every row there without a flag.
constexpr size_t kContentCrowd = 100;
constexpr uint32_t kDenseColumns = 32;
constexpr float kDenseSpacing = 0.85f;
constexpr float kDenseStrollSide = 0.4f;

bool WriteDenseCrowdTable(size_t count, std::string* error) {
  tools::table::Section section;
  section.name = "NPCTableData";
  section.rowSize = 152;
  const float first = -0.5f * kDenseSpacing * static_cast<float>(kDenseColumns - 1);
  for (size_t i = 0; i < count; ++i) {
    tools::table::Row row;
    row.U16(0, static_cast<uint16_t>(kFirstTownsperson + i)).U16(2, 100);
    row.F32(44, first + kDenseSpacing * static_cast<float>(i % kDenseColumns)).F32(48, 0.0f);
    row.F32(52, first + kDenseSpacing * static_cast<float>(i / kDenseColumns)).F32(64, 100.0f);
    section.rows.push_back(row);
  }
  std::vector<uint8_t> bytes;
  if (!tools::table::WriteTable({section}, &bytes, error)) return false;
  for (const char* folder : {"table/", "table_en/"}) {
    std::ofstream out(std::string(folder) + "t_npc_sample03.tbl", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      *error = std::string("cannot write ") + folder + "t_npc_sample03.tbl";
      return false;
    }
  }
  return true;
}

// What a script's point moves would do: each townsperson who stands still walks on to the next
// corner of its square.
void WalkTownsfolk(std::vector<Townsperson>& folk, float side) {
  using tenvo::chara::MoveController;
  const float kCorners[4][2] = {{side, 0.0f}, {side, side}, {0.0f, side}, {0.0f, 0.0f}};
  for (Townsperson& person : folk) {
    MoveController* mover = person.chara->moveController;
    if (mover == nullptr || mover->IsMoving()) continue;
    if (person.started) ++person.arrivals;
    person.started = true;
    person.corner = (person.corner + 1) % 4;
    mover->target = person.chara->homePosition + vmath::Vector3(kCorners[person.corner][0], 0.0f, kCorners[person.corner][1]);
    mover->Move(kStrollSpeed, kStrollTurn, MoveController::kAniModeWalk, MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
  }
}

bool AllLoaded(const field_world::World& world, size_t* townsfolk, size_t* monsters) {
  *townsfolk = 0;
  *monsters = 0;
  bool loaded = true;
  for (const tenvo::chara::Actor* chara : world.field->charas) {
    if (chara->kind == tenvo::chara::kCharaKindMonster) {
      ++*monsters;
    } else if (chara->npcPlacement != nullptr) {
      ++*townsfolk;
    } else {
      continue;
    }
    loaded &= chara->loaded.load();
  }
  return loaded;
}

bool RunCrowd(field_world::World& world, size_t walkers, Timing* timing, size_t* charas, std::string* error) {
  std::vector<Townsperson> folk;
  const float side = walkers > kContentCrowd ? kDenseStrollSide : kStrollSide;
  TimeFrames(world, timing, [&folk, side] { WalkTownsfolk(folk, side); });
  if (walkers > kContentCrowd && !WriteDenseCrowdTable(walkers, error)) return false;
  if (walkers > 10) tenvo::scenario::SetFlag(kCrowdFlagFifty);
  if (walkers > 50) tenvo::scenario::SetFlag(kCrowdFlagHundred);
  world.field->MapJump("sample03", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 600 && (world.field->busy != 0 || !world.PushedStates().empty()); ++i) world.frame();
  size_t townsfolk = 0;
  size_t monsters = 0;
  for (int i = 0; i < 600 && !AllLoaded(world, &townsfolk, &monsters); ++i) world.frame();
  if (std::string(world.field->currentMapName.CStr()) != "sample03" || world.Leader() == nullptr ||
      !AllLoaded(world, &townsfolk, &monsters) || townsfolk != walkers || monsters != kCrowdMonsters) {
    *error = "sample03 did not load with " + std::to_string(walkers) + " townsfolk and " +
             std::to_string(kCrowdMonsters) + " beetles (" + std::to_string(townsfolk) + " and " +
             std::to_string(monsters) + ")";
    return false;
  }
  for (uint32_t id = kFirstTownsperson; id < kFirstTownsperson + walkers; ++id) {
    Townsperson person;
    person.chara = world.field->FindChara(static_cast<int32_t>(id));
    if (person.chara == nullptr) {
      *error = "townsperson " + std::to_string(id) + " is missing";
      return false;
    }
    folk.push_back(person);
  }
  *charas = world.field->charas.GetCount();
  *timing = Timing{};
  // Out of the entry box to the ring's south-east corner, then one lap.
  const float corners[5][2] = {{kRing, -kRing}, {kRing, kRing}, {-kRing, kRing}, {-kRing, -kRing}, {kRing, -kRing}};
  for (const auto& corner : corners) {
    if (!world.WalkTo(vmath::Vector3(corner[0], 0.0f, corner[1]), 0.5f, 1800, kRunTilt)) {
      *error = "the leader did not reach (" + std::to_string(corner[0]) + ", " + std::to_string(corner[1]) + ")";
      return false;
    }
  }
  for (const Townsperson& person : folk) {
    if (person.arrivals < 2) {
      *error = "townsperson " + std::to_string(person.chara->chrId) + " did not walk its square";
      return false;
    }
  }
  return true;
}

void BM_SampleCrowdFrame(benchmark::State& state) {
  const size_t walkers = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    std::string error;
    Timing timing;
    size_t charas = 0;
    const auto crowd = [&](field_world::World& world, std::string* failed) {
      return RunCrowd(world, walkers, &timing, &charas, failed);
    };
    if (!RunWithParty(crowd, timing, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Report(state, timing);
    state.counters["charas"] = static_cast<double>(charas);
    state.counters["us_per_chara"] = (timing.update + timing.render) / timing.frames / static_cast<double>(charas) * 1e6;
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
      ran = world.MeetSampleBeetle({}, &error, true);
    }
    if (ran) {
      timing = Timing{};
      field_world::Player player(world);
      field_world::Player::Play play;
      ran = player.PlayTurns(&play, &error);
      // The victory's result dialog, until the field is back.
      ran = ran && world.battles.turnBattleActive == 0 && world.field->FindChara(kBeetle) == nullptr &&
            player.RunUntil([&world] { return world.battles.stateMachine.GetCurrentState() ==
                                              tenvo::battle::Manager::kStateField; },
                            60 * 60);
      if (!ran && error.empty()) error = "the battle did not end in the party's victory";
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
BENCHMARK(BM_SampleCrowdFrame)->Arg(10)->Arg(50)->Arg(100)->Arg(1000)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleTurnBattleFrame)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
