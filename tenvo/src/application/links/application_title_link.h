// Links the field map to the title screen it makes on a title jump, steps and deletes: installed at
// start-up, removed with the application.
#pragma once

namespace tenvo {

void InstallTitleLink();
void RemoveTitleLink();

}  // namespace tenvo
