/*
 * Times a span of GPU commands with two timestamps inside a disjoint query, which supplies the
 * clock rate. Call Begin, then End, then Resolve until it returns true.
 */
#include "core/graphics/dx11/gpu_timer_dx11.h"

#include "core/graphics/dx11/renderer_dx11.h"
#include "platform/d3d11/d3d11_context.h"

namespace vrx {
namespace d3d = plat::d3d11;

GPUTimerDX11::GPUTimerDX11(d3d::Query* disjointQuery, d3d::Query* startQuery, d3d::Query* endQuery)
    : disjointQuery_(disjointQuery), startQuery_(startQuery), endQuery_(endQuery) {}

GPUTimerDX11::~GPUTimerDX11() {
  d3d::SafeRelease(endQuery_);
  d3d::SafeRelease(startQuery_);
  d3d::SafeRelease(disjointQuery_);
}

void GPUTimerDX11::Begin(Renderer* renderer) {
  // End and Resolve reuse this renderer, so it must stay alive until the result is in.
  renderer_ = renderer;
  ready_ = false;
  d3d::DeviceContext* context = GetRendererContext(renderer);
  if (context == nullptr) return;
  context->Begin(disjointQuery_);
  // Timestamp queries have no begin; ending one records the time.
  context->End(startQuery_);
}

void GPUTimerDX11::End() {
  d3d::DeviceContext* context = GetRendererContext(renderer_);
  if (context == nullptr) return;
  context->End(endQuery_);
  context->End(disjointQuery_);
}

bool GPUTimerDX11::Resolve() {
  if (ready_) return true;
  d3d::DeviceContext* context = GetRendererContext(renderer_);
  if (context == nullptr) return false;
  uint64_t start = 0;
  uint64_t end = 0;
  d3d::QueryDataTimestampDisjoint disjoint;
  // Results arrive some time after End. Pending and failed queries both return false, so the
  // caller can ask again later.
  if (context->GetData(startQuery_, &start, sizeof start, 0) != d3d::kOk ||
      context->GetData(endQuery_, &end, sizeof end, 0) != d3d::kOk ||
      context->GetData(disjointQuery_, &disjoint, sizeof disjoint, 0) != d3d::kOk) {
    return false;
  }
  // A disjoint interval, or one without a clock rate, measured nothing reliable.
  seconds_ = disjoint.disjoint == 0 && disjoint.frequency != 0
                 ? static_cast<double>(end - start) / static_cast<double>(disjoint.frequency)
                 : 0.0;
  // An unreliable interval also counts as resolved, with 0 seconds, so polling ends.
  ready_ = true;
  return true;
}

}  // namespace vrx
