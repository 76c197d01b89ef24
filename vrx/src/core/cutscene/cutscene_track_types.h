// The cutscene's three track types ("Actor", "Camera", "Script") as entries of the track-type
// registry; framework start-up registers them once, in this order.
#pragma once

namespace vrx::cutscene {

void RegisterTrackTypes();

}  // namespace vrx::cutscene
