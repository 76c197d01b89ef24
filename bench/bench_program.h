// The program itself as the benchmarks run it: started from a content folder (its own, or one a
// benchmark prepared) with its user folder in a fresh temporary folder, either for a number of
// seconds or driven by a recorded input until the recording quits, and measured by the CPU time
// the whole process used and the frames its summary line reports.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_program {

struct ProgramRun {
  double cpuSeconds = 0.0;
  long frames = -1;  // -1 when the program did not end with its summary
};

struct ProgramOptions {
  std::filesystem::path program;  // the executable
  std::filesystem::path folder;   // where it runs (its content); the executable's folder when empty
  int closeSeconds = 10;          // the window stand-in closes the window after this
  std::string replayFile;         // a recorded input to play, when not empty
};

// Runs the program once with the options and waits for it.
inline ProgramRun RunProgram(const ProgramOptions& options) {
  ProgramRun run;
  const std::filesystem::path saved =
      std::filesystem::temp_directory_path() / ("vrx_bench_program_" + std::to_string(getpid()));
  const std::filesystem::path output = saved / "stdout";
  std::filesystem::create_directories(saved);
  std::vector<std::string> variables = {"VRX_SAVED_GAMES_DIR=" + saved.string(),
                                        "VRX_WINDOW_CLOSE_AFTER_SECONDS=" + std::to_string(options.closeSeconds)};
  if (!options.replayFile.empty()) variables.push_back("VRX_INPUT_REPLAY_FILE=" + options.replayFile);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string programPath = options.program.string();
  char* const arguments[] = {programPath.data(), nullptr};
  const std::filesystem::path folder = options.folder.empty() ? options.program.parent_path() : options.folder;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, programPath.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned == 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (FILE* file = std::fopen(output.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof(line), file) != nullptr) {
        long frames = 0;
        if (std::sscanf(line, "Frames run: %ld", &frames) == 1) run.frames = frames;
      }
      std::fclose(file);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(saved, ignored);
  return run;
}

// The CPU time of one frame from a short and a long run of the same frames: start-up and
// shut-down cancel out. Negative when the runs did not end as they should.
inline double CpuPerFrame(const ProgramRun& shortRun, const ProgramRun& longRun) {
  if (shortRun.frames < 0 || longRun.frames <= shortRun.frames) return -1.0;
  return (longRun.cpuSeconds - shortRun.cpuSeconds) / static_cast<double>(longRun.frames - shortRun.frames);
}

}  // namespace bench_program
