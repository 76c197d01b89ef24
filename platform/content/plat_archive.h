// Stand-in for the platform's archive service. This system reads its archive contents from the
// engine's own pack files, so the service has nothing to do: it starts (unless a test makes it
// fail), reports ready and records whether it is running.
#pragma once

namespace plat::archive {

// The configured answer, true by default; the service runs after a true answer.
bool Initialize();
void Finalize();
bool IsReady();
// Nothing to refresh here.
void Refresh();

// For tests.
void SetInitializeResult(bool result);
bool IsRunning();
void ResetForTest();

}  // namespace plat::archive
