// Links the save data's image building to the modules above it: the script stores, the field's
// records, the active voices' queued story voices and the quest book. Installed at start-up and
// removed with the application.
#pragma once

namespace tenvo {

void InstallSaveImageLink();
void RemoveSaveImageLink();

}  // namespace tenvo
