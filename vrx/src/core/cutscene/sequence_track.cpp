#include "core/cutscene/sequence_track.h"

namespace vrx::sequence {
namespace {

Array<TrackTypeInfo>& Registry() {
  static Array<TrackTypeInfo> registry;
  return registry;
}

}  // namespace

void Track::RegisterType(const TrackTypeInfo& info) { Registry().PushBack(info); }

void Track::ReleaseTypes() { Registry().Clear(); }

const Array<TrackTypeInfo>& Track::GetTypes() { return Registry(); }

}  // namespace vrx::sequence
