// Links the field map to the camp menu it opens, steps and deletes: installed at start-up, removed
// with the application.
#pragma once

namespace tenvo {

void InstallCampMenuLink();
void RemoveCampMenuLink();

}  // namespace tenvo
