// The program: builds the game's application at the start of main, runs the framework from the
// entry sequence, and reports how many frames ran and how long they took on average.
#include <cstdlib>
#include <new>
#include <string>

#include "application/application.h"
#include "application/journal/application_play_journal.h"
#include "core/app/framework.h"
#include "core/app/main_win32.h"
#include "core/text/vrx_string.h"
#include "platform/plat_output.h"
#include "platform/plat_vm.h"
#include "platform/window/plat_window_record.h"

namespace {

vrx::Application* g_application = nullptr;

// The application is torn down when the process ends, after everything the run left in static
// storage (the platform's own state among it) has gone, so that nothing is left alive when the
// memory manager, the last thing the application destroys, goes.
void DestroyApplication() {
  delete g_application;
  g_application = nullptr;
}

// The words after the program's name, joined by blanks as the system hands a command line over.
std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

void ReportFrames(const vrx::Framework& framework, int exitCode) {
  const double average =
      framework.framesRun > 1 ? framework.runSeconds / static_cast<double>(framework.framesRun - 1) : 0.0;
  vrx::StaticString<160> line;
  line.Format("Frames run: %llu, average frame time: %.2f ms, frame rate limit: %u, exit code %d",
              static_cast<unsigned long long>(framework.framesRun), average * 1000.0,
              framework.frameRateLimit, exitCode);
  plat::WriteStandardOutputLine(line.CStr());
}

}  // namespace

int main(int argc, char** argv) {
#if defined(TENVO_LARGE_CODE_PAGES)
  // The link starts the code on a large-page boundary with the per-frame functions first.
  plat::MoveProgramCodeToLargePages();
#endif
  std::atexit(DestroyApplication);
  tenvo::PlayJournal::StartStartUpRecord();
  g_application = new (std::nothrow) tenvo::Application();
  if (g_application == nullptr || !g_application->IsReady()) return 1;
  const std::string commandLine = JoinArguments(argc, argv);
  const int exitCode = vrx::WinMain(commandLine.c_str(), plat::window::kShowDefault);
  if (const vrx::Framework* framework = vrx::Framework::GetInstance()) ReportFrames(*framework, exitCode);
  return exitCode;
}
