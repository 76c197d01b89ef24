// A map load as the program makes it: the field world (tests/tenvo/support/field/field_world.h) with the
// sample content as the build writes it and the party of a new game jumps to "sample01" or
// "sample02" through the field's own map change (the request, the fade, the loading thread's job
// with the scene file, models, textures, tables, scripts and charas, to "Map Load End" and the
// party placed), and each load's wall and CPU time is set against its reference: reading the same
// bytes into memory with pread, file by file, as the file layer's record of the load's opens
// lists them (a loose file whole, a pack entry at its place in its pack). The maps alternate, so
// every load leaves the other map behind; the page cache is warm from the loads before.
//
// Counters, per load of the map:
//   load_wall_ms, load_cpu_ms   the map change, wall and process CPU time (every thread)
//   read_wall_ms                the reference: opening the files and reading their bytes
//   ratio                       load_wall_ms / read_wall_ms
//   files, megabytes            what the load opened and read
//
// Run with repetitions and read the medians:
//   map_load_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "core/file/stream/file_open_record.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/field/field_world.h"

namespace {

const std::vector<uint32_t> kParty = {0, 1, 2};

double Seconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

uint8_t NoAction(int32_t) { return 0; }

struct Load {
  double wall = 0.0;
  double cpu = 0.0;
  std::vector<vrx::FileOpenRecord> opened;
};

// The map change to `map`, from the jump to the field's rest with nothing pushed over it.
bool LoadMap(field_world::World& world, const char* map, Load* load, std::string* error) {
  vrx::StartFileOpenRecord();
  const double wall = Seconds(CLOCK_MONOTONIC);
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  world.field->MapJump(map, nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  world.RunMapChange(600);
  load->cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  load->wall = Seconds(CLOCK_MONOTONIC) - wall;
  load->opened = vrx::StopFileOpenRecord();
  if (std::string(world.field->currentMapName.CStr()) != map || world.field->busy != 0) {
    *error = std::string("the jump to ") + map + " did not end on it";
    return false;
  }
  return true;
}

// The reference: the same bytes read into memory, each file opened and read at its place.
double ReadBytes(const std::vector<vrx::FileOpenRecord>& opened, std::vector<uint8_t>* buffer, uint64_t* bytes) {
  *bytes = 0;
  const double start = Seconds(CLOCK_MONOTONIC);
  for (const vrx::FileOpenRecord& record : opened) {
    const int file = open(record.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    if (buffer->size() < record.size) buffer->resize(record.size);
    uint64_t done = 0;
    while (done < record.size) {
      const ssize_t read = pread(file, buffer->data() + done, record.size - done, static_cast<off_t>(record.offset + done));
      if (read <= 0) break;
      done += static_cast<uint64_t>(read);
    }
    *bytes += done;
    close(file);
  }
  return Seconds(CLOCK_MONOTONIC) - start;
}

void BM_MapLoad(benchmark::State& state, const char* map, const char* other) {
  field_world::Environment environment;
  field_world::World world;
  tenvo::battle::FlowLink battleFlow;
  battleFlow.update = [](tenvo::battle::Manager&, float) {};
  static const tenvo::fieldmap::CameraInputLink kInput = {&NoAction, &NoAction, nullptr, &NoAction};
  std::string error;
  if (!environment.Start(true, &error) || !world.Start(true, &error) || !world.LoadSampleContent(&error) ||
      !world.SetUpParty(kParty, &error)) {
    world.Stop();
    environment.Stop();
    state.SkipWithError(error.c_str());
    return;
  }
  tenvo::battle::InstallFlowLink(&battleFlow);
  tenvo::fieldmap::InstallCameraInputLink(&kInput);
  world.EnterField();
  world.frame = [&world] {
    world.Step();
    world.RunLoadingJobs();
    world.RenderFrame();
  };
  // Both maps once, so that the page cache holds their files.
  Load warm;
  bool ran = LoadMap(world, other, &warm, &error) && LoadMap(world, map, &warm, &error);
  std::vector<uint8_t> buffer;
  double loadWall = 0.0, loadCpu = 0.0, readWall = 0.0;
  uint64_t bytes = 0, files = 0, loads = 0;
  for (auto _ : state) {
    if (!ran) break;
    state.PauseTiming();
    Load away;
    ran = LoadMap(world, other, &away, &error);
    state.ResumeTiming();
    Load load;
    ran = ran && LoadMap(world, map, &load, &error);
    if (!ran) break;
    state.PauseTiming();
    uint64_t read = 0;
    readWall += ReadBytes(load.opened, &buffer, &read);
    state.ResumeTiming();
    loadWall += load.wall;
    loadCpu += load.cpu;
    bytes += read;
    files += load.opened.size();
    ++loads;
  }
  tenvo::fieldmap::InstallCameraInputLink(nullptr);
  tenvo::battle::InstallFlowLink(nullptr);
  world.Stop();
  environment.Stop();
  if (!ran) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (loads == 0) return;
  state.counters["load_wall_ms"] = loadWall / static_cast<double>(loads) * 1e3;
  state.counters["load_cpu_ms"] = loadCpu / static_cast<double>(loads) * 1e3;
  state.counters["read_wall_ms"] = readWall / static_cast<double>(loads) * 1e3;
  state.counters["ratio"] = readWall > 0.0 ? loadWall / readWall : 0.0;
  state.counters["files"] = static_cast<double>(files) / static_cast<double>(loads);
  state.counters["megabytes"] = static_cast<double>(bytes) / static_cast<double>(loads) / (1024.0 * 1024.0);
}

BENCHMARK_CAPTURE(BM_MapLoad, sample01, "sample01", "sample02")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MapLoad, sample02, "sample02", "sample01")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
