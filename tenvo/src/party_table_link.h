// Links the field map's party lists to the character table and the scenario flags, which sit
// above the field map: installed once at start-up.
#pragma once

namespace tenvo {

void InstallPartyTableLink();

}  // namespace tenvo
