// The field HUD's note shortcut panel: made after the minimap when the field asks for its HUD,
// linked to the field while it exists, and deleted with the HUD.
#pragma once

namespace tenvo {

void CreateNoteShortcut();
void ReleaseNoteShortcut();

}  // namespace tenvo
