// Links the status record's progress hook to the achievement works, which sit above the save data
// that stores the record. Installed at start-up and removed when the application goes.
#pragma once

#include <cstdint>

namespace tenvo {

// Runs the achievement work for the chara; nothing without an achievement manager.
void ReportStatusProgress(int32_t work, int32_t chrId);

void InstallStatusTableLink();
void RemoveStatusTableLink();

}  // namespace tenvo
