/*
 * Moves one slot from signalled through copied to ready, at most one attempt per call and without
 * blocking, with the state kept by the caller.
 */
#include "graphics/manager/graphics_readback.h"

#include <cstring>

#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"

namespace tenvo::graphics {

bool AdvanceReadback(vrx::Renderer* renderer, vrx::DispatchLabel* label, const ReadbackStates& states, int32_t* state,
                     vrx::GPUBuffer* source, vrx::GPUBuffer* readback, void* out, uint32_t bytes) {
  if (renderer == nullptr || label == nullptr || state == nullptr ||
      (*state != states.signalled && *state != states.copied) || label->fence == nullptr ||
      !renderer->IsDispatchLabelDone(label)) {
    return false;
  }
  // A slot already in the copied state skips this, so retrying a failed map does not queue the
  // copy again.
  if (*state == states.signalled) {
    renderer->CopyResource(readback, source);
    *state = states.copied;
  }
  const void* mapped = readback != nullptr ? readback->Map(renderer, true, false) : nullptr;
  if (mapped == nullptr) return false;
  std::memcpy(out, mapped, bytes);
  readback->Unmap(renderer);
  *state = states.ready;
  return true;
}

}  // namespace tenvo::graphics
