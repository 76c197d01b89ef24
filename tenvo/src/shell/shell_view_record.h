// The sizes the field's scene renderer draws at, as the application keeps them: the renderer
// copies the record whole at the start of every frame preparation. Its own module, so that the
// application and the renderer both read it without one including the other.
#pragma once

#include <cstdint>

namespace tenvo {

struct ViewRecord {
  uint32_t leading[2] = {};
  // The size of every full-resolution render target (the rendering scale already applied).
  uint32_t renderWidth = 0;
  uint32_t renderHeight = 0;
  uint32_t reserved[2] = {};
  // The viewport of the scene passes.
  uint32_t viewWidth = 0;
  uint32_t viewHeight = 0;
  // The back buffer.
  uint32_t displayWidth = 0;
  uint32_t displayHeight = 0;
  // The part of the render size drawn this frame (dynamic resolution).
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  uint32_t further[5] = {0, 0, 0, 6, 6};
  uint8_t bytes[4] = {};
};
static_assert(sizeof(ViewRecord) == 17 * sizeof(uint32_t) + 4);

}  // namespace tenvo
