// The step every GPU-to-CPU channel of the scene renderer takes for a slot in flight: once the
// slot's dispatch label is done, its GPU buffer is copied into its CPU-readable twin, which is
// then mapped without waiting; a map that fails is tried again on a later frame.
#pragma once

#include <cstdint>

namespace vrx {
class GPUBuffer;
class Renderer;
struct DispatchLabel;
}  // namespace vrx

namespace tenvo::graphics {

// The states of a slot the step moves between: signalled (work in flight), copied (the copy is
// queued) and ready (the bytes are in `out`).
struct ReadbackStates {
  int32_t signalled;
  int32_t copied;
  int32_t ready;
};

// Advances `*state` (signalled or copied; others are left alone). A label without a fence never
// counts as done, so unfinished work is never read as a result. True when the bytes arrived.
bool AdvanceReadback(vrx::Renderer* renderer, vrx::DispatchLabel* label, const ReadbackStates& states, int32_t* state,
                     vrx::GPUBuffer* source, vrx::GPUBuffer* readback, void* out, uint32_t bytes);

}  // namespace tenvo::graphics
