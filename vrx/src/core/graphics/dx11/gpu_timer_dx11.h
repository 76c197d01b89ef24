// The Direct3D 11 GPU timer: two timestamps inside a disjoint query, read back once the GPU has
// answered.
#pragma once

#include "core/graphics/render_resource.h"

namespace plat::d3d11 {
class Query;
}

namespace vrx {

class GPUTimerDX11 : public GPUTimer {
 public:
  // Takes over the three queries' references.
  GPUTimerDX11(plat::d3d11::Query* disjointQuery, plat::d3d11::Query* startQuery, plat::d3d11::Query* endQuery);
  ~GPUTimerDX11() override;

  void Begin(Renderer* renderer) override;
  void End() override;
  // The seconds between the timestamps, or 0 when the GPU reports the interval as unreliable.
  bool Resolve() override;

 private:
  Renderer* renderer_ = nullptr;  // the renderer of the last Begin
  bool ready_ = false;
  plat::d3d11::Query* disjointQuery_;
  plat::d3d11::Query* startQuery_;
  plat::d3d11::Query* endQuery_;
};

}  // namespace vrx
