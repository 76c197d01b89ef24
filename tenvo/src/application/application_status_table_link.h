// Links the status record's experience curve to the character's status row, and its support
// level to the support table, both in the data tables above the record.
// Installed at start-up and removed when the application goes.
#pragma once

#include <cstdint>

#include "battlestatus/battlestatus_record.h"

namespace tenvo {

// The curve of the character's status row (through its name-table row): the row's experience
// rate, and the level cap 100 for a monster row, 120 for any other. Without a row the curve
// stays as given.
void FindStatusLevelCurve(int32_t chrId, battle::Status::LevelCurve* curve);

// The support level of the character's rows of the support table; 0 without the table or a
// reached row.
int32_t FindSupportLevel(int32_t chrId, int32_t points);

void InstallStatusTableLink();
void RemoveStatusTableLink();

}  // namespace tenvo
