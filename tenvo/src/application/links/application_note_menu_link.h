// Links the field map to the notebook it opens, steps and deletes, and to the quest services it
// uses on a load and every frame: installed at start-up, removed with the application.
#pragma once

namespace tenvo {

void InstallNoteMenuLink();
void RemoveNoteMenuLink();

}  // namespace tenvo
