/*
 * Tells whether a renderer is the device's immediate one, answering false for null or without a
 * device.
 */
#include "core/graphics/render_held_contents.h"

#include "core/graphics/render_device.h"

namespace vrx {

bool IsImmediateRenderer(const Renderer* renderer) {
  const RenderDevice* device = RenderDevice::GetInstance();
  return renderer != nullptr && device != nullptr && device->GetImmediateRenderer() == renderer;
}

}  // namespace vrx
