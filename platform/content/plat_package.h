// Stand-in for the platform's package (installable content) service. Nothing is ever installed
// on this system: the service starts (unless a test makes it fail), is never busy unless a test
// says so, and counts the frame updates it is given.
#pragma once

#include <cstdint>

namespace plat::package {

// The configured answer, true by default; the service runs after a true answer.
bool Initialize();
void Finalize();
void Update(float seconds);
bool IsReady();
// No installation is ever under way.
bool IsInstalling();
void Refresh();
// The three words belong to the platform's own query; this system ignores them and answers
// the configured state, false by default.
bool IsBusy(uint32_t first, uint32_t second, uint32_t third);

// For tests.
void SetInitializeResult(bool result);
void SetBusy(bool busy);
bool IsRunning();
uint64_t GetUpdateCount();
float GetLastUpdateSeconds();
void ResetForTest();

}  // namespace plat::package
